/*
 * Drives an AppDelegate built over fixture-owned settings, hotkey, cursor-halo and spotlight
 * managers through launch, its tray menu, the toggles, the settings window and shutdown, and
 * checks the resulting states and printed lines. Each fixture test builds the delegate through
 * launch(), which also captures what launching prints. Helpers list the ways annotation comes on,
 * wait for the overlay, and draw and probe a red stroke. Tests that fake screens and focus through
 * Screens clear them again with a local guard's destructor. Many effects land a turn later, so
 * checks wait with QTest::qWait or qWaitFor first.
 */
#include "app/AppDelegate.h"
#include "app/HotkeyManager.h"
#include "app/QuorrivelApp.h"
#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "model/Notifications.h"
#include "overlay/OverlayContainerView.h"
#include "overlay/OverlayWindow.h"
#include "platform/LoginItem.h"
#include "platform/NotificationCenter.h"
#include "platform/Screens.h"
#include "platform/WindowChrome.h"
#include "platform/hotkeys/InMemoryKeyGrabber.h"
#include "settings_ui/AnnotationSettingsView.h"
#include "settings_ui/SettingsView.h"
#include "settings_ui/SwitchButton.h"
#include "spotlight/SpotlightManager.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using hotkeys::KeyCombo;

namespace {

// Key code 1 with command and shift; the tests press it through the in-memory grabber as the
// annotation shortcut.
const KeyCombo kSuperShiftS{1, cmdKey | shiftKey};

// Members are constructed in declaration order, so the settings file, the Defaults store over its
// path, AppSettings over that store and the managers over AppSettings must stay in this order.
class AppDelegateTest : public ::testing::Test {
protected:
    // Without a bundle icon unless one is given, so the tray shows the state-dependent pencils.
    void launch(const QString &bundleIcon = {}) {
        // Services carries pointers to fixture members. delegate is declared after them, so it is
        // destroyed first and never outlives what it points to.
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Services{&settings, &hotkeys, &halo, &spotlight, bundleIcon});
        // Capturing starts before launching so that launch's own lines end up in launchOutput;
        // every CaptureStdout must be paired with GetCapturedStdout.
        testing::internal::CaptureStdout();
        delegate->applicationDidFinishLaunching();
        launchOutput = testing::internal::GetCapturedStdout();
    }

    // Runs a step and returns what it printed.
    template <typename F> std::string printed(F step) {
        // Only what the step prints synchronously is caught; lines printed in later event-loop
        // turns go to the real stdout.
        testing::internal::CaptureStdout();
        step();
        return testing::internal::GetCapturedStdout();
    }

    // Counts posts of name while step runs plus a 5 ms wait, so posts deferred to a later turn are
    // counted too. The observer token lives only for this call.
    int countPosts(const QString &name, const std::function<void()> &step) {
        int count = 0;
        Cancellable token = NotificationCenter::defaultCenter().addObserver(name, [&count] { ++count; });
        step();
        QTest::qWait(5);
        return count;
    }

    // Dereferences the process-wide in-memory grabber returned by hotkeys::inMemoryGrabber();
    // presses and grabs go through it.
    hotkeys::InMemoryKeyGrabber &grabber() { return *hotkeys::inMemoryGrabber(); }

    // Every way annotation comes on; the toggles of the whiteboard clear the drawing.
    struct AnnotationSource {
        // Label shown through SCOPED_TRACE when a loop over the sources fails.
        const char *name;
        std::function<void()> switchOn;
        // False only for the whiteboard toggle, which clears the drawing, so drawing checks are
        // skipped for it.
        bool keepsTheDrawing;
    };
    // Five sources, each switching annotation on from off. The stored option's entry sets the flag
    // directly, and per the loop comment below it takes effect a turn later.
    std::vector<AnnotationSource> annotationSources() {
        return {
            {"the annotation toggle", [this] { delegate->toggleAnnotation(); }, true},
            {"the annotation shortcut", [this] { grabber().press(kSuperShiftS); }, true},
            {"the whiteboard toggle", [this] { delegate->toggleWhiteboard(); }, false},
            {"the stored option", [this] { settings.isAnnotationEnabled.set(true); }, true},
            {"the settings window's whiteboard switch", [this] { clickTheSettingsWhiteboardSwitch(); }, true},
        };
    }

