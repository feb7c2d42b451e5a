/*
 * Tests the Stacking rules that keep a program's overlay, and its click catcher right above it,
 * just above other programs' topmost managed window. restackFor reads a bottom-up list of Window
 * records and returns the sibling to restack above, or nothing when in place; placementsFor turns
 * that into one request per kept window, each right above the one before. RootStack keeps such a
 * list from the root window's structure events and lists the windows whose kind must be asked.
 * ownAreaAboveFloor gives the area the overlay leaves free for the program's own windows, and
 * RestackBudget with nextStep limits how often restacks happen, so that rivals and two keepers
 * settle.
 */
#include "platform/StackingKeeper.h"

#include <QRegion>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using Stacking::Cause;
using Stacking::Kind;
using Stacking::Restack;
using Stacking::restackFor;
using Stacking::Window;

namespace {

// Windows of the program's own have ids from 100 up; the overlay is 100, its click catcher 101.
constexpr std::uint32_t kOverlay = 100, kCatcher = 101, kHalo = 102, kSettings = 103;
// The same predicate is handed to RootStack below, so the hand-made windows and the tracked ones
// agree on what is the program's own.
bool isOurs(std::uint32_t id) {
    return id >= 100;
}

// Window fields in order: id, kind, whether it is the program's own, whether it is mapped, and its
// area.
Window managed(std::uint32_t id, const QRect &area = {}) {
    return {id, Kind::managed, isOurs(id), true, area};
}
Window unmanaged(std::uint32_t id, const QRect &area = {}) {
    return {id, Kind::unmanaged, isOurs(id), true, area};
}
// A window of the aside kind, such as a panel, with no area.
Window aside(std::uint32_t id) {
    return {id, Kind::aside, isOurs(id), true, {}};
}
// Takes a copy, so the helpers can wrap any window without changing the original.
Window unmapped(Window w) {
    w.mapped = false;
    return w;
}

} // namespace

