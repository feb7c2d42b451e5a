#include "platform/EventMonitor.h"

#include <gtest/gtest.h>
#include <vector>

using namespace EventMonitor;

namespace {

InMemoryBackend &pointer() {
    InMemoryBackend *backend = inMemoryBackend();
    EXPECT_NE(backend, nullptr) << "the offscreen platform must use the in-memory pointer";
    return *backend;
}

// Records what a global monitor heard; removes itself when the test ends.
struct Recorder {
    std::vector<MouseEvent> heard;
    MonitorHandle handle;
    explicit Recorder(EventMask mask)
        : handle(addGlobalMonitorForEvents(mask, [this](const MouseEvent &e) { heard.push_back(e); })) {}
    ~Recorder() { removeMonitor(handle); }
    std::vector<EventType> types() const {
        std::vector<EventType> result;
        for (const auto &e : heard)
            result.push_back(e.type);
        return result;
    }
};

constexpr EventMask kAll = maskOf(EventType::mouseMoved) | kMouseDownMask | maskOf(EventType::leftMouseUp) |
                           maskOf(EventType::rightMouseUp) | maskOf(EventType::otherMouseUp);

} // namespace

TEST(EventMonitor, GlobalMonitorHearsOnlyTheTypesOfItsMaskWhereThePointerIs) {
    Recorder moves(maskOf(EventType::mouseMoved));
    Recorder presses(kMouseDownMask);
    pointer().moveMouse({100, 200});
    pointer().click({100, 200}, 0);
    pointer().click({300, 40}, 1); // moves there first

    EXPECT_EQ(moves.types(), (std::vector{EventType::mouseMoved, EventType::mouseMoved}));
    EXPECT_EQ(moves.heard.back().location, QPointF(300, 40));
    EXPECT_EQ(presses.types(), (std::vector{EventType::leftMouseDown, EventType::rightMouseDown}));
    EXPECT_EQ(presses.heard[0].location, QPointF(100, 200));
    EXPECT_EQ(presses.heard[1].buttonNumber, 1);
    EXPECT_EQ(mouseLocation(), QPointF(300, 40));
}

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
        pointer().moveMouse({5, 5});
        all.heard.clear();
        pointer().click({5, 5}, c.button);
        EXPECT_EQ(all.types(), (std::vector{c.down, c.up})) << "button " << c.button;
        EXPECT_EQ(all.heard.front().buttonNumber, c.button);
    }
}

TEST(EventMonitor, BackendListensToTheUnionOfInstalledMasksAndToNothingWithoutMonitors) {
    ASSERT_EQ(globalMonitorCount(), 0u);
    EXPECT_EQ(pointer().globalMask(), 0u);
    {
        Recorder moves(maskOf(EventType::mouseMoved));
        Recorder presses(kMouseDownMask);
        EXPECT_EQ(globalMonitorCount(), 2u);
        EXPECT_EQ(pointer().globalMask(), maskOf(EventType::mouseMoved) | kMouseDownMask);
        removeMonitor(moves.handle);
        EXPECT_EQ(pointer().globalMask(), kMouseDownMask);
        pointer().moveMouse({1, 2});
        EXPECT_TRUE(moves.heard.empty()) << "a removed monitor hears nothing";
        removeMonitor(moves.handle); // twice: nothing happens
        EXPECT_EQ(globalMonitorCount(), 1u);
    }
    EXPECT_EQ(globalMonitorCount(), 0u);
    EXPECT_EQ(pointer().globalMask(), 0u);
}

TEST(EventMonitor, NoHandleWithoutAHandlerOrAMask) {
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
    pointer().moveMouse({10, 10});
    pointer().moveMouse({20, 10});
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(globalMonitorCount(), 0u);
    EXPECT_EQ(pointer().globalMask(), 0u);
}
