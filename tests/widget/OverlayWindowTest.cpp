/*
 * Drives an OverlayWindow built over a fixture-owned settings store through annotation switches,
 * simulated mouse drawing and posted notifications. It then checks whether the window is mapped,
 * whether it still holds the keyboard, where its toolbar sits and how it follows screen changes.
 * Stored options are set before each window is constructed, as state left by an earlier run would
 * be. Steps that change state are followed by short QTest::qWait calls, so work queued for later
 * event-loop turns has run before anything is checked. Screen tests swap in test screens and empty
 * the list again at the end.
 */
#include "overlay/OverlayWindow.h"
#include "model/AppSettings.h"
#include "model/Notifications.h"
#include "platform/KeyboardFocus.h"
#include "platform/NotificationCenter.h"
#include "platform/Screens.h"
#include "platform/WindowChrome.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QMoveEvent>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// An overlay over a store of its own.
class OverlayWindowTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the file exists before database opens its path, and
    // database exists before settings is built on it. They are destroyed in reverse, so the file
    // outlives both.
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};

    // As the program switches annotation: the option, then the window.
    void annotate(OverlayWindow &window, bool on) {
        settings.isAnnotationEnabled.set(on);
        window.setAnnotationMode(on);
        QTest::qWait(5); // the drawing is rebuilt a turn later
    }

    // Presses at the path's start and moves along it; releases at its end unless told not to.
    // Cases press at places apart: two presses at one place a moment apart make a double click.
    void drawWith(OverlayWindow &window, DrawingTool tool, const std::vector<QPoint> &path,
                  bool release = true) {
        // The tool is chosen through the settings, and the wait lets the canvas take up the new
        // tool before the press arrives.
        settings.selectedTool.set(tool);
        QTest::qWait(5);
        // Events go to the main canvas, the widget that turns mouse input into strokes.
        QWidget *canvas = window.hostingView()->mainCanvas();
        QTest::mousePress(canvas, Qt::LeftButton, {}, path.front());
        // Starts at 1 because path[0] is where the press happened; a one-point path presses and,
        // if asked, releases in place.
        for (std::size_t i = 1; i < path.size(); ++i)
            QTest::mouseMove(canvas, path[i]);
        // Without a release the left button stays held, leaving a stroke in progress or a bare
        // press for the case to finish.
        if (release)
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, path.back());
    }
    // A short horizontal pen stroke from (100,100) to (120,100); the eraser case sweeps this same
    // row from 90 to 130.
    void drawAStroke(OverlayWindow &window) {
        drawWith(window, DrawingTool::pen, {{100, 100}, {110, 100}, {120, 100}});
    }
    static void post(const QString &name) { NotificationCenter::defaultCenter().post(name); }
    // Returns the hosting view's drawing state by reference, so cases can inspect its strokes and
    // its current stroke.
    static DrawingState &drawing(OverlayWindow &window) { return window.hostingView()->drawingState(); }
};

} // namespace