TEST(StackingDecision, KeepsTheOverlayRightAboveOtherProgramsManagedWindows) {
    const Window desktop = managed(1), slides = managed(2), terminal = managed(3), locker = unmanaged(4),
                 menu = unmanaged(5), panel = aside(6), rival = unmanaged(8);
    constexpr Cause theirs = Cause::theirs, ours = Cause::ours;
    struct Case {
        std::string name;
        std::vector<Window> stack; // from the bottom up
        Cause cause;
        // The sibling the overlay must go right above, or nullopt when it is in place; for
        // instance, with slides raised over the overlay, Restack{2} puts it right above the
        // slides.
        std::optional<Restack> expected;
    } cases[] = {
        {"in place", {desktop, slides, managed(kOverlay)}, ours, std::nullopt},
        {"full-screen slides raised over it", {desktop, managed(kOverlay), slides}, theirs, Restack{2}},
        {"another window activated", {desktop, slides, managed(kOverlay), terminal}, theirs, Restack{3}},
        {"a locker mapped over it stays over it", {slides, managed(kOverlay), locker}, theirs, std::nullopt},
        {"mapped over a locker, it goes below it", {slides, locker, managed(kOverlay)}, ours, Restack{2}},
        {"another program's unmanaged window between the slides and it is left there",
         {slides, locker, managed(kOverlay)},
         theirs,
         std::nullopt},
        {"another program keeping its window on top the same way: settled",
         {slides, rival, managed(kOverlay)},
         theirs,
         std::nullopt},
        {"... and the other way round", {slides, managed(kOverlay), rival}, theirs, std::nullopt},
        {"... but a managed window raised over both", {managed(kOverlay), rival, slides}, theirs, Restack{2}},
        {"a menu of another program below the slides counts for nothing",
         {menu, slides, managed(kOverlay)},
         ours,
         std::nullopt},
        {"the program's other windows go anywhere",
         {slides, unmanaged(kHalo), managed(kOverlay), managed(kSettings)},
         ours,
         std::nullopt},
        {"its own settings window may lie below it (it is cut out of it)",
         {slides, managed(kSettings), managed(kOverlay)},
         theirs,
         std::nullopt},
        {"a panel above the settings window leaves the overlay below the settings window",
         {managed(kOverlay), managed(kSettings), panel},
         theirs,
         std::nullopt},
        {"slides above the settings window",
         {managed(kOverlay), managed(kSettings), slides, panel},
         theirs,
         Restack{2}},
        {"an unmapped window counts for nothing",
         {slides, managed(kOverlay), unmapped(terminal)},
         theirs,
         std::nullopt},
        {"the overlay unmapped: nothing to do",
         {slides, unmapped(managed(kOverlay)), terminal},
         theirs,
         std::nullopt},
        {"no managed window, below a locker", {managed(kOverlay), locker}, ours, std::nullopt},
        {"above a desktop's picture, below every managed window",
         {unmanaged(7), panel, managed(kOverlay)},
         ours,
         std::nullopt},
        {"above a desktop's picture and its settings window",
         {unmanaged(7), managed(kSettings), managed(kOverlay)},
         theirs,
         std::nullopt},
        {"below a desktop's picture, its settings window above the picture",
         {managed(kOverlay), unmanaged(7), managed(kSettings)},
         theirs,
         Restack{7}},
        {"a locker above the desktop's picture",
         {unmanaged(7), panel, managed(kOverlay), locker},
         ours,
         std::nullopt},
        {"below the desktop's picture", {managed(kOverlay), unmanaged(7), panel}, theirs, Restack{7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the overlay is kept here; the next test adds the click catcher.
        EXPECT_EQ(restackFor(c.stack, {kOverlay}, c.cause), c.expected);
        // What calls for a restack whatever else happened does so when the program's window came too.
        if (c.cause == theirs && c.expected) {
            EXPECT_EQ(restackFor(c.stack, {kOverlay}, ours), c.expected);
        }
    }
}

TEST(StackingDecision, KeepsTheClickCatcherRightAboveTheOverlay) {
    const Window slides = managed(1), locker = unmanaged(2), overlay = managed(kOverlay),
                 catcher = unmanaged(kCatcher);
    struct Case {
        std::string name;
        std::vector<Window> stack;
        // Restack{1} puts the overlay above the slides, id 1, with the catcher right above it; a
        // halo of the program's own between them is allowed.
        std::optional<Restack> expected; // whatever the cause
    } cases[] = {
        {"in place, the halo between them", {slides, overlay, unmanaged(kHalo), catcher}, std::nullopt},
        {"the catcher right below the overlay", {slides, catcher, overlay}, Restack{1}},
        {"the catcher below the overlay, another program's window between",
         {slides, catcher, locker, overlay},
         Restack{1}},
        {"the catcher below the slides, the overlay above them", {catcher, slides, overlay}, Restack{1}},
        {"the overlay below the slides, the catcher above them", {overlay, slides, catcher}, Restack{1}},
        {"the catcher unmapped", {slides, overlay, unmapped(catcher), locker}, std::nullopt},
        {"no managed window: the overlay stays, the catcher goes right above it",
         {catcher, overlay, locker},
         Restack{0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Cause cause : {Cause::theirs, Cause::ours})
            EXPECT_EQ(restackFor(c.stack, {kOverlay, kCatcher}, cause), c.expected);
    }
    // Above a locker the catcher must go below it again when the program's own window caused the
    // change.
    EXPECT_EQ(restackFor({slides, overlay, locker, catcher}, {kOverlay, kCatcher}, Cause::ours), Restack{1})
        << "mapped over a locker, the catcher must not take its clicks";
    // Without a managed window the restack is to the bottom, sibling 0, with the catcher right
    // above the overlay.
    EXPECT_EQ(restackFor({overlay, locker, catcher}, {kOverlay, kCatcher}, Cause::ours), Restack{0});
}

// The requests of a restack, made on the stack as the server makes them,
// leave every kept window in place, each right above the one before.
TEST(StackingDecision, ARestackPutsEachKeptWindowRightAboveTheOneBefore) {
    using Stacking::Placement;
    // The first kept window goes above the sibling, each next one right above the previous.
    EXPECT_EQ(Stacking::placementsFor(Restack{1}, {kOverlay, kCatcher}),
              (std::vector<Placement>{{kOverlay, 1}, {kCatcher, kOverlay}}));
    EXPECT_EQ(Stacking::placementsFor(Restack{0}, {kOverlay, kCatcher}),
              (std::vector<Placement>{{kOverlay, 0}, {kCatcher, kOverlay}}));
    // Child fields: id, override-redirect flag, mapped, area, as the kind test's messages show;
    // the non-override-redirect windows 1 and 2 count as managed, so 2, the topmost, is the floor.
    const std::vector<std::vector<Stacking::RootStack::Child>> stacks{
        {{kCatcher, true, true, {}}, {1, false, true, {}}, {kOverlay, true, true, {}}, {2, false, true, {}}},
        {{kOverlay, true, true, {}}, {1, false, true, {}}, {2, false, true, {}}, {kCatcher, true, true, {}}},
        {{1, false, true, {}},
         {kCatcher, true, true, {}},
         {3, true, true, {}},
         {kOverlay, true, true, {}},
         {2, false, true, {}}},
    };
    for (const auto &children : stacks) {
        Stacking::RootStack stack(isOurs);
        stack.reset(children);
        // Window 3 is override-redirect; classified unmanaged, it is another program's window that
        // may lie between the catcher and the overlay.
        stack.classify(3, Kind::unmanaged);
        for (const Cause cause : {Cause::theirs, Cause::ours}) {
            const auto restack = restackFor(stack.windows(), {kOverlay, kCatcher}, cause);
            ASSERT_TRUE(restack.has_value());
            for (const Placement &p : Stacking::placementsFor(*restack, {kOverlay, kCatcher}))
                stack.configured(p.window, p.sibling, true);
            // After the placements are applied, nothing is left to restack.
            EXPECT_EQ(restackFor(stack.windows(), {kOverlay, kCatcher}, Cause::ours), std::nullopt);
            std::vector<std::uint32_t> order;
            for (const Window &w : stack.windows())
                order.push_back(w.id);
            const auto overlay = std::find(order.begin(), order.end(), kOverlay);
            ASSERT_NE(overlay + 1, order.end());
            EXPECT_EQ(*(overlay + 1), kCatcher) << "the catcher right above the overlay";
            EXPECT_EQ(*(overlay - 1), 2u) << "the overlay right above the topmost managed window";
            // Raising the slides to the top again makes the next cause need a restack from that
            // new order.
            stack.configured(2, order.back(), false); // the slides raised again
        }
    }
}

// What the overlay leaves free for the program's own managed windows: only
// those above the floor, wherever they lie among the kept windows.
TEST(StackingDecision, LeavesFreeTheProgramsOwnManagedWindowsAboveTheFloor) {
    constexpr std::uint32_t kColourDialog = 104;
    const QRect settingsArea(100, 50, 640, 480), dialogArea(700, 400, 300, 320);
    const Window desktop = managed(1), slides = managed(2), terminal = managed(3), locker = unmanaged(4),
                 panel = aside(6), picture = unmanaged(7), settings = managed(kSettings, settingsArea),
                 dialog = managed(kColourDialog, dialogArea),
                 overlay = unmanaged(kOverlay, QRect(0, 0, 1280, 768)),
                 catcher = unmanaged(kCatcher, QRect(0, 0, 1280, 768));
    struct Case {
        std::string name;
        std::vector<Window> stack; // from the bottom up
        QRegion expected;
    } cases[] = {
        {"opened over full-screen slides, below the overlay (lifted over it)",
         {desktop, slides, settings, overlay, catcher},
         settingsArea},
        {"above the overlay", {desktop, slides, overlay, catcher, settings}, settingsArea},
        {"sent below the slides (the slides clicked)", {settings, slides, overlay, catcher}, {}},
        {"another program's window raised over it", {slides, settings, terminal, overlay, catcher}, {}},
        {"a panel over it changes nothing", {slides, settings, panel, overlay, catcher}, settingsArea},
        {"under a screen locker still", {slides, settings, overlay, catcher, locker}, settingsArea},
        {"unmapped (closed or minimised)", {slides, unmapped(settings), overlay, catcher}, {}},
        {"two of its windows", {slides, settings, dialog, overlay}, QRegion(settingsArea) + dialogArea},
        {"one of two below the slides", {dialog, slides, settings, overlay}, settingsArea},
        {"no window manager: no other program's window", {settings, overlay, catcher}, settingsArea},
        {"no window manager, over a desktop's picture", {picture, settings, overlay}, settingsArea},
        {"its windows that the window manager leaves alone are never left free",
         {slides, unmanaged(kHalo, QRect(5, 5, 60, 60)), overlay, catcher},
         {}},
        {"nothing of its own", {desktop, slides, overlay, catcher}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The kept windows are passed so that the overlay and catcher themselves are never counted
        // as free.
        EXPECT_EQ(Stacking::ownAreaAboveFloor(c.stack, {kOverlay, kCatcher}), c.expected);
    }
    // A kept window that counts as managed (no window manager to tell) is never left free.
    EXPECT_EQ(
        Stacking::ownAreaAboveFloor({slides, managed(kOverlay, QRect(0, 0, 10, 10)), settings}, {kOverlay}),
        QRegion(settingsArea));
}

TEST(RootStackTest, FollowsTheRootsStructureEvents) {
    Stacking::RootStack stack(isOurs);
    stack.reset({{1, false, true, {}}, {kOverlay, true, true, {}}});
    // A freshly reset list is not stale; it turns stale only on an event it cannot place.
    ASSERT_FALSE(stack.isStale());
    const auto order = [&] {
        std::vector<std::uint32_t> ids;
        for (const Window &w : stack.windows())
            ids.push_back(w.id);
        return ids;
    };
    // Each event returns whether the stacking of mapped windows changed, as the expectations below
    // show; a created window is unmapped, so nothing changed.
    EXPECT_FALSE(stack.created(2, false)) << "a new window is unmapped";
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, kOverlay, 2}));
    EXPECT_TRUE(stack.mapped(2, false));
    // The sibling is the one already below it, so only the window's place on screen changed.
    EXPECT_FALSE(stack.configured(2, kOverlay, false)) << "moved only: the same window below it";
    EXPECT_TRUE(stack.configured(2, 0, false)) << "lowered to the bottom";
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{2, 1, kOverlay}));
    // Circulating with true puts the window on top.
    EXPECT_TRUE(stack.circulated(2, true));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, kOverlay, 2}));
    // A window manager restarting takes the window out of its frame (1) and frames it anew (3).
    EXPECT_FALSE(stack.reparented(5, true, false));
    EXPECT_EQ(order().back(), 5u);
    EXPECT_FALSE(stack.reparented(5, false, false));
    EXPECT_TRUE(stack.unmapped(1));
    // Window 1 was unmapped before, so destroying it changes nothing mapped.
    EXPECT_FALSE(stack.destroyed(1)) << "unmapped before";
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{kOverlay, 2}));
    EXPECT_FALSE(stack.isStale());
    EXPECT_TRUE(stack.configured(7, 2, false));
    // An event for an unknown window reports a change and marks the list stale.
    EXPECT_TRUE(stack.isStale()) << "a window never heard of: an event was missed";
}