    // Opens the settings window only if none exists, selects the annotation tab and waits for
    // exposure so the mouse click lands. The switch must be off beforehand, which
    // switchAnnotationOff ensures. An ASSERT failing here returns from this helper only, not from
    // the calling test.
    void clickTheSettingsWhiteboardSwitch() {
        if (!delegate->settingsWindow())
            printed([&] { delegate->openSettings(); });
        auto *view = qobject_cast<SettingsView *>(delegate->settingsWindow()->centralWidget());
        ASSERT_NE(view, nullptr);
        view->tabButton(SettingsTab::annotation)->click();
        auto *tab = qobject_cast<AnnotationSettingsView *>(view->tabView());
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->settingsWindow()));
        ASSERT_FALSE(tab->whiteboardToggle()->isChecked());
        QTest::mouseClick(tab->whiteboardToggle(), Qt::LeftButton);
    }

    // Clears the whiteboard flag too, so the whiteboard toggle source switches the whiteboard on
    // rather than off. The 5 ms wait lets deferred reactions run before the next source starts.
    void switchAnnotationOff() {
        settings.isWhiteboardMode.set(false);
        settings.isAnnotationEnabled.set(false);
        QTest::qWait(5);
    }

    // Waits until the overlay takes the mouse over `frame`, and for whatever the
    // switch left for later turns.
    bool overlayAnnotatesOver(const QRect &frame) {
        // True only if annotation mode comes within qWaitFor's default timeout and, after another
        // 10 ms for deferred moves, the geometry equals frame exactly.
        const bool on = QTest::qWaitFor(
            [&] { return delegate->overlayWindow() && delegate->overlayWindow()->isAnnotationMode(); });
        QTest::qWait(10);
        return on && delegate->overlayWindow()->geometry() == frame;
    }

    // An 8-wide red pen stroke from (100,100) to (300,100) in overlay coordinates; showsTheStroke
    // samples its middle.
    static void drawAStroke(DrawingState &drawing) {
        drawing.addStroke(DrawingStroke(Color::named(NamedColor::red), 8, DrawingTool::pen,
                                        {{100, 100}, {200, 100}, {300, 100}}));
    }
    // Red, also over the whiteboard's white.
    static bool showsTheStroke(OverlayWindow &overlay) {
        // Grabs the rendered hosting view. Pure red (255,0,0) passes, while whiteboard white
        // (255,255,255) fails on green and a transparent pixel fails on red.
        const QColor shown = overlay.hostingView()->grab().toImage().pixelColor(200, 100);
        return shown.red() > 200 && shown.green() < 120;
    }

    // The temporary settings file keeps these tests from sharing a stored state.
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
    HotkeyManager hotkeys;
    CursorHighlightManager halo{settings};
    SpotlightManager spotlight{settings};
    std::unique_ptr<AppDelegate> delegate;
    std::string launchOutput;
};

} // namespace

