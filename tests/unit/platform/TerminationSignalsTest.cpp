/*
 * Checks that a live TerminationSignals object takes over SIGTERM, SIGINT and SIGHUP and reports
 * each raised signal as a received(int) emission on the event loop. It also checks that destroying
 * the object puts back whatever handler was installed before it.
 */
#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Atomic because it is incremented inside a signal handler; it counts how often the handler
// installed before the watcher ran.
std::atomic<int> previousHandlerRuns{0};
void previousHandler(int) {
    ++previousHandlerRuns;
}

// Each signal reaches the event loop as received(), never the handler that was
// there before; that handler is back once the object is gone.
TEST(TerminationSignals, SignalsArriveThroughTheEventLoopAndThePreviousHandlerReturns) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        // A plain handler goes in first so the test can tell whether the watcher replaced it and
        // later restored it; original keeps the process's own disposition for the reset at the end
        // of each loop pass.
        struct sigaction previous {
        }, original{};
        previous.sa_handler = previousHandler;
        sigemptyset(&previous.sa_mask);
        ASSERT_EQ(::sigaction(signalNumber, &previous, &original), 0);
        previousHandlerRuns = 0;
        {
            TerminationSignals watcher;
            QSignalSpy spy(&watcher, &TerminationSignals::received);
            ::raise(signalNumber);
            EXPECT_TRUE(spy.isEmpty()) << "the handler itself must not emit";
            // wait() spins the event loop, and the emission only happens there.
            ASSERT_TRUE(spy.wait(5000));
            ::raise(signalNumber);
            // The second signal may already have been delivered during the first wait, so it only
            // waits when fewer than two have arrived.
            ASSERT_TRUE(spy.size() == 2 || spy.wait(5000));
            EXPECT_EQ(spy.at(0).at(0).toInt(), signalNumber);
            EXPECT_EQ(spy.at(1).at(0).toInt(), signalNumber);
            EXPECT_EQ(previousHandlerRuns, 0);
        }
        ::raise(signalNumber);
        // With the watcher destroyed, the raise reaches previousHandler exactly once.
        EXPECT_EQ(previousHandlerRuns, 1);
        ::sigaction(signalNumber, &original, nullptr);
    }
}

} // namespace
