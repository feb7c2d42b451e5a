#include "platform/Defaults.h"

#include "platform/Diagnostics.h"
#include "platform/IniText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Defaults &Defaults::standard() {
    static Defaults defaults(standardFilePath());
    return defaults;
}

QString Defaults::standardFilePath() {
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("Quorrivel/Quorrivel.conf"));
}

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why the settings file is left alone when opening or reading it failed (errno).
QString unreadable() {
    return QStringLiteral("cannot be read (%1): it is left as it is").arg(systemError());
}

// The whole of what `fd` holds, or nothing (errno telling why) when a read fails.
std::optional<QByteArray> readAll(int fd) {
    QByteArray text;
    char buffer[16384];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, n);
        else if (errno != EINTR)
            return std::nullopt;
    }
    return text;
}

// Whether something other than a regular file (or a link to one) is at `path`.
bool holdsSomethingElse(const QString &path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
}

} // namespace

Defaults::Defaults(const QString &filePath, std::chrono::milliseconds writeDelay,
                   std::chrono::milliseconds longestWait)
    : m_filePath(QFileInfo(filePath).absoluteFilePath()), m_longestWait(longestWait) {
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(writeDelay);
    QObject::connect(&m_writeTimer, &QTimer::timeout, [this] { synchronize(); });
    load();
}

Defaults::~Defaults() {
    synchronize();
}

void Defaults::load() {
    // Opened without waiting: a FIFO would wait for a writer, which never comes.
    const int fd = ::open(QFile::encodeName(m_filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No file there (nor the folder it would be in): no settings yet, the
        // defaults hold, and the first change writes them.
        if (errno != ENOENT && errno != ENOTDIR)
            leaveFileAlone(unreadable());
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        leaveFileAlone(QStringLiteral("is not a regular file: it is not read"));
        return;
    }
    const std::optional<QByteArray> text = readAll(fd);
    if (!text)
        leaveFileAlone(unreadable()); // before close(), which may change errno
    ::close(fd);
    if (!text)
        return;
    std::optional<QMap<QString, QVariant>> values = IniText::decode(*text);
    if (!values) {
        leaveFileAlone(QStringLiteral("cannot be parsed (no file in memory for it): it is left as it is"));
        return;
    }
    m_values = std::move(*values);
}

// A file that is there but is no settings file this program can read may
// hold settings all the same: it is neither used nor replaced.
void Defaults::leaveFileAlone(const QString &problem) {
    Diagnostics::printLine(
        QStringLiteral("Settings file %1 %2, and settings are not saved").arg(m_filePath, problem));
    m_leftAlone = true;
    m_failureReported = true; // the reason every write fails, said once
}

void Defaults::changed() {
    if (!m_unwritten) {
        m_unwritten = true;
        m_unwrittenSince.start();
    }
    // Each change moves the write back, unless changes have kept it waiting long enough.
    if (!m_writeTimer.isActive() || m_unwrittenSince.elapsed() < m_longestWait.count())
        m_writeTimer.start();
}

bool Defaults::synchronize() {
    m_writeTimer.stop();
    if (!m_unwritten)
        return true;
    if (const auto failure = writeFile()) {
        // Unwritten still: the next change or synchronize() tries again.
        if (!m_failureReported)
            Diagnostics::printLine(QStringLiteral("Settings could not be saved: %1").arg(*failure));
        m_failureReported = true;
        return false;
    }
    ++m_fileWrites;
    m_unwritten = false;
    m_failureReported = false;
    return true;
}

std::optional<QString> Defaults::writeFile() {
    if (m_leftAlone)
        return QStringLiteral("%1 is left as it is").arg(m_filePath);
    if (holdsSomethingElse(m_filePath))
        return QStringLiteral("%1 is not a regular file").arg(m_filePath);
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder %1").arg(folder);

    const std::unique_ptr<QSaveFile> file =
        m_openSaveFile ? m_openSaveFile(m_filePath) : std::make_unique<QSaveFile>(m_filePath);
    if (!file->open(QIODevice::WriteOnly))
        return file->errorString();
    // A failed write or flush only marks the file as failed: QSaveFile would
    // still put it in place if asked to commit. fsync() gives the disk's last
    // word (some file systems find a full disk only then).
    const QByteArray text = IniText::encode(m_values);
    std::optional<QString> failure;
    if (file->write(text) != text.size() || !file->flush())
        failure = file->errorString();
    else if (::fsync(file->handle()) != 0)
        failure = systemError();
    if (failure) {
        file->cancelWriting();
        return failure;
    }
    if (!file->commit())
        return file->errorString();
    return std::nullopt;
}

void Defaults::setBool(const QString &key, bool value) {
    m_values.insert(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    changed();
}

void Defaults::setDouble(const QString &key, double value) {
    m_values.insert(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
    changed();
}

void Defaults::setString(const QString &key, const QString &value) {
    m_values.insert(key, value);
    changed();
}

void Defaults::setData(const QString &key, const QByteArray &value) {
    m_values.insert(key, value);
    changed();
}

void Defaults::remove(const QString &key) {
    // As QSettings does: the key and every key of its group.
    const QString group = key + QLatin1Char('/');
    m_values.removeIf([&](const auto &entry) { return entry.key() == key || entry.key().startsWith(group); });
    changed();
}

std::optional<QVariant> Defaults::object(const QString &key) const {
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> Defaults::string(const QString &key) const {
    const auto value = object(key);
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    return value->toString();
}

std::optional<bool> Defaults::boolValue(const QString &key) const {
    const auto text = string(key);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<double> Defaults::doubleValue(const QString &key) const {
    const auto text = string(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text->trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QByteArray> Defaults::data(const QString &key) const {
    const auto value = object(key);
    if (!value || value->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value->toByteArray();
}

QStringList Defaults::allKeys() const {
    return m_values.keys();
}

QString Defaults::filePath() const {
    return m_filePath;
}
