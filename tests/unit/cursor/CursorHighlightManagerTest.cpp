/*
 * Checks CursorHighlightManager, with SpotlightManager in one test, against settings stored in a
 * temporary file, and drives the halo through an in-memory pointer backend. The first tests check
 * that a new manager takes the stored look but not the stored on/off option, follows every later
 * assignment and announces objectWillChange for each. The rest switch the halo on and check the
 * number of global monitors, the halo window's frame, the coalescing of queued position and look
 * updates, and the click-animation windows' lifetimes. Many updates wait for a later event-loop
 * turn, so assertions follow QTest::qWait or qWaitFor.
 */
#include "cursor/ClickAnimationWindow.h"
#include "cursor/CursorHighlightManager.h"
#include "cursor/HaloWindow.h"
#include "model/AppSettings.h"
#include "spotlight/SpotlightManager.h"
#include "support/TestSupport.h"

#include "platform/EventMonitor.h"
#include "platform/WindowChrome.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <string>
#include <gtest/gtest.h>

namespace {

class CursorHighlightManagerTest : public ::testing::Test {
protected:
    // Members start in declaration order, and each of these needs the one before it: database
    // reads file.path(), and settings reads database.
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
};

} // namespace

TEST_F(CursorHighlightManagerTest, HaloManagerTakesTheStoredLookButStartsOff) {
    settings.haloShape.set(HaloShape::rhombus);
    settings.haloColor.set(Color::named(NamedColor::orange));
    settings.haloSize.set(64);
    settings.clickAnimationType.set(ClickAnimationType::ripple);
    settings.isCursorHaloEnabled.set(true);

    CursorHighlightManager halo(settings);
    // isCursorHaloEnabled is set to true above, yet the manager's own flag starts false.
    EXPECT_FALSE(halo.isEnabled.get()) << "the stored on/off option is not applied";
    EXPECT_EQ(halo.haloShape.get(), HaloShape::rhombus);
    EXPECT_EQ(halo.haloColor.get(), Color::named(NamedColor::orange));
    EXPECT_EQ(halo.haloSize.get(), 64);
    EXPECT_EQ(halo.clickAnimationType.get(), ClickAnimationType::ripple);
}

TEST_F(CursorHighlightManagerTest, HaloManagerFollowsEveryLaterAssignmentAtOnce) {
    CursorHighlightManager halo(settings);
    QSignalSpy willChange(&halo, &CursorHighlightManager::objectWillChange);
    // Three assignments to followed options give three willChange signals. An assignment to the
    // stored on/off option adds none, as checked below.
    settings.haloSize.set(40); // equal to the current value: still announced
    EXPECT_EQ(willChange.count(), 1);
    settings.haloShape.set(HaloShape::squircle);
    EXPECT_EQ(halo.haloShape.get(), HaloShape::squircle);
    settings.clickAnimationType.set(ClickAnimationType::none);
    EXPECT_EQ(halo.clickAnimationType.get(), ClickAnimationType::none);
    EXPECT_EQ(willChange.count(), 3);
    settings.isCursorHaloEnabled.set(true);
    EXPECT_FALSE(halo.isEnabled.get()) << "the manager does not follow the stored on/off option";
    EXPECT_EQ(willChange.count(), 3);
}

TEST_F(CursorHighlightManagerTest, HaloEnabledAnnouncesEveryAssignmentAndStopTrackingKeepsIt) {
    CursorHighlightManager halo(settings);
    QSignalSpy willChange(&halo, &CursorHighlightManager::objectWillChange);
    // Each subscriber call: the new value and what the property held at that moment.
    std::vector<std::pair<bool, bool>> heard;
    Cancellable token =
        halo.isEnabled.subscribeToChanges([&](bool on) { heard.emplace_back(on, halo.isEnabled.get()); });
    halo.isEnabled.set(true);
    halo.isEnabled.set(false);
    halo.isEnabled.set(false);
    EXPECT_EQ(heard, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, false}}));
    EXPECT_EQ(willChange.count(), 3);

    halo.isEnabled.set(true);
    halo.stopTracking();
    EXPECT_TRUE(halo.isEnabled.get());
}

