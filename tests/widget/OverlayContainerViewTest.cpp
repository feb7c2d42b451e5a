/*
 * Exercises the overlay root view end to end through Qt's test driver. Each test builds settings
 * over a temporary file, shows a 500 by 400 overlay, changes options, sends real mouse and key
 * events to its canvases and toolbar, and checks the shared drawing state, the widget tree and
 * grabbed pixels. The fixture's settle step lets the event loop run briefly and then rebuilds the
 * view, so option changes are in effect before each check. Notifications go through the default
 * notification center, and toolbar tests compare the centre remembered in settings with where the
 * bar is shown after it is kept on the overlay.
 */
#include "overlay/OverlayContainerView.h"
#include "model/AppSettings.h"
#include "model/Notifications.h"
#include "platform/NotificationCenter.h"
#include "support/PaintRecorder.h"
#include "support/TestSupport.h"
#include "toolbar/ColorPickerView.h"
#include "toolbar/ColorSwatchView.h"
#include "toolbar/FloatingToolbarView.h"
#include "toolbar/SwatchGrid.h"
#include "toolbar/ToolbarButton.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Fixture giving every test a fresh settings file, settings object and shown overlay, plus helpers
// to rebuild, draw and post notifications.
class RootViewTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the file must be declared before defaults,
    // which reads its path, and defaults before settings, which is built from them.
    test::TempSettingsFile file;
    Defaults defaults{file.path()};
    AppSettings settings{defaults};
    // Created in SetUp rather than here so it is built after the settings it reads and is shown
    // before any test body runs.
    std::unique_ptr<OverlayContainerView> root;

    void SetUp() override {
        root = std::make_unique<OverlayContainerView>(settings);
        root->resize(500, 400);
        root->show();
        // A fatal assertion in SetUp stops the test, since later pixel grabs and focus checks need
        // a window that is really exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    // The single drawing store owned by the root view; both canvases' strokes, undo stack and
    // stroke in progress are read from here.
    DrawingState &state() { return root->drawingState(); }

    // The short wait lets queued events and timers run so setting changes are delivered; rebuild
    // then makes the view match the settings. Tests that must keep timers from firing call rebuild
    // alone.
    void settle() {
        QTest::qWait(5);
        root->rebuild();
    }

    // The path must not be empty, since its front and back are read unconditionally. A
    // single-point path presses and releases at the same spot, which is how the text tool is
    // started.
    void drawWith(DrawingTool tool, std::vector<QPoint> path) {
        settings.selectedTool.set(tool);
        settle();
        // When the whiteboard canvas exists it lies above the main one and takes the mouse, so
        // events go to it; otherwise they go to the main canvas.
        QWidget *target = root->whiteboardCanvas() ? root->whiteboardCanvas() : root->mainCanvas();
        QTest::mousePress(target, Qt::LeftButton, {}, path.front());
        for (std::size_t i = 1; i < path.size(); ++i)
            QTest::mouseMove(target, path[i]);
        QTest::mouseRelease(target, Qt::LeftButton, {}, path.back());
    }

    void post(const QString &name) { NotificationCenter::defaultCenter().post(name); }
};

} // namespace

// The four cases run in order on one view, so each also checks that the layers follow a change
// from the previous case.
TEST_F(RootViewTest, LayersFollowAnnotationAndWhiteboardOptions) {
    struct Case {
        bool annotating, whiteboard;
        // mainTakesMouse is true only in the annotating case without the whiteboard, where the
        // main canvas is the topmost drawing layer.
        bool backdrop, whiteboardCanvas, mainTakesMouse;
    } cases[] = {
        {false, false, false, false, false},
        {false, true, false, false, false}, // whiteboard left on while annotation is off
        {true, false, false, false, true},
        {true, true, true, true, false},
    };
    for (const Case &c : cases) {
        settings.isAnnotationEnabled.set(c.annotating);
        settings.isWhiteboardMode.set(c.whiteboard);
        settle();
        EXPECT_EQ(root->showsWhiteboardBackdrop(), c.backdrop);
        EXPECT_EQ(root->whiteboardCanvas() != nullptr, c.whiteboardCanvas);
        // The main canvas takes the mouse exactly when it is not marked transparent for mouse
        // events.
        EXPECT_EQ(!root->mainCanvas()->testAttribute(Qt::WA_TransparentForMouseEvents), c.mainTakesMouse);
    }
}

// Samples the centre of the 500 by 400 overlay, where nothing is drawn, so only the backdrop
// colours it: alpha near 0.9 and a full red channel.
TEST_F(RootViewTest, WhiteboardBackdropIsNinetyPercentWhite) {
    settings.isAnnotationEnabled.set(true);
    settings.isWhiteboardMode.set(true);
    settle();
    const QImage image = root->grab().toImage();
    const QColor c = image.pixelColor(250, 200);
    EXPECT_NEAR(c.alphaF(), 0.9, 0.01);
    EXPECT_EQ(c.red(), 255);
}

