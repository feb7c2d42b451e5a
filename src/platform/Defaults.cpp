#include "platform/Defaults.h"

#include "platform/Diagnostics.h"
#include "platform/IniText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

Defaults &Defaults::standard() {
    static Defaults defaults(standardFilePath());
    return defaults;
}

QString Defaults::standardFilePath() {
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("Quorrivel/Quorrivel.conf"));
}

namespace {

QString systemError(int error = errno) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encodedName(const QString &path) {
    return QFile::encodeName(path);
}

// What is at a settings file's place.
struct FileText {
    enum Status { Read, Missing, NotRegular, Unreadable } status = Missing;
    QByteArray text;
    int error = 0; // why it is Unreadable
};

FileText readFile(const QString &path) {
    // Opened without waiting: a FIFO would wait for a writer, which never comes.
    const int fd = ::open(encodedName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No file there (nor the folder it would be in): no settings yet.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return {FileText::Unreadable, {}, errno};
    }
    FileText file;
    file.status = FileText::Read;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        file.status = FileText::NotRegular;
    } else {
        char buffer[16384];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (n > 0) {
                file.text.append(buffer, n);
            } else if (errno != EINTR) {
                file = {FileText::Unreadable, {}, errno};
                break;
            }
        }
    }
    ::close(fd);
    return file;
}

bool writeAll(int fd, const QByteArray &text) {
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, std::size_t(text.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            return false;
    }
    return true;
}

// A new file's name: the file's own, then ".saving-" and six random letters
// or digits. Only names of this form are ever removed as leftovers.
const QString kNewFileInfix = QStringLiteral(".saving-");
constexpr int kNewFileRandomLength = 6;

bool isNewFileName(const QString &name, const QString &fileName) {
    const QString prefix = fileName + kNewFileInfix;
    if (name.size() != prefix.size() + kNewFileRandomLength || !name.startsWith(prefix))
        return false;
    return std::all_of(name.cbegin() + prefix.size(), name.cend(), [](QChar ch) {
        return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9');
    });
}

QString newFileName(const QString &path) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = path + kNewFileInfix;
    for (int i = 0; i < kNewFileRandomLength; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
}

// The file that writing `path` replaces: a link is followed to its file (as
// far as links go), which keeps the link in place.
QString fileBehindLinks(const QString &path) {
    QFileInfo file(path);
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.absoluteFilePath();
}

// Puts `text` in place of the file at `path`, whole or not at all: it goes to
// a new file beside it, which replaces the old one once written and synced.
// Nothing when done, else why not.
std::optional<QString> replaceFile(const QString &path, const QByteArray &text,
                                   const Defaults::TextWriter &writeText) {
    const QString target = fileBehindLinks(path);
    struct stat old {};
    const bool exists = ::stat(encodedName(target).constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return QStringLiteral("it is not a regular file");
    // A file its owner made read-only is not replaced, though its folder would allow it.
    if (exists && ::faccessat(AT_FDCWD, encodedName(target).constData(), W_OK, AT_EACCESS) != 0)
        return systemError();

    QString newFile;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        newFile = newFileName(target);
        // Never through a link someone put at the new name.
        fd = ::open(encodedName(newFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return systemError();
    }
    if (fd < 0)
        return systemError();
    // Some file systems find a full disk only at fsync() or even close().
    int error = 0;
    if (!writeText(fd, text) || ::fsync(fd) != 0 || (exists && ::fchmod(fd, old.st_mode & 07777) != 0))
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(encodedName(newFile).constData(), encodedName(target).constData()) != 0)
        error = errno;
    if (error == 0)
        return std::nullopt;
    ::unlink(encodedName(newFile).constData());
    return systemError(error);
}

// An exclusive lock on the settings folder while it lives, which every write
// of this program takes: writes of two programs sharing the file follow one
// another, and leftovers are removed only while no write is under way. Where
// the file system has no such locks, writes go on without.
class FolderLock {
public:
    enum class State { Held, Busy, Unsupported };

    FolderLock(const QString &folder, std::chrono::milliseconds patience)
        : m_fd(::open(encodedName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return;
            if (waited.elapsed() >= patience.count()) {
                m_state = State::Busy;
                return;
            }
            ::usleep(2000);
        }
        m_state = State::Held;
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd); // gives the lock back
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    State state() const { return m_state; }

private:
    int m_fd;
    State m_state = State::Unsupported;
};

// Removes the new files that writes killed before their rename left beside
// `target`: this user's regular files named as those files are, nothing else.
void removeLeftovers(const QString &target) {
    const QFileInfo file(target);
    const QDir folder = file.absoluteDir();
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!isNewFileName(name, file.fileName()))
            continue;
        const QByteArray path = encodedName(folder.filePath(name));
        struct stat status {};
        if (::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
}

// Whether `candidate` is `key` or a key of its group ("key/..."), which
// removing `key` removes too, as QSettings does.
bool isKeyOrInGroup(const QString &candidate, const QString &key) {
    return candidate == key || candidate.startsWith(key + QLatin1Char('/'));
}

void removeKeyAndGroup(QMap<QString, QVariant> &values, const QString &key) {
    values.removeIf([&](const auto &entry) { return isKeyOrInGroup(entry.key(), key); });
}

// Why every write fails once the file is left alone.
const QString kLeftAlone = QStringLiteral("it is left as it is");

} // namespace

