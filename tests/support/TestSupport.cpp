/*
 * Compares two 32-bit images pixel by pixel, and runs work in a forked child that writes its
 * string result into a pipe. The parent reads until the pipe reaches end of file, then reaps the
 * child. If a signal such as its alarm killed the child, the parent reports an unfinished outcome.
 */
#include "support/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

TempSettingsFile::TempSettingsFile() = default;

std::vector<QPoint> differingPixels(const QImage &a, const QImage &b) {
    Q_ASSERT(a.size() == b.size() && a.depth() == 32 && b.depth() == 32);
    std::vector<QPoint> differing;
    const auto rowBytes = std::size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        // Alike rows are skipped with one memcmp over width × 4 bytes, so only rows that differ
        // are scanned pixel by pixel.
        if (std::memcmp(rowA, rowB, rowBytes) == 0)
            continue;
        for (int x = 0; x < a.width(); ++x)
            if (rowA[x] != rowB[x])
                differing.emplace_back(x, y);
    }
    return differing;
}

ChildOutcome inChildProcess(const std::function<QString()> &work, std::chrono::seconds timeout,
                            std::optional<uid_t> asUser) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {false, QStringLiteral("no pipe: %1").arg(std::strerror(errno))};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {false, QStringLiteral("no fork: %1").arg(std::strerror(errno))};
    }
    if (child == 0) {
        ::close(fds[0]);
        ::alarm(unsigned(timeout.count())); // its default action ends the child
        QString report;
        // The same number serves as both group and user id; when the process is not root, asUser
        // is ignored and work runs as the current user.
        if (asUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(*asUser) != 0 || ::setuid(*asUser) != 0))
            report = QStringLiteral("cannot become user %1: %2").arg(*asUser).arg(std::strerror(errno));
        else
            report = work();
        const QByteArray bytes = report.toUtf8();
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fds[1], bytes.constData() + done, std::size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray bytes;
    char buffer[4096];
    // read returns 0 only after every write end is closed, which is why the parent closed its own
    // end first; the child's end closes when the child exits.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            bytes.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return {false,
                QStringLiteral("the child was ended by signal %1%2")
                    .arg(WTERMSIG(status))
                    .arg(WTERMSIG(status) == SIGALRM ? QStringLiteral(" (it ran out of time)") : QString())};
    return {true, QString::fromUtf8(bytes)};
}

} // namespace test
