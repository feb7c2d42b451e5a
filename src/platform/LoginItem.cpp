/*
 * Builds the text of an autostart desktop entry and writes or removes it in the user's config
 * folder. setEnabled takes its path from entryPath and its text from desktopEntry, which quotes
 * the executable with quotedExecArgument. Writes go through QSaveFile, so a failed write leaves
 * any earlier entry as it was.
 */
#include "platform/LoginItem.h"

#include "platform/Diagnostics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace LoginItem {

QString entryPath() {
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("autostart/quorrivel.desktop"));
}

// The escapes are applied in the reverse of the order a reader undoes them, with the string-value
// escapes last. For a$b the first loop gives "a\$b" and the second doubles its backslash, giving
// "a\\$b".
QString quotedExecArgument(const QString &argument) {
    // Inside double quotes, ", `, $ and \ take a backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // A literal % would start a field code.
    quoted.replace(u'%', QStringLiteral("%%"));
    // The Exec value is a string value too, with its own escapes.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

QString desktopEntry(const QString &executable) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quorrivel\n"
                          "Comment=Screen annotation and presentation tool\n"
                          "Exec=%1\n"
                          "Icon=quorrivel\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedExecArgument(executable));
}

QString currentExecutable() {
    return QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
}

bool setEnabled(bool enabled, const QString &executable) {
    const QString path = entryPath();
    if (!enabled) {
        QFile entry(path);
        // A missing entry already means disabled, so only a failed removal is reported.
        if (!entry.exists() || entry.remove())
            return true;
        Diagnostics::printLine(QStringLiteral("Failed to remove login item ") + path + QStringLiteral(": ") +
                               entry.errorString());
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also returns true when the folder already exists, so only a real failure stops here.
    if (!QDir().mkpath(folder)) {
        Diagnostics::printLine(QStringLiteral("Failed to write login item ") + path +
                               QStringLiteral(": cannot create ") + folder);
        return false;
    }
    QSaveFile file(path);
    // Write errors are not checked here: QSaveFile keeps them, and commit() then fails and
    // discards the temporary file instead of renaming it over the entry.
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(desktopEntry(executable).toUtf8());
        if (file.commit())
            return true;
    }
    Diagnostics::printLine(QStringLiteral("Failed to write login item ") + path + QStringLiteral(": ") +
                           file.errorString());
    return false;
}

} // namespace LoginItem