Defaults::Defaults(const QString &filePath, std::chrono::milliseconds writeDelay,
                   std::chrono::milliseconds longestWait)
    : m_filePath(QFileInfo(filePath).absoluteFilePath()), m_writeText(writeAll), m_longestWait(longestWait) {
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(writeDelay);
    QObject::connect(&m_writeTimer, &QTimer::timeout, [this] { synchronize(); });
    load();
}

Defaults::~Defaults() {
    save(0ms, false); // no timer runs after this
}

void Defaults::setTextWriter(TextWriter writer) {
    m_writeText = writer ? std::move(writer) : TextWriter(writeAll);
}

void Defaults::load() {
    const FileText file = readFile(m_filePath);
    switch (file.status) {
    case FileText::Missing: // the defaults hold, and the first change writes them
        break;
    case FileText::NotRegular:
        leaveFileAlone(QStringLiteral("is not a regular file: it is not read"));
        return;
    case FileText::Unreadable:
        leaveFileAlone(
            QStringLiteral("cannot be read (%1): it is left as it is").arg(systemError(file.error)));
        return;
    case FileText::Read:
        m_values = IniText::decode(file.text).values;
        break;
    }
    if (const FolderLock lock(QFileInfo(m_filePath).absolutePath(), 0ms);
        lock.state() == FolderLock::State::Held)
        removeLeftovers(fileBehindLinks(m_filePath));
}