// Expects nine entries with separators recorded as "-", none checkable. Only Preferences and Quit
// carry shortcuts.
TEST_F(AppDelegateTest, LaunchBuildsTheTrayMenuWithoutStateMarks) {
    launch();
    ASSERT_NE(delegate->statusItem(), nullptr);
    ASSERT_NE(delegate->statusMenu(), nullptr);
    EXPECT_EQ(delegate->statusItem()->contextMenu(), delegate->statusMenu());
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Quorrivel");
    EXPECT_EQ(delegate->statusItemImage(), "pencil.and.outline");

    const QStringList expected{"Toggle Annotation",
                               "Toggle Whiteboard",
                               "Toggle Cursor Halo",
                               "Toggle Spotlight",
                               "Toggle Zoom",
                               "-",
                               "Preferences...",
                               "-",
                               "Quit"};
    QStringList titles;
    for (QAction *action : delegate->statusMenu()->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_FALSE(action->isCheckable()) << qPrintable(action->text());
    }
    EXPECT_EQ(titles, expected);
    const auto actions = delegate->statusMenu()->actions();
    // Indices follow expected: 6 is Preferences... and 8 is Quit, 0 to 4 are the toggles.
    EXPECT_EQ(actions[6]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(actions[8]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(actions[i]->shortcut().isEmpty()) << qPrintable(actions[i]->text());

    // The offscreen platform has no tray: one line says so.
    EXPECT_EQ(launchOutput,
              "AppDelegate: no system tray available; the status icon appears when one starts\n");
}

// The image name is the resource's base name without extension, and an annotation toggle does not
// replace it with a pencil.
TEST_F(AppDelegateTest, ABundleIconIsShownWhateverTheAnnotationMode) {
    launch(QStringLiteral(":/QuorrivelIcon.svg"));
    EXPECT_EQ(delegate->statusItemImage(), "QuorrivelIcon");
    EXPECT_FALSE(delegate->statusItem()->icon().isNull());
    delegate->toggleAnnotation();
    QTest::qWait(5);
    EXPECT_EQ(delegate->statusItemImage(), "QuorrivelIcon");
}

// A resource path that does not resolve still yields a non-null icon, the pencil.
TEST_F(AppDelegateTest, AMissingBundleIconFallsBackToThePencil) {
    launch(QStringLiteral(":/no-such-icon.svg"));
    EXPECT_EQ(delegate->statusItemImage(), "pencil.and.outline");
    EXPECT_FALSE(delegate->statusItem()->icon().isNull());
}

// Each toggle starts off in a fresh settings file, so one trigger must leave its flag on.
TEST_F(AppDelegateTest, MenuItemsRunTheirToggles) {
    launch();
    const auto actions = delegate->statusMenu()->actions();
    actions[0]->trigger();
    EXPECT_TRUE(settings.isAnnotationEnabled.get());
    actions[1]->trigger();
    EXPECT_TRUE(settings.isWhiteboardMode.get());
    actions[2]->trigger();
    EXPECT_TRUE(halo.isEnabled.get());
    actions[3]->trigger();
    EXPECT_TRUE(spotlight.isSpotlightEnabled.get());
    actions[4]->trigger();
    EXPECT_TRUE(spotlight.isZoomEnabled.get());
    // rfind with position 0 only matches at the start: the output must begin with this line, and
    // other lines may follow.
    EXPECT_EQ(printed([&] { actions[6]->trigger(); }).rfind("AppDelegate: openSettings called\n", 0), 0u);
    EXPECT_NE(delegate->settingsWindow(), nullptr);
}

// The menu is hidden after each reason so the next check cannot be met by the previous showing.
TEST_F(AppDelegateTest, EveryClickOnTheIconOpensTheMenuAndNoneTogglesAnnotation) {
    launch();
    for (const auto reason :
         {QSystemTrayIcon::Trigger, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::DoubleClick}) {
        emit delegate->statusItem()->activated(reason);
        EXPECT_TRUE(delegate->statusMenu()->isVisible()) << reason;
        delegate->statusMenu()->hide();
    }
    EXPECT_FALSE(settings.isAnnotationEnabled.get());
}

// With an undo and a redo stored, the counter reads 3 after launch. Erasing redo raises it by one
// only after a later turn and leaves only the undo combo grabbed.
TEST_F(AppDelegateTest, StoredTableIsRegisteredOnceAndEveryChangeReRegistersOneTurnLater) {
    settings.hotkeys.set({{HotkeyAction::undo, HotkeyConfig{6, cmdKey, HotkeyAction::undo}},
                          {HotkeyAction::redo, HotkeyConfig{6, cmdKey | shiftKey, HotkeyAction::redo}}});
    launch();
    QTest::qWait(10);
    EXPECT_EQ(hotkeys.hotkeyIDCounter(), 3u) << "registered exactly once at launch";
    EXPECT_TRUE(grabber().isGrabbed({6, cmdKey}));
    EXPECT_NE(hotkeys.eventHandlerRef(), nullptr);

    settings.hotkeys.modify([](HotkeyMap &table) { table.erase(HotkeyAction::redo); });
    EXPECT_EQ(hotkeys.hotkeyIDCounter(), 3u) << "re-registering waits for a later turn";
    QTest::qWait(10);
    EXPECT_EQ(hotkeys.hotkeyIDCounter(), 4u);
    EXPECT_EQ(grabber().grabs(), (std::vector<KeyCombo>{{6, cmdKey}}));
}

// The overlay is built one turn after launch, and the filled pencil marks annotation on.
TEST_F(AppDelegateTest, StoredAnnotationModeBringsTheOverlayBackAfterLaunch) {
    settings.isAnnotationEnabled.set(true);
    launch();
    EXPECT_EQ(delegate->overlayWindow(), nullptr) << "the overlay comes one turn after launch";
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->overlayWindow() != nullptr; }));
    QTest::qWait(5);
    OverlayWindow *overlay = delegate->overlayWindow();
    EXPECT_TRUE(overlay->isAnnotationMode());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(delegate->statusItemImage(), "pencil.and.outline.fill");
}

// Line width 17 is set only on the fixture's store, so seeing it on the canvas shows the overlay
// reads the delegate's store, not the shared one.
TEST_F(AppDelegateTest, TheOverlayDrawsWithTheDelegatesStore) {
    AppSettings::shared().isAnnotationEnabled.set(false); // the process-wide store would hide the toolbar
    settings.isAnnotationEnabled.set(true);
    settings.lineWidth.set(17);
    launch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->overlayWindow() != nullptr; }));
    OverlayContainerView *view = delegate->overlayWindow()->hostingView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->toolbar() != nullptr; }));
    EXPECT_EQ(view->mainCanvas()->inputs().lineWidth, 17);
}

// Switching annotation on builds and shows the overlay synchronously. Switching it off keeps the
// same window but hidden, and every later source must reuse that window.
TEST_F(AppDelegateTest, WithoutStoredAnnotationNoOverlayExistsUntilSwitchedOn) {
    launch();
    QTest::qWait(20);
    EXPECT_EQ(delegate->overlayWindow(), nullptr);
    delegate->toggleAnnotation();
    ASSERT_NE(delegate->overlayWindow(), nullptr);
    EXPECT_TRUE(delegate->overlayWindow()->isAnnotationMode());
    EXPECT_TRUE(delegate->overlayWindow()->isVisible()) << "shown at once, before a press can come";
    EXPECT_EQ(delegate->statusItemImage(), "pencil.and.outline.fill");

    delegate->toggleAnnotation();
    QTest::qWait(5);
    OverlayWindow *overlay = delegate->overlayWindow();
    ASSERT_NE(overlay, nullptr) << "the overlay stays, click-through";
    EXPECT_FALSE(overlay->isAnnotationMode());
    EXPECT_FALSE(overlay->isVisible()) << "nothing drawn: no window lies over the screen";
    EXPECT_EQ(delegate->statusItemImage(), "pencil.and.outline");

    // Every way back shows the same window at once; the stored option's comes a turn later.
    for (const AnnotationSource &source : annotationSources()) {
        SCOPED_TRACE(source.name);
        source.switchOn();
        // qWaitFor rather than an immediate check, because the stored-option source acts a turn
        // later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isAnnotationMode(); }));
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(delegate->overlayWindow(), overlay);
        switchAnnotationOff();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay->isAnnotationMode(); }));
        QTest::qWait(5);
        EXPECT_FALSE(overlay->isVisible());
    }
}