// The inner managers subscribe to the same settings and are destroyed before the assignments
// below, which must reach only the two that survive.
TEST_F(CursorHighlightManagerTest, AManagerGoneBeforeTheStoreNoLongerListens) {
    CursorHighlightManager survivingHalo(settings);
    SpotlightManager survivingSpotlight(settings);
    {
        CursorHighlightManager halo(settings);
        SpotlightManager spotlight(settings);
    }
    // The departed managers' subscriptions ended with them (the sanitizer build
    // would stop on a write into a freed manager); the others still follow.
    settings.haloShape.set(HaloShape::squircle);
    settings.magnificationFactor.set(MagnificationFactor::x8);
    EXPECT_EQ(survivingHalo.haloShape.get(), HaloShape::squircle);
    EXPECT_EQ(survivingSpotlight.magnificationFactor.get(), MagnificationFactor::x8);
}

// ---- tracking, the halo window and click windows, driven by the in-memory pointer ----

namespace {

// Gives access to the in-memory backend through which the tests inject mouse moves and clicks.
EventMonitor::InMemoryBackend &pointer() {
    auto *backend = EventMonitor::inMemoryBackend();
    EXPECT_NE(backend, nullptr);
    return *backend;
}

QPointF centreOf(const QWidget *window) {
    return WindowChrome::frame(window).center();
}

// Runs the event loop until the pointer's paced events are all delivered.
void deliverPaced() {
    // Waits up to 10 s for the backend to finish delivering its paced events, failing if it is
    // still pacing by then.
    ASSERT_TRUE(QTest::qWaitFor([] { return !pointer().isPacing(); }, 10000));
}

} // namespace

TEST_F(CursorHighlightManagerTest, SwitchingOnTwiceInstallsOneMonitorAndOffRemovesItAndHidesTheHalo) {
    CursorHighlightManager halo(settings);
    EXPECT_EQ(halo.haloWindow(), nullptr) << "no halo window before the first start";
    halo.isEnabled.set(true);
    halo.isEnabled.set(true);
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 1u);
    EXPECT_EQ(EventMonitor::localMonitorCount(), 0u);
    ASSERT_NE(halo.haloWindow(), nullptr);
    EXPECT_FALSE(halo.haloWindow()->isVisible()) << "nothing shows until the pointer moves";

    pointer().moveMouse({300, 200});
    ASSERT_TRUE(QTest::qWaitFor([&] { return halo.haloWindow()->isVisible(); }));
    // With the default size of 40, the frame is centred on the pointer: 300 - 20 = 280 and 200 -
    // 20 = 180.
    EXPECT_EQ(WindowChrome::frame(halo.haloWindow()), QRectF(280, 180, 40, 40));

    halo.isEnabled.set(false);
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 0u);
    EXPECT_FALSE(halo.haloWindow()->isVisible());
    // Switching off an already off halo installs and removes nothing, and later moves leave the
    // window hidden.
    halo.isEnabled.set(false); // off when off: still nothing installed
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 0u);
    pointer().moveMouse({10, 10});
    QTest::qWait(20);
    EXPECT_FALSE(halo.haloWindow()->isVisible());
}

TEST_F(CursorHighlightManagerTest, StopTrackingAloneKeepsTheHaloOnAndALaterStartInstallsAgain) {
    CursorHighlightManager halo(settings);
    halo.isEnabled.set(true);
    halo.stopTracking();
    EXPECT_TRUE(halo.isEnabled.get());
    EXPECT_FALSE(halo.isTracking());
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 0u);
    halo.isEnabled.set(true);
    EXPECT_TRUE(halo.isTracking());
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 1u);
}