// A file that is there but is no settings file this program can read may
// hold settings all the same: it is neither used nor replaced.
void Defaults::leaveFileAlone(const QString &problem) {
    Diagnostics::printLine(
        QStringLiteral("Settings file %1 %2, and settings are not saved").arg(m_filePath, problem));
    m_leftAlone = true;
    m_reportedFailure = kLeftAlone; // the reason every write fails, said now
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

bool Defaults::synchronize(std::chrono::milliseconds lockWait) {
    return save(lockWait, true);
}

bool Defaults::save(std::chrono::milliseconds lockWait, bool tryAgainLater) {
    m_writeTimer.stop();
    if (!m_unwritten)
        return true;
    if (const auto failure = writeFile(lockWait)) {
        // Unwritten still: the next change or synchronize() tries again, and
        // the timer too while another program holds the lock.
        if (failure->lockBusy && tryAgainLater)
            m_writeTimer.start();
        const bool unsaid = failure->reason != m_reportedFailure;
        if (unsaid && (!failure->lockBusy || lockWait > 0ms)) {
            Diagnostics::printLine(
                QStringLiteral("Settings could not be saved to %1: %2").arg(m_filePath, failure->reason));
            m_reportedFailure = failure->reason;
        }
        return false;
    }
    ++m_fileWrites;
    m_unwritten = false;
    m_reportedFailure.clear();
    m_setKeys.clear();
    m_removedKeys.clear();
    return true;
}

std::optional<Defaults::WriteFailure> Defaults::writeFile(std::chrono::milliseconds lockWait) {
    if (m_leftAlone)
        return WriteFailure{kLeftAlone};
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return WriteFailure{QStringLiteral("cannot create the folder %1").arg(folder)};
    const FolderLock lock(folder, lockWait);
    if (lock.state() == FolderLock::State::Busy)
        return WriteFailure{QStringLiteral("another program is saving it"), true};

    // The file as it is now, with this program's changes.
    const FileText file = readFile(m_filePath);
    if (file.status == FileText::NotRegular)
        return WriteFailure{QStringLiteral("it is not a regular file")};
    if (file.status == FileText::Unreadable)
        return WriteFailure{QStringLiteral("it cannot be read (%1)").arg(systemError(file.error))};
    IniText::Decoded current = IniText::decode(file.text);
    if (!current.whole) {
        if (auto failure = keepDamaged(file.text))
            return WriteFailure{std::move(*failure)};
    }
    QMap<QString, QVariant> &values = current.values;
    for (const QString &removed : std::as_const(m_removedKeys))
        removeKeyAndGroup(values, removed);
    for (const QString &key : std::as_const(m_setKeys))
        values.insert(key, m_values.value(key));
    if (auto failure = replaceFile(m_filePath, IniText::encode(values), m_writeText))
        return WriteFailure{std::move(*failure)};
    return std::nullopt;
}

std::optional<QString> Defaults::keepDamaged(const QByteArray &text) {
    if (text == m_keptDamaged)
        return std::nullopt;
    // The first free name: a copy kept before is never replaced. Every write
    // holds the folder's lock, so no other write takes the name meanwhile.
    QString copy = m_filePath + QStringLiteral(".damaged");
    for (int number = 2;; ++number) {
        struct stat status {};
        if (::lstat(encodedName(copy).constData(), &status) != 0) {
            if (errno == ENOENT)
                break;
            return QStringLiteral("it reads only in part, and no copy of it can be kept as %1 (%2)")
                .arg(copy, systemError());
        }
        copy = m_filePath + QStringLiteral(".damaged-%1").arg(number);
    }
    if (const auto failure = replaceFile(copy, text, m_writeText))
        return QStringLiteral("it reads only in part, and no copy of it can be kept as %1 (%2)")
            .arg(copy, *failure);
    m_keptDamaged = text;
    Diagnostics::printLine(
        QStringLiteral("Settings file %1 could be read only in part: it is kept as it was in %2")
            .arg(m_filePath, copy));
    return std::nullopt;
}

void Defaults::setBool(const QString &key, bool value) {
    set(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Defaults::setDouble(const QString &key, double value) {
    if (m_storingBack && doubleValue(key) == value)
        return; // "4.0" stays as it was written
    set(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void Defaults::setString(const QString &key, const QString &value) {
    set(key, value);
}

void Defaults::setData(const QString &key, const QByteArray &value) {
    set(key, value);
}

void Defaults::set(const QString &key, const QVariant &value) {
    if (m_storingBack) {
        const auto held = object(key);
        if (held && held->metaType() == value.metaType() && *held == value)
            return;
    }
    m_values.insert(key, value);
    m_setKeys.insert(key);
    changed();
}

void Defaults::remove(const QString &key) {
    removeKeyAndGroup(m_values, key);
    m_setKeys.removeIf([&](const QString &set) { return isKeyOrInGroup(set, key); });
    m_removedKeys.insert(key);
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
