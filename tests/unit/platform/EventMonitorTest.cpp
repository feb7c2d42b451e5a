/*
 * Checks the mouse event monitors against the in-memory pointer backend. The tests cover filtering
 * by event mask, the event type each button produces, and the backend listening to the union of
 * installed masks. They also cover removal during delivery and frame pacing, where the first event
 * after a quiet spell goes out at once and later ones wait for the frame's end with their moves
 * collapsed. Recorder installs a global monitor when built and removes it when destroyed, so a
 * test that uses only Recorders leaves no monitors behind. deliverPaced spins the Qt event loop so
 * queued events reach the handlers.
 */
#include "platform/EventMonitor.h"
#include "platform/events/FramePacing.h"

#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace EventMonitor;

namespace {

// Returns the in-memory backend that the test main installs; tests drive synthetic moves and
// clicks through it and query its pacing state and listened mask.
InMemoryBackend &pointer() {
    InMemoryBackend *backend = inMemoryBackend();
    EXPECT_NE(backend, nullptr) << "the test main installs the in-memory pointer";
    return *backend;
}

// Records what a global monitor heard; removes itself when the test ends.
struct Recorder {
    std::vector<MouseEvent> heard;
    MonitorHandle handle;
    // The handler captures this, so a Recorder must stay where it was built while its monitor is
    // installed.
    explicit Recorder(EventMask mask)
        : handle(addGlobalMonitorForEvents(mask, [this](const MouseEvent &e) { heard.push_back(e); })) {}
    // Removing a handle that was already removed does nothing, so a test may remove a Recorder's
    // monitor early and still let this destructor run.
    ~Recorder() { removeMonitor(handle); }
    // Reduces the heard events to their types so whole sequences can be compared in one
    // expectation.
    std::vector<EventType> types() const {
        std::vector<EventType> result;
        for (const auto &e : heard)
            result.push_back(e.type);
        return result;
    }
};

// Runs the event loop until the pointer's paced events are all delivered.
void deliverPaced() {
    // Waits up to 10000 ms for the backend to stop pacing; the ASSERT fails the test but returns
    // only from this helper.
    ASSERT_TRUE(QTest::qWaitFor([] { return !pointer().isPacing(); }, 10000));
}

// Every mouse type these tests produce: moves, all presses and the three release types.
constexpr EventMask kAll = maskOf(EventType::mouseMoved) | kMouseDownMask | maskOf(EventType::leftMouseUp) |
                           maskOf(EventType::rightMouseUp) | maskOf(EventType::otherMouseUp);

} // namespace

TEST(EventMonitor, GlobalMonitorHearsOnlyTheTypesOfItsMaskWhereThePointerIs) {
    Recorder moves(maskOf(EventType::mouseMoved));
    Recorder presses(kMouseDownMask);
    pointer().moveMouse({100, 200});
    pointer().click({100, 200}, 0);
    // A click elsewhere first moves the pointer there. The click at (100, 200) adds no move
    // because the pointer is already at that spot, which is why only two moves are expected below.
    pointer().click({300, 40}, 1); // moves there first
    deliverPaced();

    EXPECT_EQ(moves.types(), (std::vector{EventType::mouseMoved, EventType::mouseMoved}));
    EXPECT_EQ(moves.heard.back().location, QPointF(300, 40));
    EXPECT_EQ(presses.types(), (std::vector{EventType::leftMouseDown, EventType::rightMouseDown}));
    EXPECT_EQ(presses.heard[0].location, QPointF(100, 200));
    EXPECT_EQ(presses.heard[1].buttonNumber, 1);
    EXPECT_EQ(mouseLocation(), QPointF(300, 40));
}

// Button 0 gives the left types, 1 the right types, and 2 or higher the "other" types, as button 4
// shows.
TEST(EventMonitor, EachButtonGivesItsOwnPressAndReleaseTypes) {
    const struct {
        int button;
        EventType down, up;
    } cases[] = {
        {0, EventType::leftMouseDown, EventType::leftMouseUp},
        {1, EventType::rightMouseDown, EventType::rightMouseUp},
        {2, EventType::otherMouseDown, EventType::otherMouseUp},
        {4, EventType::otherMouseDown, EventType::otherMouseUp},
    };
    for (const auto &c : cases) {
        Recorder all(kAll);
        // The previous round's Recorder was the only monitor, and removing it ended the pacing, so
        // this move is delivered at once. Clearing it leaves only the press and release to
        // compare.
        pointer().moveMouse({5, 5});
        all.heard.clear();
        pointer().click({5, 5}, c.button);
        deliverPaced();
        EXPECT_EQ(all.types(), (std::vector{c.down, c.up})) << "button " << c.button;
        EXPECT_EQ(all.heard.front().buttonNumber, c.button);
    }
}