TEST_F(CursorHighlightManagerTest, AManagerDestroyedWhileOnLeavesNoMonitorBehind) {
    {
        CursorHighlightManager halo(settings);
        halo.isEnabled.set(true);
        // The move queues a position update that will run after the manager is gone. The wait
        // below lets it run.
        pointer().moveMouse({50, 50}); // a position update is queued for the departed manager
    }
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 0u);
    QTest::qWait(20); // the sanitizer build stops on a call into the freed manager
}

// Two events heard within one turn must be coalesced into a single move to the latest position.
// The filter below records every move the window makes to prove that (150, 120) was never visited.
TEST_F(CursorHighlightManagerTest, EventsHeardBeforeTheQueuedUpdateRunsMoveTheHaloOnceToTheLatestPlace) {
    CursorHighlightManager halo(settings);
    halo.isEnabled.set(true);
    pointer().moveMouse({100, 100});
    ASSERT_TRUE(QTest::qWaitFor([&] { return halo.haloWindow()->isVisible(); }));
    deliverPaced();

    // Where the halo window stood at each of its moves.
    struct MoveRecorder : QObject {
        std::vector<QPointF> centres;
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Move)
                centres.push_back(centreOf(static_cast<QWidget *>(watched)));
            // Returning false lets the move event through unchanged; the filter only observes.
            return false;
        }
    } moves;
    halo.haloWindow()->installEventFilter(&moves);
    using EventMonitor::EventType;
    halo.handleEvent({EventType::mouseMoved, {150, 120}, -1});
    halo.handleEvent({EventType::mouseMoved, {180, 140}, -1});
    EXPECT_EQ(centreOf(halo.haloWindow()), QPointF(100, 100)) << "the update waits for a later turn";
    ASSERT_TRUE(QTest::qWaitFor([&] { return centreOf(halo.haloWindow()) == QPointF(180, 140); }));
    QTest::qWait(20);
    EXPECT_EQ(std::count(moves.centres.begin(), moves.centres.end(), QPointF(150, 120)), 0)
        << "one queued update, which takes the latest place";
    EXPECT_EQ(centreOf(halo.haloWindow()), QPointF(180, 140));
    halo.haloWindow()->removeEventFilter(&moves);
}

// A new size reaches the frame at the next pointer event, not when the setting changes. At (200,
// 150) a 64 size gives 200 - 32 = 168 and 150 - 32 = 118.
TEST_F(CursorHighlightManagerTest, ANewSizeReachesTheFrameAtTheNextEventAndOffBeforeTheUpdateKeepsItHidden) {
    CursorHighlightManager halo(settings);
    halo.isEnabled.set(true);
    pointer().moveMouse({100, 100});
    ASSERT_TRUE(QTest::qWaitFor([&] { return halo.haloWindow()->isVisible(); }));
    settings.haloSize.set(64);
    QTest::qWait(10);
    EXPECT_EQ(WindowChrome::frame(halo.haloWindow()).size(), QSizeF(40, 40));
    pointer().moveMouse({200, 150});
    ASSERT_TRUE(QTest::qWaitFor([&] { return centreOf(halo.haloWindow()) == QPointF(200, 150); }));
    EXPECT_EQ(WindowChrome::frame(halo.haloWindow()), QRectF(168, 118, 64, 64));

    pointer().moveMouse({400, 300});
    // Switching off while a move is queued must drop that move, so the window stays hidden at its
    // last centre.
    halo.isEnabled.set(false); // before the queued update runs
    QTest::qWait(20);
    EXPECT_FALSE(halo.haloWindow()->isVisible());
    EXPECT_EQ(centreOf(halo.haloWindow()), QPointF(200, 150));
}