TEST_F(RootViewTest, DrawnStrokesAreAddedWithAnUndoSnapshot) {
    settings.isAnnotationEnabled.set(true);
    // The first stroke goes to the main canvas, since whiteboard mode is still off.
    drawWith(DrawingTool::pen, {{10, 10}, {50, 50}});
    ASSERT_EQ(state().strokes().size(), 1u);
    EXPECT_TRUE(state().canUndo());
    // In whiteboard mode the upper canvas draws into the same store.
    settings.isWhiteboardMode.set(true);
    // drawWith settles first, so the whiteboard canvas exists and receives this stroke; a count of
    // two shows it landed in the same store as the first.
    drawWith(DrawingTool::rectangle, {{100, 100}, {150, 150}});
    EXPECT_EQ(state().strokes().size(), 2u);
}

TEST_F(RootViewTest, EraserDragErasesWithoutAnUndoSnapshot) {
    settings.isAnnotationEnabled.set(true);
    // A horizontal stroke at y 100 across most of the overlay, which the vertical eraser drag
    // below crosses at x 100.
    drawWith(DrawingTool::pen, {{10, 100}, {200, 100}, {400, 100}});
    // Recorded before erasing so the check can show the eraser pushed no undo snapshot.
    const std::size_t snapshots = state().undoStack().size();
    drawWith(DrawingTool::eraser, {{100, 60}, {100, 95}, {100, 105}, {100, 140}});
    ASSERT_EQ(state().strokes().size(), 1u);
    // The erase leaves exactly one stroke, and its point list is checked to be shorter than four.
    EXPECT_LT(state().strokes()[0]->points.size(), 4u);
    EXPECT_EQ(state().undoStack().size(), snapshots);
}

TEST_F(RootViewTest, ErasingAcrossAStrokeLeavesAVisibleGapAndTheRemovalTakesEveryPiece) {
    // At this scale the two-second timer becomes 0.5 s, as noted, so the final wait is short.
    root->setAutoEraseTimeScale(0.25); // removal 0.5 s after completion
    settings.isAnnotationEnabled.set(true);
    settings.autoEraseTimer.set(AutoEraseTimer::twoSeconds);
    // A width of 6 makes the stroke cover the pixels sampled at y 100 on either side of the gap.
    settings.lineWidth.set(6);
    std::vector<QPoint> line;
    // Points every 10 from x 20 to 380, 37 in all, so the eraser at x 200 falls between points in
    // the middle of the line.
    for (int x = 20; x <= 380; x += 10)
        line.emplace_back(x, 100);
    drawWith(DrawingTool::pen, line);
    ASSERT_EQ(state().strokes().size(), 1u);
    const QUuid id = state().strokes()[0]->id;

    // No turn of the event loop from here to the checks, so the removal cannot come first.
    settings.selectedTool.set(DrawingTool::eraser);
    // rebuild without the wait in settle, so the pending removal timer cannot fire before the
    // erase and the checks.
    root->rebuild();
    QWidget *canvas = root->mainCanvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(200, 60));
    QTest::mouseMove(canvas, QPoint(200, 100));
    QTest::mouseMove(canvas, QPoint(200, 140));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(200, 140));
    // The eraser split the stroke into two pieces, and both keep the original id checked below.
    ASSERT_EQ(state().strokes().size(), 2u);
    EXPECT_EQ(state().strokes()[0]->id, id);
    EXPECT_EQ(state().strokes()[1]->id, id);

    const QImage image = root->grab().toImage();
    // A point far below the stroke gives the colour of an empty spot to compare against.
    const QRgb empty = image.pixel(200, 250);
    EXPECT_EQ(image.pixel(200, 100), empty) << "nothing bridges the gap";
    EXPECT_NE(image.pixel(100, 100), empty);
    EXPECT_NE(image.pixel(300, 100), empty);

    // Waits up to 10 s for the timed removal; an empty list shows it took both pieces that share
    // the id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().strokes().empty(); }, 10000));
}

TEST_F(RootViewTest, ClearUndoAndRedoNotificationsReachTheStore) {
    settings.isAnnotationEnabled.set(true);
    drawWith(DrawingTool::pen, {{10, 10}, {50, 50}});
    // Clearing empties the store and bumps the text editor reset id from 0 to 1.
    post(Notifications::clearAnnotations);
    EXPECT_TRUE(state().strokes().empty());
    EXPECT_EQ(root->textEditorResetID(), 1);
    post(Notifications::undoAnnotation);
    EXPECT_EQ(state().strokes().size(), 1u);
    post(Notifications::redoAnnotation);
    EXPECT_TRUE(state().strokes().empty());
    // Clearing an empty drawing still records a snapshot and abandons any text entry.
    const std::size_t snapshots = state().undoStack().size();
    post(Notifications::clearAnnotations);
    EXPECT_EQ(state().undoStack().size(), snapshots + 1);
    // The reset id reaches 2, one step per clear, even though nothing was drawn.
    EXPECT_EQ(root->textEditorResetID(), 2);
}