// A window that shows nothing keeps a compositor from handing a full-screen
// window the screen: mapped while annotating or while anything is drawn, and only then.
TEST_F(OverlayWindowTest, IsMappedExactlyWhileAnnotatingOrShowingADrawing) {
    using Steps = std::function<void(OverlayWindow &)>;
    // One scenario: a name for SCOPED_TRACE, the steps to run on a fresh window, and whether that
    // window should end both mapped and needed.
    struct Case {
        const char *name;
        Steps steps;
        bool mapped;
    };
    // The step lambdas capture the fixture by reference, so they act on the shared settings.
    const Steps on = [&](OverlayWindow &w) { annotate(w, true); };
    const Steps off = [&](OverlayWindow &w) { annotate(w, false); };
    const Steps stroke = [&](OverlayWindow &w) { drawAStroke(w); };
    // What is drawn (or being drawn) stays on screen as annotation goes: the window is not
    // unmapped meanwhile, to be mapped again a moment later.
    const Steps offKeepsShowing = [&](OverlayWindow &w) {
        // Unlike off, this checks visibility right after setAnnotationMode(false) and before any
        // wait. A window that unmaps and then maps again on a later turn fails here, even though
        // it ends mapped.
        settings.isAnnotationEnabled.set(false);
        w.setAnnotationMode(false);
        EXPECT_TRUE(w.isVisible()) << "unmapped as annotation went";
        QTest::qWait(5);
    };
    // The name is captured by value, so the step still holds it after this helper returns.
    const auto postStep = [](const QString &name) { return Steps([name](OverlayWindow &) { post(name); }); };
    // Runs the given steps in order on one window; the vector is copied into the lambda, so the
    // temporary lists in the case table survive.
    const auto then = [](std::vector<Steps> steps) {
        return Steps([steps](OverlayWindow &w) {
            for (const Steps &step : steps)
                step(w);
        });
    };
    // One click at (200,200) with the text tool opens the canvas text field, and text is typed
    // into it.
    const auto typing = [&](const char *text) {
        return Steps([&, text](OverlayWindow &w) {
            drawWith(w, DrawingTool::text, {{200, 200}});
            DrawingCanvasView *canvas = w.hostingView()->mainCanvas();
            // An ASSERT in a lambda only returns from that lambda; later steps of the case still
            // run, but the failure is recorded.
            ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->textField()->hasFocus(); }));
            QTest::keyClicks(canvas->textField(), text);
            // The keyboard must be lent to the overlay while text is edited; the check at the end
            // of the loop requires it to be returned once annotation is off.
            ASSERT_TRUE(KeyboardFocus::isLentTo(&w));
        });
    };
    // Each case runs on a new window that starts with annotation and auto-erase off; mapped is the
    // expected value of both isVisible and isNeeded.
    const Case cases[] = {
        {"never switched on", [](OverlayWindow &) {}, false},
        {"annotating, nothing drawn", on, true},
        {"switched off with nothing drawn", then({on, off}), false},
        {"a stroke left on screen", then({on, stroke, off}), true},
        {"cleared with annotation off", then({on, stroke, off, postStep(Notifications::clearAnnotations)}),
         false},
        {"cleared, then switched off", then({on, stroke, postStep(Notifications::clearAnnotations), off}),
         false},
        {"undone to empty with annotation off",
         then({on, stroke, off, postStep(Notifications::undoAnnotation)}), false},
        {"brought back by redo with annotation off",
         then({on, stroke, off, postStep(Notifications::undoAnnotation),
               postStep(Notifications::redoAnnotation)}),
         true},
        {"erased, then switched off",
         then({on, stroke,
               [&](OverlayWindow &w) {
                   // The path runs from 10 left of the stroke to 10 right of it, so it covers 100
                   // to 120 and removes the whole stroke.
                   drawWith(w, DrawingTool::eraser,
                            {{90, 100}, {100, 100}, {110, 100}, {120, 100}, {130, 100}});
                   // The erasure must be complete before switching off; otherwise the case would
                   // be testing a stroke that is still on screen.
                   ASSERT_TRUE(drawing(w).strokes().empty());
               },
               off}),
         false},
        {"every stroke faded with annotation off",
         then({on,
               [&](OverlayWindow &w) {
                   // Auto-erase is set before the stroke is drawn, so that stroke is timed.
                   settings.autoEraseTimer.set(AutoEraseTimer::twoSeconds);
                   w.hostingView()->setAutoEraseTimeScale(0.1); // gone 0.25 s after it is drawn
                   drawAStroke(w);
               },
               off,
               [](OverlayWindow &w) {
                   // Right after off the stroke has not faded yet, so the window must still be
                   // mapped. It may go only once the strokes list is empty.
                   EXPECT_TRUE(w.isVisible()) << "went before the stroke faded";
                   // qWaitFor keeps the event loop running, which lets the auto-erase timer fire.
                   ASSERT_TRUE(QTest::qWaitFor([&] { return drawing(w).strokes().empty(); }));
               }}),
         false},
        {"typed text kept as annotation goes off", then({on, typing("kept"), offKeepsShowing}), true},
        {"an empty text field as annotation goes off", then({on, typing(""), off}), false},
        {"a stroke in progress as annotation goes off",
         then({on,
               [&](OverlayWindow &w) {
                   // Press at (100,200) and move to (150,200) without releasing.
                   drawWith(w, DrawingTool::pen, {{100, 200}, {150, 200}}, false);
                   // currentStroke must be set, proving that a stroke is still open when
                   // annotation goes off.
                   ASSERT_TRUE(drawing(w).currentStroke());
               },
               offKeepsShowing,
               [](OverlayWindow &w) {
                   // The held stroke is finished after annotation is off and is kept, so this case
                   // expects the window to stay mapped.
                   QWidget *canvas = w.hostingView()->mainCanvas();
                   QTest::mouseMove(canvas, {200, 200});
                   QTest::mouseRelease(canvas, Qt::LeftButton, {}, {200, 200});
               }}),
         true},
        {"a press cut short as annotation goes off",
         then({on,
               [&](OverlayWindow &w) {
                   // A press with no movement and no release.
                   drawWith(w, DrawingTool::pen, {{300, 300}}, false);
               },
               off,
               [](OverlayWindow &w) {
                   // The release arrives after annotation is off; the case expects nothing to be
                   // left drawn, so the window ends unmapped.
                   QTest::mouseRelease(w.hostingView()->mainCanvas(), Qt::LeftButton, {}, {300, 300});
               }}),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's settings are shared across cases, so they are reset before each window is
        // built.
        settings.isAnnotationEnabled.set(false);
        settings.autoEraseTimer.set(AutoEraseTimer::off);
        OverlayWindow window(settings, QRectF(0, 0, 640, 480));
        // Starts explicitly in click-through mode, so every case begins from the same state.
        window.setAnnotationMode(false);
        c.steps(window);
        QTest::qWait(20); // what the steps left for later turns
        EXPECT_EQ(window.isVisible(), c.mapped);
        // isNeeded must agree with what is actually shown, so both are compared with the same
        // expectation.
        EXPECT_EQ(window.isNeeded(), c.mapped);
        EXPECT_FALSE(KeyboardFocus::isLentTo(&window)) << "the keyboard stays lent with annotation off";
    }
}