TEST_F(CursorHighlightManagerTest, LookIsRebuiltOnTheNextTurnWhileOnAndOnlyThen) {
    settings.haloShape.set(HaloShape::squircle);
    CursorHighlightManager halo(settings);
    halo.isEnabled.set(true);
    auto *content = dynamic_cast<HostingView<HaloView> *>(halo.haloWindow()->contentView());
    ASSERT_NE(content, nullptr);
    // The default look used here is a cyan colour and a size of 40.
    EXPECT_EQ(content->rootView(), (HaloView{HaloShape::squircle, Color::named(NamedColor::cyan), 40}))
        << "the first start shows the current look";

    // The colour comes through the settings store and the shape and size through updateSettings.
    // Both reach the view in one rebuild on the next turn.
    settings.haloColor.set(Color::named(NamedColor::orange));
    halo.updateSettings(HaloShape::rhombus, std::nullopt, 80.0, std::nullopt);
    EXPECT_EQ(content->rootView().shape, HaloShape::squircle) << "the rebuild waits for the next turn";
    QTest::qWait(10);
    EXPECT_EQ(content->rootView(), (HaloView{HaloShape::rhombus, Color::named(NamedColor::orange), 80}));

    halo.isEnabled.set(false);
    // While off, the properties change but the view keeps its old look until the next start.
    halo.updateSettings(HaloShape::ring, Color::named(NamedColor::red), 20.0, std::nullopt);
    QTest::qWait(10);
    EXPECT_EQ(content->rootView(), (HaloView{HaloShape::rhombus, Color::named(NamedColor::orange), 80}))
        << "with the halo off only the values change";
    EXPECT_EQ(halo.haloShape.get(), HaloShape::ring);

    // The next start shows what changed while off, at once.
    halo.isEnabled.set(true);
    EXPECT_EQ(content->rootView(), (HaloView{HaloShape::ring, Color::named(NamedColor::red), 20}));

    // A rebuild queued before switching off does nothing.
    halo.updateSettings(HaloShape::squircle, std::nullopt, std::nullopt, std::nullopt);
    halo.isEnabled.set(false);
    QTest::qWait(10);
    EXPECT_EQ(content->rootView().shape, HaloShape::ring);
}

TEST_F(CursorHighlightManagerTest, LeftAndRightPressesAnywhereOpenOneClickWindowEachOthersNone) {
    const struct {
        int button;
        ClickAnimationType type;
        bool animated;
    } cases[] = {
        {0, ClickAnimationType::pulse, true},  {1, ClickAnimationType::pulse, true},
        {0, ClickAnimationType::ripple, true}, {2, ClickAnimationType::pulse, false},
        {3, ClickAnimationType::ripple, false}, {0, ClickAnimationType::none, false},
        {1, ClickAnimationType::none, false},
    };
    CursorHighlightManager halo(settings);
    halo.isEnabled.set(true);
    // Each case waits, at the end of the loop, until its click window is gone, so the window count
    // in the next case covers only that case's click.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << ", " << rawValue(c.type).toStdString());
        halo.clickAnimationType.set(c.type);
        pointer().click({500, 120}, c.button);
        deliverPaced();
        const auto windows = halo.clickAnimationWindows();
        // Only buttons 0 and 1 with an animation type other than none open a window. Buttons 2 and
        // 3, and the type none, open nothing.
        ASSERT_EQ(windows.size(), c.animated ? 1u : 0u);
        if (c.animated) {
            ClickAnimationWindow *w = windows.front();
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(centreOf(w), QPointF(500, 120));
            EXPECT_EQ(w->view().size, 60);
            EXPECT_EQ(w->view().type, c.type);
            // Only button 1 counts as a right click.
            EXPECT_EQ(w->view().isRightClick, c.button == 1);
            EXPECT_EQ(w->view().color, Color::named(NamedColor::cyan));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return halo.clickAnimationWindows().empty(); }));
    }
}