TEST_F(RootViewTest, ClearAbandonsATextEntryInProgress) {
    settings.isAnnotationEnabled.set(true);
    // One click with the text tool opens a text entry on the main canvas.
    drawWith(DrawingTool::text, {{100, 100}});
    ASSERT_TRUE(root->mainCanvas()->isEditingText());
    // Typed text is still uncommitted, so the clear must drop it: no stroke is left afterwards.
    QTest::keyClicks(root->mainCanvas()->textField(), "gone");
    post(Notifications::clearAnnotations);
    settle();
    EXPECT_FALSE(root->mainCanvas()->isEditingText());
    EXPECT_TRUE(state().strokes().empty());
}

// The overlay refuses the keyboard and the user's program holds it; text
// being typed ends with annotation (kept, as Escape keeps it), on the
// whiteboard too, and the keyboard goes back.
TEST_F(RootViewTest, SwitchingAnnotationOrTheWhiteboardOffEndsTheTextAndGivesTheKeyboardBack) {
    // The overlay window is marked to never take focus, so keyboard input depends on the text
    // field being given focus explicitly.
    root->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus);
    // A separate top-level window made active first, so the test can check that activation returns
    // to it after each text entry ends.
    QWidget slides;
    slides.resize(100, 100);
    slides.show();
    slides.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&slides));
    // Starts a text entry on whichever canvas is on top, waits for its field to take focus, then
    // types the given text.
    const auto type = [&](const QString &text) {
        drawWith(DrawingTool::text, {{100, 100}});
        DrawingCanvasView *canvas = root->whiteboardCanvas() ? root->whiteboardCanvas() : root->mainCanvas();
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->textField()->hasFocus(); }));
        QTest::keyClicks(canvas->textField(), text);
    };

    settings.isAnnotationEnabled.set(true);
    type("kept");
    // Switching annotation off ends the entry and keeps the typed text as a stroke, as Escape
    // would.
    settings.isAnnotationEnabled.set(false);
    settle();
    EXPECT_FALSE(root->mainCanvas()->isEditingText());
    ASSERT_EQ(state().strokes().size(), 1u);
    EXPECT_EQ(state().strokes()[0]->textContent, "kept");
    EXPECT_TRUE(QTest::qWaitForWindowActive(&slides));

    settings.isAnnotationEnabled.set(true);
    // Whiteboard mode needs annotation on, so both are set before typing on the whiteboard canvas.
    settings.isWhiteboardMode.set(true);
    settle();
    ASSERT_TRUE(root->whiteboardCanvas());
    type("on white");
    // Turning the whiteboard off removes its canvas and commits the second text as the next
    // stroke.
    settings.isWhiteboardMode.set(false);
    settle();
    EXPECT_FALSE(root->whiteboardCanvas());
    ASSERT_EQ(state().strokes().size(), 2u);
    EXPECT_EQ(state().strokes()[1]->textContent, "on white");
    EXPECT_TRUE(QTest::qWaitForWindowActive(&slides));
}