TEST_F(OverlayWindowTest, AnnotationModeSwitchesClickThroughAndKeepsTheDrawing) {
    OverlayWindow window(settings, QRectF(0, 0, 640, 480));
    window.show();
    EXPECT_FALSE(window.isAnnotationMode()) << "starts click-through";
    window.setAnnotationMode(true);
    // A repeated switch to the mode already set must leave it on.
    window.setAnnotationMode(true);
    EXPECT_TRUE(window.isAnnotationMode());
    // The stroke is added straight to the drawing state, with no mouse events; it must survive
    // switching off.
    window.hostingView()->drawingState().addStroke(
        DrawingStroke(Color::named(NamedColor::red), 3, DrawingTool::pen, {{1, 1}, {5, 5}}));
    window.setAnnotationMode(false);
    EXPECT_FALSE(window.isAnnotationMode());
    // Still visible, because a stroke remains on screen.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.hostingView()->drawingState().strokes().size(), 1u);
}

TEST_F(OverlayWindowTest, ClearPostsOneNotificationAndTheRootClearsOnce) {
    OverlayWindow window(settings, QRectF(0, 0, 640, 480));
    int posted = 0;
    auto token =
        NotificationCenter::defaultCenter().addObserver(Notifications::clearAnnotations, [&] { ++posted; });
    DrawingState &state = window.hostingView()->drawingState();
    window.clearAnnotations();
    EXPECT_EQ(posted, 1);
    // A clear of an empty drawing leaves exactly one undo entry; if the window cleared on its own
    // as well as through the notification, there would be two.
    EXPECT_EQ(state.undoStack().size(), 1u);
}