TEST_F(AppDelegateTest, OverlayLeavesThePanelsFreeAndFollowsTheirChanges) {
    // The guard's destructor restores real screens even when an ASSERT leaves the test early.
    struct TestScreensGuard {
        ~TestScreensGuard() { Screens::setTestScreens({}); }
    } guard;
    const QRectF screen(0, 0, 1280, 800);
    // The available area is 32 px shorter than the 800 px screen, so the overlay should be
    // 1280x768 at the top.
    Screens::setTestScreens({screen}, 1.0, {QRectF(0, 0, 1280, 768)}); // a panel along the bottom
    launch();
    delegate->toggleAnnotation();
    ASSERT_NE(delegate->overlayWindow(), nullptr);
    EXPECT_EQ(delegate->overlayWindow()->geometry(), QRect(0, 0, 1280, 768));

    // The panel moves to the top edge and grows, as a desktop may change it at any time.
    Screens::setTestScreens({screen}, 1.0, {QRectF(0, 40, 1280, 760)});
    // The change is announced by posting the screen-parameters notification; the overlay follows
    // in a later turn, hence qWaitFor.
    NotificationCenter::defaultCenter().post(Screens::didChangeScreenParametersNotification);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return delegate->overlayWindow()->geometry() == QRect(0, 40, 1280, 760);
    })) << "overlay at "
        << delegate->overlayWindow()->geometry().y();

    // Switching the whiteboard on must keep the overlay within the available area at (0,40).
    delegate->toggleWhiteboard();
    QTest::qWait(5);
    EXPECT_TRUE(delegate->overlayWindow()->isAnnotationMode());
    EXPECT_EQ(delegate->overlayWindow()->geometry(), QRect(0, 40, 1280, 760))
        << "the whiteboard keeps clear of it too";
}

// Focused-window frame and pointer together decide the overlay's screen. A frame at x 1600 lies on
// the projector, which starts at x 1440.
TEST_F(AppDelegateTest, OverlayCoversTheScreenOfTheFocusedWindowAndMovesWithItAtScreenChanges) {
    struct TestScreensGuard {
        ~TestScreensGuard() { Screens::setTestScreens({}); }
    } guard;
    // A laptop (primary) and a projector right of it; the slides' window on the projector.
    Screens::setTestScreens({QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)});
    const QRect laptop(0, 0, 1440, 900), projector(1440, 0, 1920, 1080);
    // Arguments are the focused window's frame and the pointer position; an optional third names
    // the focused widget.
    Screens::setTestFocus(QRectF(1600, 100, 800, 600), QPointF(100, 100));
    launch();
    delegate->toggleAnnotation();
    OverlayWindow *overlay = delegate->overlayWindow();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->geometry(), projector);

    // Posts a screen change and waits for the overlay to reach expected.
    const auto screensChanged = [&](const QRect &expected) {
        NotificationCenter::defaultCenter().post(Screens::didChangeScreenParametersNotification);
        return QTest::qWaitFor([&] { return overlay->geometry() == expected; });
    };
    // The slides' window goes to the laptop; the next screen change takes the overlay there.
    Screens::setTestFocus(QRectF(100, 100, 800, 600), QPointF(2000, 500));
    EXPECT_TRUE(screensChanged(laptop)) << "overlay at " << overlay->geometry().x();
    // The overlay itself taking the focus is not where the slides are: the pointer decides.
    Screens::setTestFocus(QRectF(laptop), QPointF(2000, 500), overlay);
    EXPECT_TRUE(screensChanged(projector)) << "overlay at " << overlay->geometry().x();
}

// Per source: annotate over the laptop and draw, switch off, move the slides to the projector,
// switch on again. The same overlay must reach the projector with its strokes unchanged, since
// they are kept in overlay coordinates.
TEST_F(AppDelegateTest, SwitchingAnnotationOnTakesTheOverlayAndItsDrawingToTheSlidesScreen) {
    struct TestScreensGuard {
        ~TestScreensGuard() { Screens::setTestScreens({}); }
    } guard;
    // A laptop (primary) and a projector; no screen changes at all, only the slides moving.
    Screens::setTestScreens({QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)});
    const QRect laptop(0, 0, 1440, 900), projector(1440, 0, 1920, 1080);
    const QRectF slidesOnLaptop(100, 100, 800, 600), slidesOnProjector(1600, 100, 800, 600);
    const QPointF pointerOnLaptop(700, 450);
    launch();
    for (const auto &source : annotationSources()) {
        SCOPED_TRACE(source.name);
        switchAnnotationOff();
        Screens::setTestFocus(slidesOnLaptop, pointerOnLaptop);
        source.switchOn();
        ASSERT_TRUE(overlayAnnotatesOver(laptop));
        OverlayWindow *overlay = delegate->overlayWindow();
        // This reference stays valid across the move only because the same overlay is reused,
        // which the loop checks.
        DrawingState &drawing = overlay->hostingView()->drawingState();
        drawAStroke(drawing);
        const StrokeList strokes = drawing.strokes();

        switchAnnotationOff();
        Screens::setTestFocus(slidesOnProjector, pointerOnLaptop);
        source.switchOn();
        EXPECT_TRUE(overlayAnnotatesOver(projector)) << "overlay at " << overlay->geometry().x();
        EXPECT_EQ(delegate->overlayWindow(), overlay);
        if (source.keepsTheDrawing) {
            EXPECT_EQ(drawing.strokes(), strokes)
                << "the drawing stays as it was, in the overlay's own coordinates";
            EXPECT_TRUE(showsTheStroke(*overlay)) << "the stroke is not shown at its place";
        }
        // Clears the strokes so the next source starts from an empty drawing.
        drawing.clearAll();
    }
}