TEST_F(RootViewTest, MenusAndThePickerOpenedWhileTypingLeaveTheTextOpenForTheColourChosenThere) {
    settings.isAnnotationEnabled.set(true);
    // Starting from orange lets the last check tell whether the colour chosen later reached the
    // committed text.
    settings.selectedColor.set(Color::named(NamedColor::orange));
    // Unlike the test above, this one needs the overlay itself active so the text field can hold
    // focus while menus open.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    drawWith(DrawingTool::text, {{100, 300}});
    DrawingCanvasView *canvas = root->mainCanvas();
    ASSERT_TRUE(canvas->isEditingText());
    QLineEdit *field = canvas->textField();
    // Typing can continue only while the entry is open and its field has focus; this is waited for
    // after each menu closes.
    const auto typing = [&] { return canvas->isEditingText() && field->hasFocus(); };
    ASSERT_TRUE(QTest::qWaitFor(typing));
    QTest::keyClicks(field, "ab");
    FloatingToolbarView *toolbar = root->toolbar();
    ASSERT_TRUE(toolbar);
    // Clicks the centre of a toolbar button and returns whether its menu became visible, so
    // callers can assert on it.
    const auto open = [&](ToolbarButton *label, QMenu *menu) {
        QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        return QTest::qWaitFor([&] { return menu->isVisible(); });
    };

    // A swatch of the colour menu.
    ASSERT_TRUE(open(toolbar->colorButton(), toolbar->colorMenu()));
    EXPECT_TRUE(canvas->isEditingText()) << "opening the menu committed the text";
    ColorSwatchView *blue = nullptr;
    // Scans the grid named moreColors for the blue swatch; each cell is cast without a check, so
    // the grid must hold only swatch views.
    for (QWidget *cell : toolbar->colorMenu()->findChild<SwatchGrid *>("moreColors")->cells())
        if (static_cast<ColorSwatchView *>(cell)->color() == Color::named(NamedColor::blue))
            blue = static_cast<ColorSwatchView *>(cell);
    ASSERT_TRUE(blue);
    QTest::mouseClick(blue, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toolbar->colorMenu()->isVisible(); }));
    // After a swatch is picked and the menu closes, focus returns to the field so the next keys go
    // into the same text.
    ASSERT_TRUE(QTest::qWaitFor(typing)) << "the focus comes back to the text";
    // The text is now "ab" plus "c", which the commit check expects as "abc".
    QTest::keyClicks(field, "c");

    // The tool menu, left with Escape.
    ASSERT_TRUE(open(toolbar->toolButton(), toolbar->toolMenu()));
    EXPECT_TRUE(canvas->isEditingText());
    // Escape closes the tool menu without choosing anything, and the entry must stay open.
    QTest::keyClick(toolbar->toolMenu(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toolbar->toolMenu()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitFor(typing));

    // The colour picker, with the focus moved into one of its sliders.
    ASSERT_TRUE(open(toolbar->colorButton(), toolbar->colorMenu()));
    // The custom colour entry is looked up by object name and clicked at its geometry's centre,
    // which opens the picker.
    QAction *custom = toolbar->colorMenu()->findChild<QAction *>("customColor");
    ASSERT_TRUE(custom);
    QTest::mouseClick(toolbar->colorMenu(), Qt::LeftButton, {},
                      toolbar->colorMenu()->actionGeometry(custom).center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return toolbar->colorPicker() && toolbar->colorPicker()->isVisible(); }));
    ColorPickerView *picker = toolbar->colorPicker();
    EXPECT_TRUE(canvas->isEditingText());
    QSlider *brightness = picker->brightnessSlider();
    // Clicking a fifth of the way along the brightness slider changes the chosen colour while the
    // text is still open.
    QTest::mouseClick(brightness, Qt::LeftButton, {},
                      QPoint(brightness->width() / 5, brightness->height() / 2));
    // Focus is expected only when the slider's policy accepts click focus, since otherwise a click
    // does not move focus there.
    if (brightness->focusPolicy() & Qt::ClickFocus) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return brightness->hasFocus(); }));
    }
    EXPECT_TRUE(canvas->isEditingText());
    // The point is relative to the picker, so (-50, -50) lies outside it; that click closes the
    // picker.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(-50, -50)); // outside: closes the picker
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toolbar->isColorPickerShown(); }));
    // On failure the message reports whether editing is open and which widget and window hold
    // focus, to show where focus went.
    ASSERT_TRUE(QTest::qWaitFor(typing))
        << "editing " << canvas->isEditingText() << ", focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
        << ", active "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");

    // Return commits the entry as the single stroke checked below.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(state().strokes().size(), 1u);
    const DrawingStroke &text = *state().strokes()[0];
    EXPECT_EQ(text.textContent, "abc");
    // The text takes the selected colour at commit time, and the following check confirms it is no
    // longer the starting orange.
    EXPECT_EQ(text.swiftUIColor(), settings.selectedColor.get()) << "the colour at the commit";
    EXPECT_NE(text.swiftUIColor(), Color::named(NamedColor::orange));
}