// The backend's mask is the OR of all installed global masks and drops back to 0 when the last
// monitor goes.
TEST(EventMonitor, BackendListensToTheUnionOfInstalledMasksAndToNothingWithoutMonitors) {
    ASSERT_EQ(globalMonitorCount(), 0u);
    EXPECT_EQ(pointer().globalMask(), 0u);
    {
        Recorder moves(maskOf(EventType::mouseMoved));
        Recorder presses(kMouseDownMask);
        EXPECT_EQ(globalMonitorCount(), 2u);
        EXPECT_EQ(pointer().globalMask(), maskOf(EventType::mouseMoved) | kMouseDownMask);
        // Removing one monitor early shrinks the mask to what remains; its destructor later
        // removes it again harmlessly.
        removeMonitor(moves.handle);
        EXPECT_EQ(pointer().globalMask(), kMouseDownMask);
        pointer().moveMouse({1, 2});
        EXPECT_TRUE(moves.heard.empty()) << "a removed monitor hears nothing";
        removeMonitor(moves.handle); // twice: nothing happens
        EXPECT_EQ(globalMonitorCount(), 1u);
    }
    // Both destructors have run at the end of the scope.
    EXPECT_EQ(globalMonitorCount(), 0u);
    EXPECT_EQ(pointer().globalMask(), 0u);
}

TEST(EventMonitor, NoHandleWithoutAHandlerOrAMask) {
    // An empty mask or an empty handler yields a null handle and installs nothing, and removing a
    // null handle is ignored.
    EXPECT_EQ(addGlobalMonitorForEvents(0, [](const MouseEvent &) {}), nullptr);
    EXPECT_EQ(addGlobalMonitorForEvents(kMouseDownMask, {}), nullptr);
    EXPECT_EQ(addLocalMonitorForEvents(0, [](const MouseEvent &e) { return e; }), nullptr);
    EXPECT_EQ(globalMonitorCount() + localMonitorCount(), 0u);
    removeMonitor(nullptr);
}

TEST(EventMonitor, HandlersMayRemoveMonitorsWhileAnEventIsDelivered) {
    int firstCalls = 0, secondCalls = 0;
    MonitorHandle second;
    MonitorHandle first = addGlobalMonitorForEvents(maskOf(EventType::mouseMoved), [&](const MouseEvent &) {
        ++firstCalls;
        removeMonitor(second); // installed after this one: must not be called any more
        removeMonitor(first);
    });
    second = addGlobalMonitorForEvents(maskOf(EventType::mouseMoved), [&](const MouseEvent &) { ++secondCalls; });
    // The first move reaches only the first handler, which removes both monitors. The second move
    // then finds no monitor, so the counts stay at 1 and 0.
    pointer().moveMouse({10, 10});
    pointer().moveMouse({20, 10});
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(globalMonitorCount(), 0u);
    EXPECT_EQ(pointer().globalMask(), 0u);
}

TEST(EventMonitor, MovesWithinAFrameCollapseIntoTheLastWhilePressesKeepTheirOrderAndPlaces) {
    Recorder all(kAll);
    // Starts from a quiet pointer so the next event is the first after a quiet spell.
    deliverPaced();
    pointer().moveMouse({10, 10});
    ASSERT_EQ(all.heard.size(), 1u) << "the first event after a quiet spell is delivered at once";
    EXPECT_EQ(all.heard[0].location, QPointF(10, 10));
    // Delivering at once starts a frame, and later events wait for its end.
    EXPECT_TRUE(pointer().isPacing());

    // All within the next frame: nothing is delivered before it ends.
    pointer().moveMouse({20, 10});
    pointer().click({30, 40}, 1); // a move, then the press and release there
    pointer().moveMouse({50, 60});
    pointer().moveMouse({70, 80});
    EXPECT_EQ(all.heard.size(), 1u);
    deliverPaced();

    // The waiting batch is move (20,10), move (30,40), press and release at (30,40), move (50,60),
    // move (70,80). Collapsing keeps only the last move, after the release, so the frame delivers
    // press, release, then (70,80).
    const struct {
        EventType type;
        QPointF location;
    } expected[] = {{EventType::mouseMoved, {10, 10}},
                    {EventType::rightMouseDown, {30, 40}},
                    {EventType::rightMouseUp, {30, 40}},
                    {EventType::mouseMoved, {70, 80}}};
    ASSERT_EQ(all.heard.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(all.heard[i].type, expected[i].type) << "event " << i;
        EXPECT_EQ(all.heard[i].location, expected[i].location) << "event " << i;
    }
    EXPECT_EQ(mouseLocation(), QPointF(70, 80));
}