// Focus on the program's own settings window is not taken as a place for the slides, so the
// overlay stays on the projector where it last was.
TEST_F(AppDelegateTest, AnnotationSwitchedOnWhileTheProgramsOwnWindowHoldsTheFocusLeavesTheOverlayWhereItIs) {
    struct TestScreensGuard {
        ~TestScreensGuard() { Screens::setTestScreens({}); }
    } guard;
    // The slides on the projector; the settings window opens on the laptop.
    Screens::setTestScreens({QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)});
    const QRect projector(1440, 0, 1920, 1080);
    const QRectF slidesOnProjector(1600, 100, 800, 600);
    const QPointF pointerOnLaptop(700, 450);
    launch();
    // Opened once before the loop. clickTheSettingsWhiteboardSwitch then reuses this window
    // because one exists.
    printed([&] { delegate->openSettings(); });
    QMainWindow *settingsWindow = delegate->settingsWindow();
    ASSERT_NE(settingsWindow, nullptr);
    ASSERT_LT(settingsWindow->geometry().right(), 1440) << "the settings window opens on the laptop";
    for (const auto &source : annotationSources()) {
        SCOPED_TRACE(source.name);
        switchAnnotationOff();
        Screens::setTestFocus(slidesOnProjector, pointerOnLaptop);
        source.switchOn();
        ASSERT_TRUE(overlayAnnotatesOver(projector));
        OverlayWindow *overlay = delegate->overlayWindow();
        DrawingState &drawing = overlay->hostingView()->drawingState();
        drawAStroke(drawing);
        const StrokeList strokes = drawing.strokes();

        // The presenter turns to the settings window on the laptop, the pointer with them.
        switchAnnotationOff();
        // The settings window's frame, the pointer on the laptop and the settings window as
        // focused widget.
        Screens::setTestFocus(QRectF(settingsWindow->frameGeometry()), pointerOnLaptop, settingsWindow);
        source.switchOn();
        EXPECT_TRUE(overlayAnnotatesOver(projector)) << "overlay at " << overlay->geometry().x();
        EXPECT_EQ(delegate->overlayWindow(), overlay);
        if (source.keepsTheDrawing) {
            EXPECT_EQ(drawing.strokes(), strokes);
            EXPECT_TRUE(showsTheStroke(*overlay));
        }
        drawing.clearAll();
    }
}

// Settings window focused on the laptop, pointer at x 2000 on the projector: the pointer decides,
// even for the first overlay.
TEST_F(AppDelegateTest, TheSettingsWindowHoldingTheFocusIsNotWhereTheSlidesAre) {
    struct TestScreensGuard {
        ~TestScreensGuard() { Screens::setTestScreens({}); }
    } guard;
    Screens::setTestScreens({QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)});
    launch();
    // Called without printed(), so its lines go to the real stdout.
    delegate->openSettings();
    QMainWindow *settingsWindow = delegate->settingsWindow();
    ASSERT_NE(settingsWindow, nullptr);
    ASSERT_LT(settingsWindow->geometry().right(), 1440) << "the settings window opens on the laptop";
    // The settings window holds the focus on the laptop; the pointer is on the projector.
    Screens::setTestFocus(QRectF(settingsWindow->frameGeometry()), QPointF(2000, 500), settingsWindow);
    delegate->toggleAnnotation();
    ASSERT_NE(delegate->overlayWindow(), nullptr);
    EXPECT_EQ(delegate->overlayWindow()->geometry(), QRect(1440, 0, 1920, 1080));
}

// press returns noErr at once, while the flag flips only in a later turn, through a notification.
TEST_F(AppDelegateTest, HotKeyPressTogglesAnnotationThroughItsNotification) {
    launch();
    EXPECT_EQ(grabber().press(kSuperShiftS), hotkeys::noErr);
    EXPECT_FALSE(settings.isAnnotationEnabled.get()) << "acted on in a later turn, not inside the key event";
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isAnnotationEnabled.get(); }));
    ASSERT_NE(delegate->overlayWindow(), nullptr);
    EXPECT_TRUE(delegate->overlayWindow()->isAnnotationMode());

    grabber().press(kSuperShiftS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.isAnnotationEnabled.get(); }));
    QTest::qWait(5);
    EXPECT_FALSE(delegate->overlayWindow()->isAnnotationMode());
}

