#include "platform/StackingKeeper.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using Stacking::Kind;
using Stacking::Restack;
using Stacking::restackFor;
using Stacking::Window;

namespace {

// Windows of the program's own have ids from 100 up; the overlay is 100, its click catcher 101.
constexpr std::uint32_t kOverlay = 100, kCatcher = 101, kHalo = 102, kSettings = 103;
bool isOurs(std::uint32_t id) {
    return id >= 100;
}

Window managed(std::uint32_t id) {
    return {id, Kind::managed, isOurs(id), true};
}
Window unmanaged(std::uint32_t id) {
    return {id, Kind::unmanaged, isOurs(id), true};
}
Window aside(std::uint32_t id) {
    return {id, Kind::aside, isOurs(id), true};
}
Window unmapped(Window w) {
    w.mapped = false;
    return w;
}

} // namespace

TEST(StackingDecision, KeepsTheOverlayRightAboveOtherProgramsManagedWindows) {
    const Window desktop = managed(1), slides = managed(2), terminal = managed(3), locker = unmanaged(4),
                 menu = unmanaged(5), panel = aside(6);
    struct Case {
        std::string name;
        std::vector<Window> stack; // from the bottom up
        std::optional<Restack> expected;
    } cases[] = {
        {"in place", {desktop, slides, managed(kOverlay)}, std::nullopt},
        {"full-screen slides raised over it", {desktop, managed(kOverlay), slides}, Restack{2}},
        {"another window activated", {desktop, slides, managed(kOverlay), terminal}, Restack{3}},
        {"a locker mapped over it stays over it", {slides, managed(kOverlay), locker}, std::nullopt},
        {"never above a locker above the slides", {slides, locker, managed(kOverlay)}, Restack{2}},
        {"a menu of another program below the slides counts for nothing",
         {menu, slides, managed(kOverlay)},
         std::nullopt},
        {"the program's other windows go anywhere",
         {slides, unmanaged(kHalo), managed(kOverlay), managed(kSettings)},
         std::nullopt},
        {"its own settings window goes above it",
         {slides, managed(kSettings), managed(kOverlay)},
         Restack{2}},
        {"a panel above the settings window leaves the overlay below the settings window",
         {managed(kOverlay), managed(kSettings), panel},
         std::nullopt},
        {"slides above the settings window",
         {managed(kOverlay), managed(kSettings), slides, panel},
         Restack{2}},
        {"an unmapped window counts for nothing",
         {slides, managed(kOverlay), unmapped(terminal)},
         std::nullopt},
        {"the overlay unmapped: nothing to do",
         {slides, unmapped(managed(kOverlay)), terminal},
         std::nullopt},
        {"no managed window, below a locker", {managed(kOverlay), locker}, std::nullopt},
        {"above a desktop's picture, below every managed window",
         {unmanaged(7), panel, managed(kOverlay)},
         std::nullopt},
        {"right above a desktop's picture, below its settings window",
         {unmanaged(7), managed(kSettings), managed(kOverlay)},
         Restack{7}},
        {"a locker above the desktop's picture",
         {unmanaged(7), panel, managed(kOverlay), locker},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restackFor(c.stack, {kOverlay}), c.expected);
    }
}

TEST(StackingDecision, KeepsTheClickCatcherRightAboveTheOverlay) {
    const Window slides = managed(1), locker = unmanaged(2);
    const Window overlay = managed(kOverlay), catcher = unmanaged(kCatcher);
    EXPECT_EQ(restackFor({slides, overlay, unmanaged(kHalo), catcher}, {kOverlay, kCatcher}), std::nullopt);
    EXPECT_EQ(restackFor({slides, catcher, overlay}, {kOverlay, kCatcher}), Restack{1}) << "catcher below";
    EXPECT_EQ(restackFor({overlay, slides, catcher}, {kOverlay, kCatcher}), Restack{1});
    EXPECT_EQ(restackFor({slides, overlay, locker, catcher}, {kOverlay, kCatcher}), Restack{1})
        << "the catcher must not take clicks over a locker";
    EXPECT_EQ(restackFor({slides, overlay, unmapped(catcher), locker}, {kOverlay, kCatcher}), std::nullopt);
    EXPECT_EQ(restackFor({catcher, overlay, locker}, {kOverlay, kCatcher}), Restack{0})
        << "no managed window: the overlay stays, the catcher goes right above it";
    EXPECT_EQ(restackFor({overlay, locker, catcher}, {kOverlay, kCatcher}), Restack{0});
}

