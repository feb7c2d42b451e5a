/*
 * Keeps to one running copy of the program per user and display. claim() takes an exclusive,
 * non-blocking flock on a lock file, and the holder then calls listen() to serve a local socket
 * beside that file. A second copy that finds the lock taken calls requestSettingsWindow(), sends
 * one request line and waits for one answer line. The first copy answers and then emits
 * settingsWindowRequested. The files go in a runtime folder, or in a per-user folder that is
 * accepted only if it is the user's own with mode 0700.
 */
#include "platform/SingleInstance.h"

#include "platform/Diagnostics.h"
#include "platform/X11.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Both sides compare these bytes whole, trailing newline included.
const QByteArray kRequest = QByteArrayLiteral("open-settings\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// Longer than any request; a client that sends more is cut off.
constexpr qint64 kMaxRequestBytes = 64;
// A client that connects and says nothing is cut off after this long.
constexpr int kClientPatienceMs = 1000;

// Never negative, so poll gets 0 and returns at once after the deadline.
int remainingMs(const QDeadlineTimer &deadline) {
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

// An empty directory leaves both paths empty. claim() then answers first without a lock, and
// listen() does nothing.
SingleInstance::SingleInstance(const QString &directory, const QString &name, QObject *parent)
    : QObject(parent) {
    // QDir("") is the working folder, which is no place for them.
    if (directory.isEmpty())
        return;
    m_lockPath = QDir(directory).filePath(name + QStringLiteral(".lock"));
    m_socketPath = QDir(directory).filePath(name + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance() {
    m_server.reset(); // removes the socket file before the lock goes
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

// Qt's runtime location is used as it is. Otherwise a per-uid folder under fallbackParent is
// vetted. On refusal `problem` is written, so it must not be null, and an empty string is
// returned.
QString SingleInstance::privateDirectory(const QString &qtRuntimeLocation, const QString &fallbackParent,
                                         QString *problem) {
    if (!qtRuntimeLocation.isEmpty())
        return qtRuntimeLocation;
    const QString folder = QDir(fallbackParent).filePath(QStringLiteral("quorrivel-%1").arg(::getuid()));
    const QByteArray path = QFile::encodeName(folder);
    const auto refuse = [&](const QString &why) {
        *problem = QStringLiteral("%1 %2").arg(folder, why);
        return QString();
    };
    // Anyone may have made it first, in a shared folder such as /tmp: what is
    // there counts only when it is ours alone.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(
            QStringLiteral("cannot be created (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat status {};
    // lstat, not stat, so a link to a folder fails the S_ISDIR test.
    if (::lstat(path.constData(), &status) != 0)
        return refuse(
            QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(status.st_mode))
        return refuse(QStringLiteral("is not a folder"));
    if (status.st_uid != ::getuid())
        return refuse(QStringLiteral("belongs to another user"));
    // All permission and special bits must match exactly. A folder with mode 0755 is refused as
    // "has mode 0755, not 0700".
    if ((status.st_mode & 07777) != 0700)
        return refuse(
            QStringLiteral("has mode %1, not 0700").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return folder;
}

QString SingleInstance::runtimeDirectory(QString *problem) {
    return privateDirectory(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                            QDir::tempPath(), problem);
}

// Display strings that parse to the same host and server share one name, and one that does not
// parse is used whole. Slashes are replaced because the name becomes part of a file name.
QString SingleInstance::nameFor(const QString &display) {
    QString server = display;
    if (const auto parsed = X11::parseDisplayName(display))
        server = QStringLiteral("%1:%2").arg(parsed->host).arg(parsed->server);
    server.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("quorrivel-%1-%2").arg(::getuid()).arg(server);
}

// A failure other than contention logs a line and answers first, so the program runs unchecked
// rather than not at all. errno is read before close can change it.
SingleInstance::Claim SingleInstance::claim() {
    const auto unguarded = [this](const char *what) {
        Diagnostics::printLine(
            QStringLiteral("SingleInstance: cannot %1 %2 (%3); running without the "
                           "one-instance check")
                .arg(QLatin1String(what), m_lockPath, QString::fromLocal8Bit(std::strerror(errno))));
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
        return Claim::first;
    };
    if (m_lockPath.isEmpty())
        return Claim::first;
    // A link at the lock's name is not followed: it would make the open create
    // or lock a file wherever it points.
    m_lockFd =
        ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return unguarded("open");
    // flock locks go with the descriptor, so the holder keeps the lock until it closes m_lockFd or
    // exits. EWOULDBLOCK means another process holds it.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return unguarded("lock");
        ::close(m_lockFd);
        m_lockFd = -1;
        return Claim::alreadyTaken;
    }
    return Claim::first;
}

// Only the lock holder serves, and only once.
void SingleInstance::listen() {
    if (m_lockFd < 0 || m_server)
        return;
    // Whatever socket file is there was left by a program that has ended.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    if (!m_server->listen(m_socketPath))
        Diagnostics::printLine(QStringLiteral("SingleInstance: cannot listen on %1 (%2)")
                                   .arg(m_socketPath, m_server->errorString()));
}

// A path that leaves no room for the terminating zero in sun_path is refused. One connect attempt
// is made even when the timeout is 0, and attempts are retried every 20 ms until the deadline.
bool SingleInstance::requestSettingsWindow(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_socketPath);
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));

    // The running program takes the lock a moment before it listens.
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        ::close(fd);
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    bool answered = false;
    // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE. Reading stops at the answer's
    // length, at end of stream or at the deadline, and only an exact match counts.
    if (::send(fd, kRequest.constData(), std::size_t(kRequest.size()), MSG_NOSIGNAL) == kRequest.size()) {
        QByteArray answer;
        char buffer[16];
        pollfd readable{fd, POLLIN, 0};
        while (answer.size() < kAnswer.size() && ::poll(&readable, 1, remainingMs(deadline)) > 0) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answer.append(buffer, got);
        }
        answered = answer == kAnswer;
    }
    ::close(fd);
    return answered;
}

// Each client has its read buffer capped, deletes itself when it disconnects, and is aborted after
// kClientPatienceMs whatever it has sent. The client is the timer's context, so the timer does not
// fire after the client is gone.
void SingleInstance::acceptConnections() {
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        client->setReadBufferSize(kMaxRequestBytes);
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] { readRequest(client); });
        QTimer::singleShot(kClientPatienceMs, client, [client] { client->abort(); });
    }
}

// Nothing happens until a whole line has arrived, unless 64 bytes come without a newline. A line
// other than the request gets no answer, and the asker then returns false. The signal follows the
// disconnect.
void SingleInstance::readRequest(QLocalSocket *client) {
    if (!client->canReadLine()) {
        if (client->bytesAvailable() >= kMaxRequestBytes)
            client->abort();
        return;
    }
    const bool understood = client->readLine(kMaxRequestBytes) == kRequest;
    if (understood) {
        // Sent before the window is built, which takes a while: the asking
        // program waits for this answer alone.
        client->write(kAnswer);
        client->flush();
    }
    client->disconnectFromServer();
    if (understood)
        emit settingsWindowRequested();
}