TEST_F(RootViewTest, ToolColourAndWidthNotificationsCancelTheStrokeInProgress) {
    settings.isAnnotationEnabled.set(true);
    settings.selectedTool.set(DrawingTool::pen);
    settle();
    // For each notification a fresh stroke is started by press and move, then the notification is
    // posted mid-drag.
    for (const QString &name :
         {Notifications::toolChanged, Notifications::colorChanged, Notifications::lineWidthChanged}) {
        QTest::mousePress(root->mainCanvas(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(root->mainCanvas(), QPoint(30, 30));
        ASSERT_TRUE(state().currentStroke());
        post(name);
        EXPECT_FALSE(state().currentStroke()) << name.toStdString();
        // The release after the cancel adds nothing, so the store is still empty after all three
        // rounds.
        QTest::mouseRelease(root->mainCanvas(), Qt::LeftButton, {}, QPoint(30, 30));
    }
    EXPECT_TRUE(state().strokes().empty());
}

TEST_F(RootViewTest, ToolbarIsShownWithAnnotationAndDrivesTheDrawing) {
    // With annotation off there is no toolbar at all, not just a hidden one.
    EXPECT_FALSE(root->toolbar()) << "annotation is off";
    settings.isAnnotationEnabled.set(true);
    settle();
    // A QPointer becomes null when its widget is deleted, which the final check uses to see that
    // the toolbar was destroyed.
    QPointer<FloatingToolbarView> toolbar = root->toolbar();
    ASSERT_TRUE(toolbar);
    EXPECT_FALSE(toolbar->canUndo());

    // Drawn low on the overlay, away from the toolbar's default place near the top.
    drawWith(DrawingTool::pen, {{10, 300}, {50, 350}});
    settle();
    EXPECT_TRUE(toolbar->canUndo());
    QTest::mouseClick(toolbar->undoButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(state().strokes().empty());
    EXPECT_TRUE(toolbar->canRedo());
    QTest::mouseClick(toolbar->redoButton(), Qt::LeftButton);
    EXPECT_EQ(state().strokes().size(), 1u);
    QTest::mouseClick(toolbar->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(state().strokes().empty());
    // The clear button goes through the same path as the clear notification, bumping the reset id
    // to 1.
    EXPECT_EQ(root->textEditorResetID(), 1);

    // The toolbar's whiteboard button reaches the root view through the option.
    QTest::mouseClick(toolbar->whiteboardButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(root->showsWhiteboardBackdrop());
    EXPECT_TRUE(toolbar->isVisible());

    settings.showFloatingToolbar.set(false);
    settle();
    EXPECT_FALSE(toolbar);
}

TEST_F(RootViewTest, ToolbarIsPlacedAtItsRememberedCentreKeptWholeOnTheOverlay) {
    root->resize(1000, 700);
    settings.isAnnotationEnabled.set(true);
    settle();
    ASSERT_TRUE(root->toolbar());
    // Half sizes of the bar give the nearest centre that keeps it whole against each edge.
    const double halfWidth = root->toolbar()->width() / 2.0, halfHeight = root->toolbar()->height() / 2.0;
    struct Case {
        const char *name;
        ToolbarPosition stored;
        QPointF placed;
    } cases[] = {
        // The default place is 150 points left of the right edge, but the bar is wider than 300.
        {"never placed: the default place", {0, 0}, {1000 - halfWidth, 50}},
        {"remembered", {300.5, 80}, {300.5, 80}},
        {"on the left edge", {0, 80}, {halfWidth, 80}},
        {"from a larger screen", {1800, 1000}, {1000 - halfWidth, 700 - halfHeight}},
        {"above and left of the overlay", {-50, -50}, {halfWidth, halfHeight}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Annotation is switched off and on so the toolbar is created again and reads the stored
        // place.
        settings.isAnnotationEnabled.set(false);
        settings.toolbarPosition.set(c.stored);
        settle();
        settings.isAnnotationEnabled.set(true);
        settle();
        ASSERT_TRUE(root->toolbar());
        EXPECT_EQ(root->toolbarPosition(), c.placed);
        const QRect bar = root->toolbar()->geometry();
        // Widget geometry is in whole points, so its centre may differ from the exact place by up
        // to one.
        EXPECT_LE((QRectF(bar).center() - c.placed).manhattanLength(), 1.0);
        EXPECT_TRUE(root->rect().contains(bar));
        // Showing the bar at a kept-on place must not overwrite the stored centre.
        EXPECT_EQ(settings.toolbarPosition(), c.stored) << "a place is stored only at the end of a drag";
    }
}

TEST_F(RootViewTest, AResizeMovesTheToolbarOnlyWhileItWouldBeCutOff) {
    root->resize(1000, 700);
    settings.toolbarPosition.set({700, 400});
    settings.isAnnotationEnabled.set(true);
    settle();
    ASSERT_TRUE(root->toolbar());
    // At 950 by 650 a bar centred at (700, 400) still fits, so it stays.
    root->resize(950, 650);
    settle();
    EXPECT_EQ(root->toolbarPosition(), QPointF(700, 400));
    // A smaller overlay (the screen changed): the bar moves back on, by as little as it takes.
    root->resize(800, 420);
    settle();
    const QRect bar = root->toolbar()->geometry();
    EXPECT_TRUE(root->rect().contains(bar));
    EXPECT_EQ(bar.right(), 799);
    EXPECT_EQ(bar.bottom(), 419);
    EXPECT_EQ(settings.toolbarPosition(), (ToolbarPosition{700, 400}));
    // Narrower than the bar: its left end, with the tool menu, stays on the overlay.
    root->resize(300, 300);
    settle();
    EXPECT_EQ(root->toolbar()->x(), 0);
    EXPECT_EQ(root->toolbar()->geometry().bottom(), 299);
    // Room again: the bar is back at its place; being pushed on was for showing it only.
    root->resize(1000, 700);
    settle();
    EXPECT_EQ(root->toolbarPosition(), QPointF(700, 400));
    EXPECT_LE((QRectF(root->toolbar()->geometry()).center() - QPointF(700, 400)).manhattanLength(), 1.0);
    EXPECT_EQ(settings.toolbarPosition(), (ToolbarPosition{700, 400}));
}

TEST_F(RootViewTest, ADragOnASmallOverlayIsTheNewPlace) {
    root->resize(1000, 700);
    settings.toolbarPosition.set({900, 600});
    settings.isAnnotationEnabled.set(true);
    settle();
    // Shrinking shows the bar pushed on from its stored (900, 600) before the drag starts.
    root->resize(600, 400);
    settle();
    QWidget *grip = root->toolbar()->clearButton();
    QTest::mousePress(grip, Qt::LeftButton, {}, grip->rect().center());
    QTest::mouseMove(grip, grip->mapFrom(root.get(), QPoint(300, 200)));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFrom(root.get(), QPoint(300, 200)));
    // The drop point becomes the stored centre, replacing the old place.
    EXPECT_EQ(settings.toolbarPosition(), (ToolbarPosition{300, 200}));
    root->resize(1000, 700);
    settle();
    EXPECT_EQ(root->toolbarPosition(), QPointF(300, 200)) << "the old place came back after a drag";
}

TEST_F(RootViewTest, TheDefaultPlaceKeepsTheWholeToolbarOnTheOverlay) {
    settings.isAnnotationEnabled.set(true);
    settle();
    const QRect bar = root->toolbar()->geometry();
    // This assertion makes the test meaningful: with a width over 300, a centre 150 from the right
    // edge would cut the bar off.
    ASSERT_GT(bar.width(), 300) << "the bar is wider than twice its inset";
    EXPECT_LE(bar.right(), root->width());
    EXPECT_GE(bar.left(), 0);
    EXPECT_EQ(root->toolbarPosition().y(), 50);
    // The default place is only shown, never written to settings.
    EXPECT_EQ(settings.toolbarPosition(), ToolbarPosition{});
}

TEST_F(RootViewTest, DraggingTheToolbarMovesItAndStoresTheLastPlaceOnRelease) {
    root->resize(1000, 700);
    settings.isAnnotationEnabled.set(true);
    settle();
    FloatingToolbarView *toolbar = root->toolbar();
    ASSERT_TRUE(toolbar);
    const QPoint start = toolbar->geometry().center();
    // Dragging from the undo button also checks, at the end, that the press and release did not
    // trigger it.
    QWidget *grip = toolbar->undoButton(); // a drag may start on a button too
    const QPoint inGrip = grip->rect().center();
    const auto moveTo = [&](QPoint rootPoint) {
        QTest::mouseMove(grip, grip->mapFrom(root.get(), rootPoint));
    };

    // Less than ten points is no drag.
    QTest::mousePress(grip, Qt::LeftButton, {}, inGrip);
    // A move of (6, 6) stays under the drag threshold, so the bar must not move and nothing is
    // stored.
    moveTo(grip->mapTo(root.get(), inGrip) + QPoint(6, 6));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, inGrip);
    EXPECT_EQ(toolbar->geometry().center(), start);
    EXPECT_EQ(settings.toolbarPosition(), ToolbarPosition{});

    QTest::mousePress(grip, Qt::LeftButton, {}, inGrip);
    moveTo(QPoint(300, 150));
    // While dragging, the shown centre follows the pointer at once, here exactly (300, 150).
    EXPECT_EQ(root->toolbarPosition(), QPointF(300, 150));
    EXPECT_EQ(settings.toolbarPosition(), ToolbarPosition{}) << "nothing is stored during the drag";
    moveTo(QPoint(320, 160));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFrom(root.get(), QPoint(320, 160)));
    EXPECT_EQ(settings.toolbarPosition(), (ToolbarPosition{320, 160}));
    EXPECT_LE((QRectF(toolbar->geometry()).center() - QPointF(320, 160)).manhattanLength(), 1.0);
    EXPECT_EQ(state().strokes().size(), 0u);
    // No redo being available shows the undo button's click was not delivered after the drag.
    EXPECT_FALSE(state().canRedo()) << "the drag did not click undo";

    // Shown again later: at the stored place.
    settings.isAnnotationEnabled.set(false);
    settle();
    settings.isAnnotationEnabled.set(true);
    settle();
    EXPECT_EQ(root->toolbarPosition(), QPointF(320, 160));
}

TEST_F(RootViewTest, ADropAtACornerKeepsTheBarWholeAndStoresWhereItStands) {
    root->resize(1000, 700);
    settings.isAnnotationEnabled.set(true);
    settle();
    QPointer<FloatingToolbarView> toolbar = root->toolbar();
    ASSERT_TRUE(toolbar);
    // The four overlay corners plus two points outside it; each drop must keep the whole bar on
    // the overlay.
    const QPoint corners[] = {{0, 0}, {999, 0}, {0, 699}, {999, 699}, {-60, -40}, {1100, 800}};
    for (const QPoint corner : corners) {
        SCOPED_TRACE(testing::Message() << corner.x() << "," << corner.y());
        QWidget *grip = toolbar->clearButton();
        QTest::mousePress(grip, Qt::LeftButton, {}, grip->rect().center());
        // Moving to the overlay centre first makes each drag pass the threshold before heading to
        // the corner.
        QTest::mouseMove(grip, grip->mapFrom(root.get(), QPoint(500, 350)));
        QTest::mouseMove(grip, grip->mapFrom(root.get(), corner));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFrom(root.get(), corner));

        const QRect bar = toolbar->geometry();
        EXPECT_TRUE(root->rect().contains(bar)) << bar.x() << "," << bar.y();
        // Against the edges nearest to the corner.
        EXPECT_EQ(corner.x() < 500 ? bar.left() : bar.right(), corner.x() < 500 ? 0 : 999);
        EXPECT_EQ(corner.y() < 350 ? bar.top() : bar.bottom(), corner.y() < 350 ? 0 : 699);
        const ToolbarPosition stored = settings.toolbarPosition();
        // What is stored is the place where the bar actually stands, not the raw drop point.
        EXPECT_EQ(QPointF(stored.x, stored.y), root->toolbarPosition());
        EXPECT_LE((QRectF(bar).center() - QPointF(stored.x, stored.y)).manhattanLength(), 1.0);
        // The tool stays pen and the reset id stays 0, so neither menu nor clear button fired
        // during the drags.
        EXPECT_EQ(settings.selectedTool(), DrawingTool::pen) << "the drag clicked nothing";
        EXPECT_EQ(root->textEditorResetID(), 0) << "the drag did not clear";
    }
    // At the next start the bar comes back exactly there.
    const ToolbarPosition last = settings.toolbarPosition();
    settings.isAnnotationEnabled.set(false);
    settle();
    settings.isAnnotationEnabled.set(true);
    settle();
    EXPECT_EQ(root->toolbarPosition(), QPointF(last.x, last.y));
}

TEST_F(RootViewTest, StrokesAreRemovedAutomaticallyAfterTheChosenDelay) {
    // Scaling keeps the delays short: two seconds become 40 ms and the fade 10 ms, per the note.
    root->setAutoEraseTimeScale(0.02); // 2 s -> 40 ms, fade 10 ms
    settings.isAnnotationEnabled.set(true);
    settings.autoEraseTimer.set(AutoEraseTimer::twoSeconds);
    drawWith(DrawingTool::pen, {{10, 10}, {50, 50}});
    drawWith(DrawingTool::arrow, {{100, 100}, {150, 150}});
    // Switching the timer off after drawing does not cancel removals already scheduled for both
    // strokes.
    settings.autoEraseTimer.set(AutoEraseTimer::off); // removals already scheduled stay
    ASSERT_EQ(state().strokes().size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().strokes().empty(); }));
    // Each removal is its own undoable change: one undo brings back the later stroke only.
    state().undo();
    ASSERT_EQ(state().strokes().size(), 1u);
    EXPECT_EQ(state().strokes()[0]->tool, DrawingTool::arrow);
}