// Each whiteboard toggle posts clearAnnotations exactly once. Switching the whiteboard off leaves
// annotation on.
TEST_F(AppDelegateTest, WhiteboardForcesAnnotationOnAndClearsEachTime) {
    launch();
    const int firstClears =
        countPosts(Notifications::clearAnnotations, [&] { delegate->toggleWhiteboard(); });
    EXPECT_TRUE(settings.isWhiteboardMode.get());
    EXPECT_TRUE(settings.isAnnotationEnabled.get());
    ASSERT_NE(delegate->overlayWindow(), nullptr);
    EXPECT_TRUE(delegate->overlayWindow()->isAnnotationMode());
    EXPECT_EQ(firstClears, 1);

    const int secondClears =
        countPosts(Notifications::clearAnnotations, [&] { delegate->toggleWhiteboard(); });
    EXPECT_FALSE(settings.isWhiteboardMode.get());
    EXPECT_TRUE(settings.isAnnotationEnabled.get()) << "switching the whiteboard off leaves annotation alone";
    EXPECT_TRUE(delegate->overlayWindow()->isAnnotationMode());
    EXPECT_EQ(secondClears, 1);
}

// The managers start off although the stored flags are on. Each toggle negates its manager's state
// and stores the result, and each zoom toggle raises zoomGeneration by one (1, then 2).
TEST_F(AppDelegateTest, EveryAidsToggleNegatesItsManagerAndStoresThat) {
    settings.isCursorHaloEnabled.set(true);
    settings.isSpotlightEnabled.set(true);
    settings.isZoomEnabled.set(true);
    launch();
    EXPECT_FALSE(halo.isEnabled.get());
    EXPECT_FALSE(spotlight.isSpotlightEnabled.get());
    EXPECT_FALSE(spotlight.isZoomEnabled.get());

    // The halo starts off although the stored flag says on: the first toggle
    // switches it on (and stores that), the next one off.
    delegate->toggleCursorHalo();
    EXPECT_TRUE(halo.isEnabled.get()) << "the manager leads";
    EXPECT_TRUE(settings.isCursorHaloEnabled.get());
    delegate->toggleCursorHalo();
    EXPECT_FALSE(halo.isEnabled.get());
    EXPECT_FALSE(settings.isCursorHaloEnabled.get());
    settings.isCursorHaloEnabled.set(true); // stored on, halo off: the toggle still switches it on
    delegate->toggleCursorHalo();
    EXPECT_TRUE(halo.isEnabled.get());
    EXPECT_TRUE(settings.isCursorHaloEnabled.get());
    delegate->toggleCursorHalo();
    EXPECT_FALSE(halo.isEnabled.get());

    delegate->toggleSpotlight();
    EXPECT_TRUE(spotlight.isSpotlightEnabled.get()) << "the manager leads";
    EXPECT_TRUE(settings.isSpotlightEnabled.get());
    delegate->toggleSpotlight();
    EXPECT_FALSE(settings.isSpotlightEnabled.get());

    delegate->toggleZoom();
    EXPECT_TRUE(spotlight.isZoomEnabled.get());
    EXPECT_TRUE(settings.isZoomEnabled.get());
    EXPECT_EQ(spotlight.zoomGeneration(), 1);
    delegate->toggleZoom();
    EXPECT_FALSE(settings.isZoomEnabled.get());
    EXPECT_EQ(spotlight.zoomGeneration(), 2);
}

// A first open prints three lines and builds a window. A second prints two and keeps the same one.
// Closing prints one line and drops the delegate's pointer, and the next open builds anew.
TEST_F(AppDelegateTest, OpenSettingsKeepsOneWindowAndBuildsAFreshOneAfterClosing) {
    launch();
    EXPECT_EQ(printed([&] { delegate->openSettings(); }), "AppDelegate: openSettings called\n"
                                                          "AppDelegate: creating new settings window\n"
                                                          "AppDelegate: showing settings window\n");
    // QPointer turns null once the closed window is deleted, which the check after close waits
    // for.
    QPointer<QMainWindow> window = delegate->settingsWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Quorrivel Settings");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes pin the window's size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    auto *view = qobject_cast<SettingsView *>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), QSize(600, 500));
    EXPECT_EQ(view->selectedTab(), SettingsTab::general);
    const auto toolBars = window->findChildren<QToolBar *>();
    ASSERT_EQ(toolBars.size(), 1);
    // Reset must sit on the single tool bar of the window.
    EXPECT_TRUE(toolBars.front()->actions().contains(view->resetAction()));

    EXPECT_EQ(printed([&] { delegate->openSettings(); }),
              "AppDelegate: openSettings called\n"
              "AppDelegate: settings window exists, bringing to front\n");
    EXPECT_EQ(delegate->settingsWindow(), window.data());

    EXPECT_EQ(printed([&] { window->close(); }), "AppDelegate: settings window closed\n");
    EXPECT_EQ(delegate->settingsWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); })) << "a closed window is released";

    EXPECT_EQ(printed([&] { delegate->openSettings(); }), "AppDelegate: openSettings called\n"
                                                          "AppDelegate: creating new settings window\n"
                                                          "AppDelegate: showing settings window\n");
    EXPECT_NE(delegate->settingsWindow(), nullptr);
}