// Where each child lies, border included, as the events and the read tell.
TEST(RootStackTest, FollowsWhereTheWindowsLie) {
    Stacking::RootStack stack(isOurs);
    stack.reset({{1, false, true, QRect(0, 0, 1280, 800)}, {kOverlay, true, true, QRect(0, 0, 1280, 768)}});
    EXPECT_EQ(stack.areaOf(1), QRect(0, 0, 1280, 800));
    // The created window's area is recorded with it and takes effect once mapped.
    stack.created(2, false, QRect(10, 20, 302, 202));
    stack.mapped(2, false);
    EXPECT_EQ(stack.areaOf(2), QRect(10, 20, 302, 202));
    // An area passed with a configure replaces the old one even when the stacking stays.
    EXPECT_FALSE(stack.configured(2, kOverlay, false, QRect(50, 60, 402, 302))) << "moved and resized only";
    EXPECT_EQ(stack.areaOf(2), QRect(50, 60, 402, 302));
    EXPECT_TRUE(stack.configured(2, 1, false)) << "restacked";
    EXPECT_EQ(stack.areaOf(2), QRect(50, 60, 402, 302)) << "no area given: it stays where it was";
    const std::vector<Window> windows = stack.windows();
    EXPECT_EQ(windows[1].id, 2u);
    EXPECT_EQ(windows[1].area, QRect(50, 60, 402, 302));
    stack.reparented(2, false, false);
    stack.reparented(2, true, false);
    // A window given back to the root is stored without an area, so its area is empty until an
    // event gives one; an unknown id is empty too.
    EXPECT_TRUE(stack.areaOf(2).isEmpty()) << "given back to the root: not known";
    EXPECT_TRUE(stack.areaOf(9).isEmpty());
}