TEST_F(RootViewTest, RemovalOfAnUndoneStrokeKeepsTheRedoHistory) {
    root->setAutoEraseTimeScale(0.02);
    settings.isAnnotationEnabled.set(true);
    settings.autoEraseTimer.set(AutoEraseTimer::twoSeconds);
    drawWith(DrawingTool::pen, {{10, 10}, {50, 50}});
    settings.autoEraseTimer.set(AutoEraseTimer::off);
    // The stroke is undone before its removal fires, leaving a redo entry that the removal must
    // not discard.
    state().undo();
    ASSERT_TRUE(state().canRedo());
    // 150 ms is well past the scaled 40 ms delay plus fade.
    QTest::qWait(150); // the removal has come and gone
    EXPECT_TRUE(state().canRedo());
    state().redo();
    EXPECT_EQ(state().strokes().size(), 1u);
}

// The auto-erase timer is left at its setting's default, and 300 ms is many times the scaled
// delay, so any removal would have happened.
TEST_F(RootViewTest, NoAutomaticRemovalWhenOff) {
    root->setAutoEraseTimeScale(0.02);
    settings.isAnnotationEnabled.set(true);
    drawWith(DrawingTool::pen, {{10, 10}, {50, 50}});
    QTest::qWait(300);
    EXPECT_EQ(state().strokes().size(), 1u);
}