// The Preferences action is found by its text, then must restore and activate the same minimised
// window.
TEST_F(AppDelegateTest, PreferencesRestoresAMinimisedSettingsWindowAndActivatesIt) {
    launch();
    printed([&] { delegate->openSettings(); });
    QPointer<QMainWindow> window = delegate->settingsWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }));

    QAction *preferences = nullptr;
    for (QAction *action : delegate->statusMenu()->actions()) {
        if (action->text() == "Preferences...")
            preferences = action;
    }
    ASSERT_NE(preferences, nullptr);
    printed([&] { preferences->trigger(); });
    EXPECT_EQ(delegate->settingsWindow(), window.data()) << "the same window comes back";
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the window takes the keyboard";
}

// The callback runs once when the settings window is built, and the menu bar holds only what it
// adds.
TEST_F(AppDelegateTest, SettingsWindowCarriesTheCommandMenus) {
    launch();
    int built = 0;
    delegate->setCommandMenus([&built](QMenuBar &bar) {
        ++built;
        bar.addMenu(QStringLiteral("Annotation"));
    });
    printed([&] { delegate->openSettings(); });
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_EQ(built, 1);
    const auto menus = delegate->settingsWindow()->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.front()->text(), "Annotation");
}

// Right-clicks an empty stretch of each bar and triggers every entry of whatever menu opens. The
// tool bar with Reset must stay visible afterwards.
TEST_F(AppDelegateTest, NoContextMenuEntryHidesTheToolBarThatHoldsReset) {
    launch();
    delegate->setCommandMenus([](QMenuBar &bar) { bar.addMenu(QStringLiteral("Annotation")); });
    printed([&] { delegate->openSettings(); });
    QMainWindow *window = delegate->settingsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *toolBar = window->findChild<QToolBar *>();
    ASSERT_NE(toolBar, nullptr);

    // A right-click on an empty stretch of each bar; whatever menu opens, every
    // entry in it is chosen, and the tool bar with Reset must still be there.
    const QWidget *bars[] = {toolBar, window->menuBar()};
    for (const QWidget *bar : bars) {
        SCOPED_TRACE(bar->metaObject()->className());
        // 10 px from the bar's right edge at half its height, mapped into window coordinates
        // because the click goes to the window handle.
        const QPoint spot = bar->mapTo(window, QPoint(bar->width() - 10, bar->height() / 2));
        QStringList offered;
        const auto chooseEverything = [&] {
            // Returns at once when no popup is active, so the second call after the wait is
            // harmless.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                    offered << action->text();
                    action->trigger();
                }
            }
            menu->close();
        };
        // A menu may run its own event loop; the timer reaches it there too.
        QTimer::singleShot(200, window, chooseEverything);
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, spot);
        QTest::qWait(300);
        chooseEverything();
        EXPECT_TRUE(toolBar->isVisible()) << "hidden by: " << offered.join(", ").toStdString();
        EXPECT_TRUE(toolBar->isVisibleTo(window));
        // Shows the tool bar again so the menu bar's check does not inherit a hide from the tool
        // bar's.
        toolBar->show(); // the next bar starts from a shown tool bar
    }
}

// Windows made before launch at home must be parked at (-10000,-10000,1,1) unless titled exactly
// "Quorrivel Settings" or given a translucent or pure black background. A trailing space or grey
// (20,20,20) still gets them parked.
TEST_F(AppDelegateTest, StrayWindowsAreParkedOffScreenExceptTheProgramsOwn) {
    const QRectF parked(-10000, -10000, 1, 1);
    const QRectF home(100, 100, 300, 200);
    auto makeWindow = [&](auto configure) {
        auto window = std::make_unique<QWidget>();
        configure(*window);
        WindowChrome::setFrame(window.get(), home);
        return window;
    };
    const struct {
        const char *what;
        std::unique_ptr<QWidget> window;
        bool moves;
    } cases[] = {
        {"plain window", makeWindow([](QWidget &) {}), true},
        {"titled almost like the settings",
         makeWindow([](QWidget &w) { w.setWindowTitle("Quorrivel Settings "); }), true},
        {"the settings title", makeWindow([](QWidget &w) { w.setWindowTitle("Quorrivel Settings"); }), false},
        {"clear background", makeWindow([](QWidget &w) { w.setAttribute(Qt::WA_TranslucentBackground); }),
         false},
        {"black background", makeWindow([](QWidget &w) {
             QPalette p = w.palette();
             p.setColor(QPalette::Window, Qt::black);
             w.setPalette(p);
         }),
         false},
        {"dark grey background", makeWindow([](QWidget &w) {
             QPalette p = w.palette();
             p.setColor(QPalette::Window, QColor(20, 20, 20));
             w.setPalette(p);
         }),
         true},
    };
    launch();
    for (const auto &c : cases)
        EXPECT_EQ(WindowChrome::frame(c.window.get()), c.moves ? parked : home) << c.what;
}

