/*
 * Checks three pieces of event plumbing. Published values notify subscribers before storing the
 * new value, and their Cancellable tokens can stop delivery mid-delivery and outlive the
 * publisher. NotificationCenter observers are called inside post or in a later event loop turn,
 * and cancelled ones are skipped even when already queued. MainQueue runs work in a later turn and
 * drops it once its context object is gone.
 */
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Published.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(Published, SubscribersHearEveryAssignmentBeforeItIsStored) {
    Published<int> value(1);
    std::vector<std::pair<int, int>> heard; // (new value, value read back during delivery)
    auto sub = value.subscribe([&](const int &v) { heard.emplace_back(v, value.get()); });
    value.assign(1);
    value.assign(2);
    // subscribe delivers the current value at once as (1,1), and assigning an equal 1 still
    // notifies as (1,1). Assigning 2 delivers (2,1) because the old value is still stored during
    // delivery.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(value.get(), 2);
    sub.cancel();
    value.assign(3);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(value.subscriberCount(), 0u);
}

// subscribeToChanges does not call the handler on subscribing, so firstCalls counts only the
// assignment.
TEST(Published, CancellingDuringDeliveryStopsLaterDeliveries) {
    Published<int> value(0);
    Cancellable second;
    int firstCalls = 0, secondCalls = 0;
    auto first = value.subscribeToChanges([&](const int &) {
        ++firstCalls;
        second.cancel();
    });
    second = value.subscribeToChanges([&](const int &) { ++secondCalls; });
    value.assign(1);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

TEST(Published, TokenMayOutliveThePublisher) {
    Cancellable token;
    {
        Published<int> value(0);
        token = value.subscribeToChanges([](const int &) {});
    }
    token.cancel(); // must not touch the destroyed publisher
    EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenter, DirectAndDeferredDelivery) {
    NotificationCenter center;
    std::vector<std::string> log;
    // Direct observers run inside post, deferred ones in a later turn. The "pong" observer never
    // runs for "ping".
    auto direct = center.addObserver("ping", [&] { log.push_back("direct"); });
    auto deferred = center.addObserver(
        "ping", [&] { log.push_back("deferred"); }, NotificationCenter::Delivery::Deferred);
    auto other = center.addObserver("pong", [&] { log.push_back("pong"); });
    center.post("ping");
    EXPECT_EQ(log, std::vector<std::string>{"direct"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log.back(), "deferred");
}

TEST(NotificationCenter, RemovedObserversHearNothingEvenIfAlreadyQueued) {
    NotificationCenter center;
    int calls = 0;
    auto deferred = center.addObserver(
        "ping", [&] { ++calls; }, NotificationCenter::Delivery::Deferred);
    center.post("ping");
    // Cancelling after post but before the queued call runs still keeps the handler from being
    // called.
    deferred.cancel();
    QTest::qWait(20);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center.observerCount("ping"), 0u);

    Cancellable second;
    // As with Published, an observer cancelled by an earlier one during the same post is not
    // called.
    auto first = center.addObserver("ping", [&] { second.cancel(); });
    second = center.addObserver("ping", [&] { ++calls; });
    center.post("ping");
    EXPECT_EQ(calls, 0);
}

TEST(MainQueue, RunsInALaterTurnAndNotAfterItsContextIsGone) {
    bool ran = false;
    // A null context never expires, so this work always runs, but not before async returns.
    MainQueue::async(nullptr, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }));

    bool orphanRan = false;
    auto context = std::make_unique<QObject>();
    MainQueue::async(context.get(), [&] { orphanRan = true; });
    // The delay is in seconds, so 0.01 is 10 ms. The 40 ms wait below outlasts it.
    MainQueue::asyncAfter(context.get(), 0.01, [&] { orphanRan = true; });
    context.reset();
    QTest::qWait(40);
    EXPECT_FALSE(orphanRan);

    bool later = false;
    QElapsedTimer clock;
    clock.start();
    MainQueue::asyncAfter(nullptr, 0.05, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }));
    // The lower bound is 45 rather than 50 ms to leave room for timer granularity.
    EXPECT_GE(clock.elapsed(), 45);
}

} // namespace
