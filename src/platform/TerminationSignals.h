#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

// Brings SIGTERM, SIGINT and SIGHUP (the session or the terminal going away)
// into the event loop. The handler only writes the
// signal's number to one end of a socket pair; the loop reads the other end
// and emits received(), where the owner can quit as it would from a menu, so
// every quit step runs and the process exits normally. The previous handlers
// return when the object is destroyed; one object may exist at a time.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void drain();

    int m_fds[2] = {-1, -1}; // [0] read by the loop, [1] written by the handler
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous[3]{}; // in the order of kSignals
};