// No writes before launch. After twice the write delay and at most 5000 ms more for pending
// changes, launch must have written at most twice.
TEST_F(AppDelegateTest, StartUpWritesTheSettingsFileAtMostTwice) {
    EXPECT_EQ(database.fileWrites(), 0) << "the store leaves the first write to launch";
    launch();
    QTest::qWait(2 * int(Defaults::kWriteDelay.count())); // whatever launch assigned, a turn later too
    ASSERT_TRUE(QTest::qWaitFor([&] { return !database.hasUnwrittenChanges(); }, 5000));
    EXPECT_LE(database.fileWrites(), 2);
}

// Records, at each grab, the write count and whether the file exists. All six grabs must come
// before the first write, and launch must write exactly once.
TEST_F(AppDelegateTest, StartUpGrabsTheShortcutsBeforeTheSettingsFileIsFirstWritten) {
    // What the settings file was when each shortcut was grabbed: the tests
    // take its appearance for "ready", and a press before the grab is lost.
    std::vector<std::pair<int, bool>> atEachGrab;
    const Cancellable watch = grabber().observeGrabs([&](const KeyCombo &) {
        atEachGrab.emplace_back(database.fileWrites(), QFile::exists(file.path()));
    });
    launch();
    ASSERT_EQ(atEachGrab.size(), 6u);
    for (const auto &[writes, exists] : atEachGrab) {
        EXPECT_EQ(writes, 0);
        EXPECT_FALSE(exists);
    }
    EXPECT_EQ(database.fileWrites(), 1);
    EXPECT_TRUE(QFile::exists(file.path())) << "written during launch, right after the grabs";
}

// Terminating must flush lineWidth=7.5 to the file at once, release all six grabs, the hotkey refs
// and the handler, and leave the halo's flag as it was.
TEST_F(AppDelegateTest, ShutDownReleasesEveryHotKeyAndTheHandler) {
    launch();
    EXPECT_EQ(grabber().grabs().size(), 6u);
    halo.isEnabled.set(true);
    settings.lineWidth.set(7.5);
    delegate->applicationWillTerminate();
    QFile stored(file.path());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().split('\n').contains("lineWidth=7.5")) << "written before the loop ends";
    EXPECT_TRUE(grabber().grabs().empty());
    EXPECT_TRUE(hotkeys.hotkeyRefs().empty());
    EXPECT_EQ(hotkeys.eventHandlerRef(), nullptr);
    EXPECT_TRUE(halo.isEnabled.get()) << "only the halo's monitors go; its state stays";
}

// Uses the process-wide AppSettings, whose state can persist between tests, so the toggle is
// checked against the value read before it.
TEST(QuorrivelAppTest, AnnotationCommandMenuTogglesAndClears) {
    QuorrivelApp app;
    QMenuBar bar;
    app.addCommandMenus(bar);
    ASSERT_EQ(bar.actions().size(), 1);
    QMenu *menu = bar.actions().front()->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Annotation");
    const auto items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Toggle Annotation Mode");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Clear All");
    EXPECT_TRUE(items[0]->shortcut().isEmpty());
    EXPECT_TRUE(items[2]->shortcut().isEmpty());

    int clears = 0;
    Cancellable token = NotificationCenter::defaultCenter().addObserver(Notifications::clearAnnotations,
                                                                        [&clears] { ++clears; });
    // Counted without waiting, so Clear All must post synchronously.
    items[2]->trigger();
    EXPECT_EQ(clears, 1);

    const bool before = AppSettings::shared().isAnnotationEnabled.get();
    items[0]->trigger();
    EXPECT_EQ(AppSettings::shared().isAnnotationEnabled.get(), !before);
    EXPECT_NE(app.appDelegate().overlayWindow(), nullptr);
}

// The entry is deleted first while the stored flag says on; launch must recreate it. Later flag
// changes add or remove it at once, with an Exec line quoting the current executable.
TEST_F(AppDelegateTest, LaunchAtLoginKeepsTheAutostartEntryInStep) {
    const QString entry = LoginItem::entryPath();
    QFile::remove(entry);
    settings.launchAtLogin.set(true); // stored at the last run; its entry has gone since
    launch();
    ASSERT_TRUE(QFile::exists(entry)) << "launch brings the entry back";

    settings.launchAtLogin.set(false);
    EXPECT_FALSE(QFile::exists(entry));
    settings.launchAtLogin.set(true);
    ASSERT_TRUE(QFile::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(
        ("\nExec=" + LoginItem::quotedExecArgument(LoginItem::currentExecutable()) + "\n").toUtf8()));

    // A reset must turn the flag off and remove the entry too.
    settings.resetToDefaults();
    EXPECT_FALSE(QFile::exists(entry)) << "a reset removes the entry";
    EXPECT_FALSE(settings.launchAtLogin.get());
}
