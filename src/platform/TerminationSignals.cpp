/*
 * The termination signals are carried into the event loop through a nonblocking socket pair. The
 * handler writes the signal number as one byte, and a notifier on the other end drains the bytes
 * and emits each one. The constructor saves the previous handlers, and the destructor puts them
 * back before closing both ends.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> handlerFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

// Runs in signal context: only async-signal-safe calls.
void onSignal(int signalNumber) {
    // write may change errno, which the interrupted code may still be reading.
    const int savedErrno = errno;
    const int fd = handlerFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1); // a full pipe already wakes the loop
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
    Q_ASSERT_X(handlerFd.load() < 0, "TerminationSignals", "only one may exist at a time");
    // Being nonblocking, the handler never waits on a full buffer, and drain stops once the pipe
    // is empty. On failure no handler is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0) {
        qWarning("Termination signals stay unhandled: no socket pair (%s)", strerror(errno));
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    // The descriptor is stored before sigaction, so a signal that comes right away finds it.
    handlerFd.store(m_fds[1]);
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    static_assert(std::size(kSignals) == sizeof m_previous / sizeof m_previous[0]);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
}

TerminationSignals::~TerminationSignals() {
    if (m_fds[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
    // The old handlers go back first, so onSignal is no longer installed when the descriptor is
    // cleared and closed.
    handlerFd.store(-1);
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void TerminationSignals::drain() {
    unsigned char bytes[16];
    ssize_t count;
    // The loop reads until it gets 0 or -1, which emptying the pipe returns. Each byte emits its
    // own signal in order, so two signals emit twice.
    while ((count = ::read(m_fds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}