TEST(RootStackTest, AWindowsKindIsAskedOnceEachTimeItMaps) {
    std::vector<std::uint32_t> ownFrames;
    // The predicate is asked again at each use, so growing ownFrames later turns window 1 into the
    // program's own.
    Stacking::RootStack stack([&](std::uint32_t id) {
        return isOurs(id) || std::find(ownFrames.begin(), ownFrames.end(), id) != ownFrames.end();
    });
    stack.reset(
        {{1, true, true, {}}, {2, true, true, {}}, {3, false, false, {}}, {kOverlay, true, true, {}}});
    // Only mapped, override-redirect windows of other programs are asked; 3 is unmapped and
    // kOverlay is the program's own.
    EXPECT_EQ(stack.unclassified(), (std::vector<std::uint32_t>{1, 2}))
        << "ours and unmapped ones are never asked";
    // Until asked, override-redirect windows count as unmanaged, so there is no floor and the
    // overlay goes to the bottom.
    EXPECT_EQ(restackFor(stack.windows(), {kOverlay}, Cause::ours), Restack{0})
        << "unknown: as override-redirect tells, two unmanaged windows it must stay below";
    stack.classify(1, Kind::managed); // a window manager's frame (i3 makes them override-redirect)
    stack.classify(2, Kind::unmanaged);
    EXPECT_TRUE(stack.unclassified().empty());
    // With 1 managed, the overlay goes right above it and stays below the locker 2.
    EXPECT_EQ(restackFor(stack.windows(), {kOverlay}, Cause::ours), Restack{1})
        << "the frame below, the locker above";
    stack.mapped(1, true);
    // Mapping a window again clears its kind, so it is asked again.
    EXPECT_EQ(stack.unclassified(), (std::vector<std::uint32_t>{1})) << "mapped anew: asked anew";
    // The window manager put the program's own settings window in the frame 1.
    ownFrames.push_back(1);
    EXPECT_TRUE(stack.unclassified().empty()) << "a frame of the program's own is never asked";
    stack.classify(1, Kind::managed);
    stack.reset({{kOverlay, true, true, {}}, {1, true, true, {}}, {2, true, true, {}}});
    // A reset keeps kinds already known for the windows it reads again.
    EXPECT_TRUE(stack.unclassified().empty()) << "read anew, what is known is kept";
    const std::vector<Window> windows = stack.windows();
    EXPECT_TRUE(windows[1].ours);
    EXPECT_EQ(windows[1].kind, Kind::managed);
    EXPECT_EQ(restackFor(windows, {kOverlay}, Cause::theirs), std::nullopt)
        << "the settings window's frame is no floor";
    stack.configured(1, 0, true);
    EXPECT_EQ(restackFor(stack.windows(), {kOverlay}, Cause::theirs), std::nullopt)
        << "the frame lowered below it: the overlay stays (the frame is cut out of it)";
    // Window 1 is moved back above the overlay before it stops counting as the program's own.
    stack.configured(1, kOverlay, true);
    ownFrames.clear();
    EXPECT_EQ(restackFor(stack.windows(), {kOverlay}, Cause::theirs), Restack{1})
        << "once the frame holds another program's window, the overlay goes above it";
}

