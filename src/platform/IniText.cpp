#include "platform/IniText.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IniText {

namespace {

bool isHexDigit(char16_t ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// Letters, digits and "_-." stand for themselves; "/" (a key's group
// separator) becomes "\"; anything else is written as %XX or %UXXXX.
void appendKey(const QString &key, QByteArray &out) {
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar qch : key) {
        const char16_t ch = qch.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                   ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(ch >> shift) & 0xF];
        }
    }
}

// The text QSettings gives a value before escaping it: strings as they are
// (a leading "@" doubled, since "@" starts a typed value), everything else as
// "@Type(...)".
QString valueText(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QStringLiteral("@ByteArray(") + QLatin1StringView(value.toByteArray()) + QLatin1Char(')');
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        const QString text = value.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        const bool dateTime = value.metaType().id() == QMetaType::QDateTime;
        QByteArray stream;
        {
            QDataStream out(&stream, QIODevice::WriteOnly);
            out.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            out << value;
        }
        return (dateTime ? QStringLiteral("@DateTime(") : QStringLiteral("@Variant(")) +
               QLatin1StringView(stream) + QLatin1Char(')');
    }
    }
}

// C-style escapes for what would break the line; quotes around a value that
// holds a separator (";", ",", "=") or starts or ends with a space. Binary
// values (byte arrays, streamed variants) are Latin-1 text whose upper half is
// escaped too; any other text is UTF-8. After a \x escape, a following hex
// digit is escaped as well, or it would read as part of the escape.
void appendValue(const QString &text, QByteArray &out) {
    const bool binary = text.startsWith(QLatin1String("@ByteArray(")) ||
                        text.startsWith(QLatin1String("@Variant(")) ||
                        text.startsWith(QLatin1String("@DateTime("));
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeHexDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeHexDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || (ch >= 0x7F && binary)) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeHexDigit = true;
            } else if (binary || ch < 0x80) {
                out += char(ch);
            } else if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += QStringView(text).sliced(i, 2).toUtf8();
                ++i;
            } else {
                out += QStringView(text).sliced(i, 1).toUtf8();
            }
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// Each item as a value of its own, string lists' too: an item starting with
// "@" has it doubled, one holding NUL is wrapped, as QSettings writes them.
QStringList listTexts(const QVariant &value) {
    QStringList texts;
    for (const QVariant &item : value.toList())
        texts.append(valueText(item));
    return texts;
}

void appendEntry(const QString &key, const QVariant &value, QByteArray &out) {
    appendKey(key, out);
    out += '=';
    const int type = value.metaType().id();
    // A list of one reads back as a plain value, so it is written as one.
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QStringList items = listTexts(value);
        if (items.isEmpty())
            out += "@Invalid()"; // what an empty list reads back from
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                out += ", ";
            appendValue(items.at(i), out);
        }
    } else {
        appendValue(valueText(value), out);
    }
    out += '\n';
}

// A file in memory holding `text`, which QSettings can read by its name under
// /proc/self/fd; -1 when none can be made.
int memoryFile(const QByteArray &text) {
    const int fd = ::memfd_create("settings", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, std::size_t(text.size() - done));
        if (n > 0) {
            done += n;
        } else if (n == 0 || errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    // QSettings keeps what it read of each file name for the process and hands
    // it out again while the size and modification time are the same. The
    // name comes back with the next memory file given the same descriptor, so
    // each file gets a modification time that no earlier one had.
    static std::atomic<qint64> stamp = 0;
    const timespec times[2] = {{0, UTIME_OMIT}, {++stamp, 0}};
    if (::futimens(fd, times) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QByteArray encode(const QMap<QString, QVariant> &values) {
    // Section name -> its keys and values, both in name order.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        if (slash < 0)
            sections[QString()].insert(it.key(), it.value());
        else
            sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray header;
        appendKey(section.key(), header);
        if (header.isEmpty())
            header = "General";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "%General"; // [General] holds the keys without a group
        if (section != sections.cbegin())
            out += '\n';
        out += '[' + header + "]\n";
        for (auto entry = section->cbegin(); entry != section->cend(); ++entry)
            appendEntry(entry.key(), entry.value(), out);
    }
    return out;
}

std::optional<QMap<QString, QVariant>> decode(const QByteArray &text) {
    QMap<QString, QVariant> values;
    if (text.isEmpty())
        return values;
    const int fd = memoryFile(text);
    if (fd < 0)
        return std::nullopt;
    // QSettings takes a name it cannot open for an empty file: make sure this
    // one leads to the memory file (it would not without /proc).
    const QString name = QStringLiteral("/proc/self/fd/%1").arg(fd);
    struct stat memory {};
    struct stat named {};
    bool read = ::fstat(fd, &memory) == 0 && ::stat(QFile::encodeName(name).constData(), &named) == 0 &&
                memory.st_dev == named.st_dev && memory.st_ino == named.st_ino;
    if (read) {
        const QSettings settings(name, QSettings::IniFormat);
        read = settings.status() != QSettings::AccessError;
        for (const QString &key : settings.allKeys())
            values.insert(key, settings.value(key));
    }
    ::close(fd);
    if (!read)
        return std::nullopt;
    return values;
}

} // namespace IniText