TEST(RootStackTest, FollowsTheRootsStructureEvents) {
    Stacking::RootStack stack(isOurs);
    stack.reset({{1, false, true}, {kOverlay, true, true}});
    ASSERT_FALSE(stack.isStale());
    const auto order = [&] {
        std::vector<std::uint32_t> ids;
        for (const Window &w : stack.windows())
            ids.push_back(w.id);
        return ids;
    };
    EXPECT_FALSE(stack.created(2, false)) << "a new window is unmapped";
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, kOverlay, 2}));
    EXPECT_TRUE(stack.mapped(2, false));
    EXPECT_FALSE(stack.configured(2, kOverlay, false)) << "moved only: the same window below it";
    EXPECT_TRUE(stack.configured(2, 0, false)) << "lowered to the bottom";
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{2, 1, kOverlay}));
    EXPECT_TRUE(stack.circulated(2, true));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, kOverlay, 2}));
    // A window manager restarting takes the window out of its frame (1) and frames it anew (3).
    EXPECT_FALSE(stack.reparented(5, true, false));
    EXPECT_EQ(order().back(), 5u);
    EXPECT_FALSE(stack.reparented(5, false, false));
    EXPECT_TRUE(stack.unmapped(1));
    EXPECT_FALSE(stack.destroyed(1)) << "unmapped before";
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{kOverlay, 2}));
    EXPECT_FALSE(stack.isStale());
    EXPECT_TRUE(stack.configured(7, 2, false));
    EXPECT_TRUE(stack.isStale()) << "a window never heard of: an event was missed";
}

TEST(RootStackTest, AWindowsKindIsAskedOnceEachTimeItMaps) {
    Stacking::RootStack stack(isOurs);
    stack.reset({{1, true, true}, {2, true, true}, {3, false, false}, {kOverlay, true, true}});
    EXPECT_EQ(stack.unclassified(), (std::vector<std::uint32_t>{1, 2}))
        << "ours and unmapped ones are never asked";
    EXPECT_EQ(restackFor(stack.windows(), {kOverlay}), Restack{0})
        << "unknown: as override-redirect tells, two unmanaged windows it must stay below";
    stack.classify(1, Kind::managed); // a window manager's frame (i3 makes them override-redirect)
    stack.classify(2, Kind::unmanaged);
    EXPECT_TRUE(stack.unclassified().empty());
    EXPECT_EQ(restackFor(stack.windows(), {kOverlay}), Restack{1}) << "the frame below, the locker above";
    stack.mapped(1, true);
    EXPECT_EQ(stack.unclassified(), (std::vector<std::uint32_t>{1})) << "mapped anew: asked anew";
    // The frame the window manager made around the program's own settings window.
    stack.classify(1, Kind::managed, true);
    stack.reset({{kOverlay, true, true}, {1, true, true}, {2, true, true}});
    EXPECT_TRUE(stack.unclassified().empty()) << "read anew, what is known is kept";
    EXPECT_EQ(restackFor(stack.windows(), {kOverlay}), std::nullopt) << "the settings window stays above it";
}

TEST(RestackBudgetTest, ABurstThenAFewASecond) {
    Stacking::RestackBudget budget(3, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(budget.take(0));
    EXPECT_FALSE(budget.take(0.1));
    EXPECT_DOUBLE_EQ(budget.nextAt(0.1), 0.5);
    EXPECT_TRUE(budget.take(0.5));
    EXPECT_FALSE(budget.take(0.6));
    EXPECT_TRUE(budget.take(100));
    EXPECT_TRUE(budget.take(100)) << "refilled, up to the burst";
}

// A rival program that raises its managed window over everything each time it
// is covered, against the keeper that raises the overlay over it: over a
// minute, the keeper restacks a few times a second at most, and the time
// between its restacks is spent idle.
TEST(RestackBudgetTest, ARivalThatKeepsItselfOnTopNeverMakesItSpin) {
    constexpr std::uint32_t kRival = 1;
    std::vector<Window> stack{managed(kRival), managed(kOverlay)};
    const auto raise = [&](std::uint32_t id, std::optional<std::uint32_t> above) {
        const auto at =
            std::find_if(stack.begin(), stack.end(), [id](const Window &w) { return w.id == id; });
        const Window w = *at;
        stack.erase(at);
        if (!above) {
            stack.push_back(w);
            return;
        }
        const auto sibling =
            std::find_if(stack.begin(), stack.end(), [&](const Window &s) { return s.id == *above; });
        stack.insert(sibling + 1, w);
    };
    Stacking::RestackBudget budget(8, 2);
    double now = 0;
    int restacks = 0;
    // Each turn: the rival answers at once; the keeper checks, restacks if it
    // may, else waits until it may.
    while (now < 60) {
        raise(kRival, std::nullopt);
        const auto restack = restackFor(stack, {kOverlay});
        ASSERT_TRUE(restack.has_value());
        if (!budget.take(now)) {
            const double next = budget.nextAt(now);
            ASSERT_GT(next, now) << "waits, never checks again at once";
            now = next;
            continue;
        }
        ++restacks;
        raise(kOverlay, restack->sibling);
        now += 0.001; // the rival's answer
    }
    EXPECT_LE(restacks, 8 + 2 * 60 + 1);
}