TEST(EventMonitor, NothingRunsOnceThePointerStopsAndTheNextEventGoesAtOnce) {
    Recorder moves(maskOf(EventType::mouseMoved));
    for (int i = 0; i < 5; ++i) {
        pointer().moveMouse({100.0 + i, 100});
        // Short waits let some moves fall into different frames; only the last position is
        // checked.
        QTest::qWait(5);
    }
    deliverPaced();
    const std::size_t heard = moves.heard.size();
    EXPECT_EQ(moves.heard.back().location, QPointF(104, 100));
    // After 100 ms of stillness nothing more is delivered and no pacing is left running.
    QTest::qWait(100);
    EXPECT_FALSE(pointer().isPacing()) << "a still pointer keeps no timer running";
    EXPECT_EQ(moves.heard.size(), heard);

    pointer().moveMouse({200, 100});
    // With pacing ended, the next move is delivered synchronously inside moveMouse.
    ASSERT_EQ(moves.heard.size(), heard + 1);
    EXPECT_EQ(moves.heard.back().location, QPointF(200, 100));
}

TEST(EventMonitor, RemovingTheLastMonitorEndsThePacingAndDropsWhatWasWaiting) {
    {
        Recorder first(kMouseDownMask);
        pointer().click({10, 10}, 0);
        ASSERT_EQ(first.heard.size(), 1u);
        pointer().click({20, 10}, 0); // waits for the next frame
        ASSERT_TRUE(pointer().isPacing());
    }
    // Destroying the only Recorder removed the last monitor, which stops pacing and discards the
    // queued press.
    EXPECT_FALSE(pointer().isPacing()) << "no monitor, no timer";

    Recorder later(kMouseDownMask);
    pointer().click({40, 10}, 0);
    ASSERT_EQ(later.heard.size(), 1u) << "the first press of a new monitor is delivered at once";
    deliverPaced();
    ASSERT_EQ(later.heard.size(), 1u) << "the press that waited was for the removed monitor";
    EXPECT_EQ(later.heard[0].location, QPointF(40, 10));
}

// The press at (10,10) goes at once. The presses at (20,10) and (30,10) wait for the next frame.
// Delivering (20,10) makes two heard events, so the handler removes the monitor, and (30,10) is
// never delivered.
TEST(EventMonitor, AHandlerMayRemoveTheLastMonitorInTheMiddleOfAFrame) {
    std::vector<MouseEvent> heard;
    MonitorHandle monitor;
    monitor = addGlobalMonitorForEvents(kMouseDownMask, [&](const MouseEvent &e) {
        heard.push_back(e);
        if (heard.size() == 2)
            removeMonitor(monitor);
    });
    pointer().click({10, 10}, 0);
    pointer().click({20, 10}, 0);
    pointer().click({30, 10}, 0); // in the same frame as the press that removes the monitor
    deliverPaced();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard.back().location, QPointF(20, 10));
    EXPECT_EQ(pointer().globalMask(), 0u);
}

// collapseMoves works in place: every move but the last is dropped, and the last keeps its
// position among the presses and releases. An empty batch stays empty.
TEST(EventMonitor, CollapsingKeepsTheLastMoveInItsPlace) {
    using T = EventType;
    // Builds an event at x with y 0; moves carry button number -1 and presses and releases carry
    // 0.
    const auto ev = [](T type, double x) { return MouseEvent{type, {x, 0}, type == T::mouseMoved ? -1 : 0}; };
    const struct {
        std::vector<MouseEvent> batch;
        std::vector<std::pair<T, double>> expected;
    } cases[] = {
        {{}, {}},
        {{ev(T::mouseMoved, 1)}, {{T::mouseMoved, 1}}},
        {{ev(T::mouseMoved, 1), ev(T::mouseMoved, 2), ev(T::mouseMoved, 3)}, {{T::mouseMoved, 3}}},
        {{ev(T::mouseMoved, 1), ev(T::leftMouseDown, 1), ev(T::mouseMoved, 2), ev(T::leftMouseUp, 2)},
         {{T::leftMouseDown, 1}, {T::mouseMoved, 2}, {T::leftMouseUp, 2}}},
        {{ev(T::leftMouseDown, 1), ev(T::mouseMoved, 2), ev(T::leftMouseUp, 2), ev(T::mouseMoved, 3)},
         {{T::leftMouseDown, 1}, {T::leftMouseUp, 2}, {T::mouseMoved, 3}}},
        {{ev(T::leftMouseDown, 1), ev(T::leftMouseUp, 1)}, {{T::leftMouseDown, 1}, {T::leftMouseUp, 1}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<MouseEvent> batch = cases[i].batch;
        events::collapseMoves(batch);
        std::vector<std::pair<T, double>> got;
        for (const auto &e : batch)
            got.emplace_back(e.type, e.location.x());
        EXPECT_EQ(got, cases[i].expected) << "case " << i;
    }
}