TEST(RestackBudgetTest, ABurstThenAFewASecond) {
    // A burst of 3 restacks, then 2 a second: after the burst at 0, one restack is back at 1/2 s,
    // so nextAt gives 0.5, and at 0.6 only 0.2 of one has built up.
    Stacking::RestackBudget budget(3, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(budget.take(0));
    EXPECT_FALSE(budget.take(0.1));
    EXPECT_DOUBLE_EQ(budget.nextAt(0.1), 0.5);
    EXPECT_TRUE(budget.take(0.5));
    EXPECT_FALSE(budget.take(0.6));
    EXPECT_TRUE(budget.take(100));
    // At 100 the budget has refilled, but only up to the burst of 3.
    EXPECT_TRUE(budget.take(100)) << "refilled, up to the burst";
}

// A rival program that raises its managed window over everything each time it
// is covered, against the keeper that raises the overlay over it: over a
// minute, the keeper answers a few times a second at most, and between its
// answers it waits until its budget has one again, never looking at once.
TEST(RestackBudgetTest, ARivalThatKeepsItselfOnTopNeverMakesItSpin) {
    constexpr std::uint32_t kRival = 1;
    std::vector<Window> stack{managed(kRival), managed(kOverlay)};
    // Moves a window to the top, or right above the given window, as a restack with or without a
    // sibling does.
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
    int restacks = 0, looks = 0;
    // Each turn: the rival answers at once; the keeper looks, restacks if it
    // may, else looks again when it says.
    while (now < 60) {
        raise(kRival, std::nullopt);
        const Stacking::Step step = Stacking::nextStep(stack, {kOverlay}, Cause::theirs, budget, now);
        ++looks;
        // Each step either restacks now or says when to look again, never both or neither.
        ASSERT_NE(step.restack.has_value(), step.retryAt.has_value());
        if (step.retryAt) {
            ASSERT_GT(*step.retryAt, now) << "waits, never looks again at once";
            now = *step.retryAt;
            continue;
        }
        ++restacks;
        // Only the overlay is kept, so its placement is the sibling the step names.
        raise(kOverlay, step.restack->sibling);
        now += 0.001; // the rival's answer
    }
    // 8 for the burst, 2 a second for 60 seconds, and 1 at the edge.
    EXPECT_LE(restacks, 8 + 2 * 60 + 1);
    EXPECT_GE(restacks, 8 + 2 * 59) << "it keeps answering as its budget allows";
    // Each restack costs one look, plus at most one look that finds the budget spent and waits.
    EXPECT_LE(looks, 2 * restacks + 1);
}

// Two programs that each keep their own overlay (and its click catcher) on
// top the same way, on one display: they settle, and after either brings its
// windows to the front again and again, they settle again at once, with one
// restack of the one that came to the front.
TEST(RestackBudgetTest, TwoKeepersSettle) {
    constexpr std::uint32_t kSlides = 1, kTheirOverlay = 200, kTheirCatcher = 201;
    struct Keeper {
        std::vector<std::uint32_t> kept;
        std::function<bool(std::uint32_t)> ours;
        Stacking::RestackBudget budget{8, 2};
        int restacks = 0;
    };
    // The two programs' id ranges do not overlap, so each sees the other's windows as another
    // program's.
    Keeper first{{kOverlay, kCatcher}, [](std::uint32_t id) { return id >= 100 && id < 200; }};
    Keeper second{{kTheirOverlay, kTheirCatcher}, [](std::uint32_t id) { return id >= 200; }};
    // Both see each other's windows as another program's unmanaged ones.
    const auto view = [](const std::vector<std::uint32_t> &order, const Keeper &k) {
        std::vector<Window> windows;
        for (const std::uint32_t id : order)
            windows.push_back({id, id == kSlides ? Kind::managed : Kind::unmanaged, k.ours(id), true, {}});
        return windows;
    };
    const auto apply = [](std::vector<std::uint32_t> &order, const Stacking::Placement &p) {
        order.erase(std::find(order.begin(), order.end(), p.window));
        // Sibling 0 means the bottom of the stack.
        order.insert(p.sibling == 0 ? order.begin() : std::find(order.begin(), order.end(), p.sibling) + 1,
                     p.window);
    };
    // Each catcher starts above the other's overlay, so the keepers must first settle.
    std::vector<std::uint32_t> order{kSlides, kOverlay, kTheirOverlay, kCatcher, kTheirCatcher};
    double now = 0;
    // One keeper looks: for `cause`; the other hears of each change it makes.
    const auto look = [&](Keeper &k, Cause cause) {
        const Stacking::Step step = Stacking::nextStep(view(order, k), k.kept, cause, k.budget, now);
        // The budget of 8 and the half-second pauses below must never leave a keeper waiting here.
        EXPECT_FALSE(step.retryAt) << "the budget spent";
        if (!step.restack)
            return false;
        ++k.restacks;
        for (const Stacking::Placement &p : Stacking::placementsFor(*step.restack, k.kept))
            apply(order, p);
        return true;
    };
    const auto settle = [&] {
        // At most 20 rounds in which both keepers look; settled when neither moves.
        for (int round = 0; round < 20; ++round) {
            const bool firstMoved = look(first, Cause::theirs);
            const bool secondMoved = look(second, Cause::theirs);
            if (!firstMoved && !secondMoved)
                return true;
            now += 0.01;
        }
        return false;
    };
    ASSERT_TRUE(settle()) << "from the catchers above the other's overlay";
    for (int i = 0; i < 30; ++i) {
        Keeper &k = i % 2 ? second : first;
        Keeper &other = i % 2 ? first : second;
        const int restacks = k.restacks, otherRestacks = other.restacks;
        // Annotation came on again: its windows are mapped on top of everything.
        for (const std::uint32_t id : k.kept)
            apply(order, {id, order.back()});
        look(k, Cause::ours);
        ASSERT_TRUE(settle()) << "after bringing its windows to the front " << i;
        EXPECT_LE(k.restacks - restacks, 1) << "one restack, below the other's windows";
        EXPECT_EQ(other.restacks, otherRestacks) << "the other leaves its windows where they are";
        // In place for either: each catcher above its overlay, both above the slides.
        for (const Keeper *each : {&first, &second})
            EXPECT_EQ(restackFor(view(order, *each), each->kept, Cause::theirs), std::nullopt);
        // Half a second gives back one restack at 2 a second, which each round spends at most.
        now += 0.5;
    }
}