TEST_F(OverlayWindowTest, FollowsTheMainScreenAndTheRootViewFollowsTheWindow) {
    // The screen list starts as one 800x600 screen, and the window is built for that rect before
    // the screen is swapped for 1024x768.
    Screens::setTestScreens({QRectF(0, 0, 800, 600)});
    OverlayWindow window(settings, QRectF(0, 0, 800, 600));
    window.show();
    Screens::setTestScreens({QRectF(0, 0, 1024, 768)});
    // The window is told of the change explicitly, and the wait lets the resize reach the root
    // view and the canvas.
    window.screenConfigurationChanged();
    QTest::qWait(10);
    EXPECT_EQ(WindowChrome::frame(&window).size(), QSizeF(1024, 768));
    EXPECT_EQ(window.hostingView()->size(), QSize(1024, 768));
    EXPECT_EQ(window.hostingView()->mainCanvas()->size(), QSize(1024, 768));
    // Empties the test screens, so later tests do not inherit this list.
    Screens::setTestScreens({});
}

TEST_F(OverlayWindowTest, ComesUpAnnotatingWithTheToolbarNearTheTopRightCorner) {
    settings.isAnnotationEnabled.set(true); // as left on at the last run
    settings.toolbarPosition.set(ToolbarPosition::defaultPosition);
    OverlayWindow window(settings, QRectF(0, 0, 1200, 700));
    window.setAnnotationMode(true);
    window.show();
    QTest::qWait(10);
    const QWidget *toolbar = window.hostingView()->toolbar();
    ASSERT_NE(toolbar, nullptr);
    // A QRect's right() is left + width - 1, so a toolbar flush with a 1200-wide view has right()
    // equal to 1199.
    EXPECT_EQ(toolbar->geometry().right(), 1200 - 1) << "placed against the right edge, not the left";
    EXPECT_NEAR(QRectF(toolbar->geometry()).center().y(), 50, 1);
}

TEST_F(OverlayWindowTest, TheToolbarComesBackToItsPlaceWhenTheScreenGrowsAgain) {
    const QRectF large(0, 0, 1920, 1080), small(0, 0, 1280, 800);
    struct Case {
        const char *name;
        ToolbarPosition stored;
    } cases[] = {{"dragged there", {1685, 845}}, {"never dragged", ToolbarPosition::defaultPosition}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.isAnnotationEnabled.set(true);
        settings.toolbarPosition.set(c.stored);
        Screens::setTestScreens({large});
        OverlayWindow window(settings, large);
        window.setAnnotationMode(true);
        window.show();
        QTest::qWait(10);
        const QWidget *toolbar = window.hostingView()->toolbar();
        ASSERT_NE(toolbar, nullptr);
        // The place on the large screen that the toolbar must return to.
        const QRect atPlace = toolbar->geometry();

        Screens::setTestScreens({small});
        window.screenConfigurationChanged();
        QTest::qWait(10);
        ASSERT_EQ(window.hostingView()->size(), QSize(1280, 800));
        EXPECT_TRUE(window.hostingView()->rect().contains(toolbar->geometry()))
            << "pushed on the small screen";
        // The toolbar must actually move to fit; otherwise the return check below would prove
        // nothing.
        EXPECT_NE(toolbar->geometry(), atPlace);

        Screens::setTestScreens({large});
        window.screenConfigurationChanged();
        QTest::qWait(10);
        EXPECT_EQ(toolbar->geometry(), atPlace) << "not back at its place";
        // Pushing the toolbar on the small screen must not overwrite the stored position.
        EXPECT_EQ(settings.toolbarPosition(), c.stored);
    }
    Screens::setTestScreens({});
}