// In whiteboard mode the stroke in progress is painted by the canvas it is
// drawn on only; the canvas under the backdrop shows it once it is committed.
TEST_F(RootViewTest, OnlyTheCanvasDrawnOnPaintsTheStrokeInProgress) {
    settings.isAnnotationEnabled.set(true);
    settings.isWhiteboardMode.set(true);
    settings.showFloatingToolbar.set(false);
    settings.selectedTool.set(DrawingTool::pen);
    settle();
    DrawingCanvasView *board = root->whiteboardCanvas();
    ASSERT_TRUE(board);
    DrawingCanvasView *main = root->mainCanvas();
    // Waiting until neither canvas has a frame pending makes the baseline grab stable.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !main->framePacer().hasPending() && !board->framePacer().hasPending(); }));
    const QImage emptyMain = main->grab().toImage();

    QTest::mousePress(board, Qt::LeftButton, {}, QPoint(100, 100));
    for (int x = 110; x <= 300; x += 10)
        QTest::mouseMove(board, QPoint(x, 120));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board->framePacer().hasPending(); }));
    EXPECT_FALSE(main->framePacer().hasPending());
    EXPECT_NE(board->grab().toImage(), emptyMain) << "the canvas drawn on shows the stroke";
    // While the stroke is in progress the main canvas must look exactly as before.
    EXPECT_EQ(main->grab().toImage(), emptyMain) << "the canvas below does not";

    QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(300, 120));
    ASSERT_EQ(state().strokes().size(), 1u);
    EXPECT_NE(main->grab().toImage(), emptyMain) << "the committed stroke shows on both";
    // Once committed, both canvases show the same image of the stroke.
    EXPECT_EQ(main->grab().toImage(), board->grab().toImage());
}