TEST_F(CursorHighlightManagerTest, ClickWindowsLiveHalfASecondEachAndOffHidesThemAtOnce) {
    CursorHighlightManager halo(settings);
    halo.isEnabled.set(true);
    QElapsedTimer clock;
    clock.start();
    pointer().click({100, 100}, 0);
    pointer().click({140, 100}, 1);
    pointer().click({180, 100}, 0);
    // The three clicks arrive in one frame, giving three windows at once.
    deliverPaced(); // all three in one frame
    auto windows = halo.clickAnimationWindows();
    ASSERT_EQ(windows.size(), 3u);
    std::vector<QPointer<ClickAnimationWindow>> watched(windows.begin(), windows.end());

    QTest::qWait(100);
    // The check at 100 ms runs only if the machine was quick enough that no window could already
    // have reached its half-second limit.
    if (clock.elapsed() < 450) { // a busy machine may take longer; the lower bound holds regardless
        EXPECT_EQ(halo.clickAnimationWindows().size(), 3u);
    }
    // Switching off hides the windows at once, but their removal still waits for each one's own
    // timer.
    halo.isEnabled.set(false);
    for (const auto &w : watched) {
        ASSERT_FALSE(w.isNull());
        EXPECT_FALSE(w->isVisible()) << "switching off hides the click windows at once";
    }
    EXPECT_EQ(halo.clickAnimationWindows().size(), 3u) << "and still leaves their removal to its time";

    // Removed at the half-second mark: not before, and not long after (the
    // second's slack is for a busy machine).
    const int msLeft = 1500 - int(clock.elapsed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return halo.clickAnimationWindows().empty(); }, msLeft))
        << "still there after 1.5 s";
    // The windows may be removed at most 5 ms before the 500 ms mark.
    EXPECT_GE(clock.elapsed(), 500 - 5) << "removed at the half-second mark, not before";
    QTest::qWait(10);
    for (const auto &w : watched)
        EXPECT_TRUE(w.isNull()) << "a removed click window is closed and freed";

    // A click while the halo is off opens no window.
    pointer().click({100, 100}, 0);
    deliverPaced();
    EXPECT_TRUE(halo.clickAnimationWindows().empty()) << "no click windows while the halo is off";
}

TEST_F(CursorHighlightManagerTest, UpdateSettingsAssignsOnlyTheGivenValuesInOrder) {
    CursorHighlightManager halo(settings);
    std::vector<std::string> order;
    std::vector<Cancellable> tokens;
    tokens.push_back(halo.haloShape.subscribeToChanges([&](HaloShape) { order.push_back("shape"); }));
    tokens.push_back(halo.haloColor.subscribeToChanges([&](const Color &) { order.push_back("color"); }));
    tokens.push_back(halo.haloSize.subscribeToChanges([&](double) { order.push_back("size"); }));
    tokens.push_back(
        halo.clickAnimationType.subscribeToChanges([&](ClickAnimationType) { order.push_back("animation"); }));

    // Each argument left as nullopt is skipped; with all four empty, no subscriber runs.
    halo.updateSettings(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(order.empty()) << "nothing given, nothing assigned";

    // Given values are assigned in the order shape, colour, size, animation, and each one notifies
    // its subscribers even when it equals the current value.
    halo.updateSettings(HaloShape::ring, Color::named(NamedColor::cyan), 40.0, ClickAnimationType::pulse);
    EXPECT_EQ(order, (std::vector<std::string>{"shape", "color", "size", "animation"}))
        << "equal values are assigned too";

    order.clear();
    halo.updateSettings(std::nullopt, Color::named(NamedColor::red), 72.0, std::nullopt);
    EXPECT_EQ(order, (std::vector<std::string>{"color", "size"}));
    EXPECT_EQ(halo.haloColor.get(), Color::named(NamedColor::red));
    EXPECT_EQ(halo.haloSize.get(), 72);
    EXPECT_EQ(halo.haloShape.get(), HaloShape::ring);
    // updateSettings changes only the manager's properties; the store keeps its default of 40.
    EXPECT_EQ(settings.haloSize.get(), 40) << "the store is not written";
}