// Finishing a stroke away from the toolbar leaves the toolbar (and its shadow) alone.
TEST_F(RootViewTest, FinishingAStrokeDoesNotRepaintTheToolbar) {
    settings.isAnnotationEnabled.set(true);
    settle();
    QPointer<FloatingToolbarView> toolbar = root->toolbar();
    ASSERT_TRUE(toolbar);
    // This first stroke enables undo, which changes the toolbar, so its repaint must finish before
    // paints are counted.
    drawWith(DrawingTool::pen, {{10, 300}, {50, 350}, {80, 330}}); // enables undo: the toolbar changes
    settle();
    QTest::qWait(60);
    // Counts paint events reaching the toolbar through an event filter, starting only after the
    // first stroke's repaints settle.
    test::PaintRecorder paints;
    toolbar->installEventFilter(&paints);
    drawWith(DrawingTool::pen, {{20, 360}, {60, 380}, {90, 370}});
    settle();
    ASSERT_EQ(state().strokes().size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->mainCanvas()->framePacer().hasPending(); }));
    QTest::qWait(60);
    // Zero paints means finishing a stroke away from the bar did not repaint it.
    EXPECT_EQ(paints.events, 0);
    toolbar->removeEventFilter(&paints);
}

// The whiteboard is a backdrop filled at paint time under the strokes, which
// both canvases show from one copy of their pixels: white where nothing is
// drawn, a half-transparent stroke twice over it, and the backdrop again
// where the eraser went; what the window shows after its own repaints is what
// repainting all of it shows.
TEST_F(RootViewTest, TheWhiteboardShowsItsBackdropAndStrokesFromOneCopyOfTheirPixels) {
    settings.isAnnotationEnabled.set(true);
    settings.isWhiteboardMode.set(true);
    settings.showFloatingToolbar.set(false);
    const QColor red(255, 0, 0, 128);
    settings.selectedColor.set(Color::fromQColor(red));
    settings.lineWidth.set(10);
    settle();
    DrawingCanvasView *board = root->whiteboardCanvas();
    DrawingCanvasView *main = root->mainCanvas();
    ASSERT_TRUE(board);
    // Equal addresses show both canvases share one committed layer.
    EXPECT_EQ(&board->committedLayer(), &main->committedLayer())
        << "the whiteboard keeps no pixels of its own";

    // Over an opaque window, as a compositor shows the overlay over the desktop.
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor(40, 60, 80));
    host.setPalette(palette);
    host.resize(root->size());
    root->setParent(&host);
    // A Qt parent deletes its children, so the overlay is detached before the host goes away,
    // leaving the fixture's unique_ptr to own it.
    const auto giveBack = qScopeGuard([&] { root->setParent(nullptr); }); // the fixture owns it
    // Reparenting hides a widget in Qt, so it is placed at the host's origin and shown again.
    root->move(0, 0);
    root->show();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Grabs what the screen shows of the host after frames settle and a short wait for the window
    // to update.
    const auto shown = [&] {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !main->framePacer().hasPending() && !board->framePacer().hasPending(); }));
        QTest::qWait(20);
        return host.screen()->grabWindow(host.winId()).toImage();
    };
    // Compares the window after its own incremental repaints with the window after a full repaint
    // of host and overlay; any differing pixel fails.
    const auto expectShowsAFullRepaint = [&](const char *what) {
        const QImage incremental = shown();
        host.update();
        root->update();
        EXPECT_TRUE(test::differingPixels(incremental, shown()).empty()) << what;
    };
    // What the backdrop and the stroke drawn once and twice over it come to.
    QImage expected(3, 1, QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor::fromRgbF(1, 1, 1, 0.9));
    {
        QPainter p(&expected);
        p.fillRect(QRect(1, 0, 2, 1), red);
        p.fillRect(QRect(2, 0, 1, 1), red);
    }
    // Allows 3 per channel for rounding between premultiplied and plain colour values.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
    };
    const QColor backdrop = expected.pixelColor(0, 0), twice = expected.pixelColor(2, 0);
    // Ensures once and twice give clearly different colours, so the stroke check can tell a double
    // paint from a single one.
    ASSERT_FALSE(near(expected.pixelColor(1, 0), twice));
    const auto expectColour = [&](QPoint at, const QColor &colour, const char *what) {
        const QColor c = root->grab().toImage().pixelColor(at);
        EXPECT_TRUE(near(c, colour)) << what << ": " << c.name(QColor::HexArgb).toStdString()
                                     << " instead of " << colour.name(QColor::HexArgb).toStdString();
    };

    std::vector<QPoint> line;
    // A horizontal stroke at y 200 from x 100 to 400 with points every 10.
    for (int x = 100; x <= 400; x += 10)
        line.emplace_back(x, 200);
    drawWith(DrawingTool::pen, line);
    ASSERT_EQ(state().strokes().size(), 1u);
    expectShowsAFullRepaint("after the stroke");
    expectColour({250, 300}, backdrop, "where nothing is drawn");
    expectColour({250, 200}, twice, "on the stroke");

    // A vertical eraser drag at x 250 crossing the stroke cuts it into two pieces.
    drawWith(DrawingTool::eraser, {{250, 150}, {250, 190}, {250, 210}, {250, 250}});
    ASSERT_EQ(state().strokes().size(), 2u) << "the stroke is cut in two";
    expectShowsAFullRepaint("after erasing");
    expectColour({250, 200}, backdrop, "where the eraser went");
    // Beside the cut the stroke remains, still at the twice-painted colour.
    expectColour({120, 200}, twice, "beside it");
}
