#include "overlay/DrawingCanvasView.h"
#include "model/StringEnum.h"
#include "overlay/StrokeRenderer.h"
#include "platform/events/PointerCapture.h"
#include "support/PaintRecorder.h"
#include "support/TestSupport.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

std::string text(const QRect &r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The bounds of the pixels where two pictures differ; empty when they are alike.
QRect differingArea(const QImage &a, const QImage &b) {
    QRect area;
    for (const QPoint &p : test::differingPixels(a, b))
        area |= QRect(p, QSize(1, 1));
    return area;
}

class CanvasTest : public ::testing::Test {
protected:
    DrawingState state;
    std::vector<DrawingStroke> completed;
    std::vector<DrawingStroke> erasers;
    // The canvas is see-through; like in the overlay, something below it paints first.
    std::unique_ptr<QWidget> host;
    DrawingCanvasView *canvas = nullptr;

    static std::unique_ptr<QWidget> makeHost() {
        auto w = std::make_unique<QWidget>();
        w->setAutoFillBackground(true);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, QColor(40, 60, 80));
        w->setPalette(palette);
        w->resize(400, 300);
        return w;
    }

    // The canvas's window refuses the keyboard, as the overlay does, while
    // `slides` (the user's program) holds it.
    void giveTheKeyboardTo(QWidget &slides) {
        host->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus);
        slides.resize(100, 100);
        slides.show();
        slides.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&slides));
    }

    CanvasInputs inputs(DrawingTool tool, double lineWidth = 3) {
        CanvasInputs in;
        in.selectedTool = tool;
        in.selectedColor = Color::named(NamedColor::orange);
        in.lineWidth = lineWidth;
        in.onStrokeCompleted = [this](const DrawingStroke &s) { completed.push_back(s); };
        in.onEraserStroke = [this](const DrawingStroke &s) { erasers.push_back(s); };
        return in;
    }

    void SetUp() override {
        host = makeHost();
        canvas = new DrawingCanvasView(state, inputs(DrawingTool::pen), host.get());
        canvas->resize(host->size());
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    void useTool(DrawingTool tool, double lineWidth = 3) { canvas->setInputs(inputs(tool, lineWidth)); }

    // What the window shows now.
    QImage shown() const { return host->screen()->grabWindow(host->winId()).toImage(); }

    // A new size makes the canvas paint its whole drawing anew, and so does the old size again.
    void repaintWholeDrawing() {
        const int rebuilds = canvas->committedLayer().fullRebuilds();
        canvas->resize(host->size() - QSize(1, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->committedLayer().fullRebuilds() > rebuilds; }));
        canvas->resize(host->size());
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->committedLayer().fullRebuilds() > rebuilds + 1; }));
        QTest::qWait(20);
    }

    // The window shows what a full repaint of the whole drawing shows; `full`,
    // when given, receives that picture.
    void expectShowsAFullRepaint(QImage *full = nullptr) {
        const QImage incremental = shown();
        ASSERT_NO_FATAL_FAILURE(repaintWholeDrawing());
        const QImage whole = shown();
        ASSERT_EQ(incremental.size(), whole.size());
        const QRect differing = differingArea(incremental, whole);
        EXPECT_TRUE(differing.isEmpty()) << "differing pixels in " << text(differing);
        if (full)
            *full = whole;
    }

    // A press, moves through `path` and a release at its last point.
    void drag(const std::vector<QPoint> &path) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, path.front());
        for (std::size_t i = 1; i < path.size(); ++i)
            QTest::mouseMove(canvas, path[i]);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, path.back());
    }
};

std::vector<QPointF> pts(std::initializer_list<QPointF> list) {
    return list;
}

} // namespace

TEST_F(CanvasTest, PenDragHandsOnEveryLocationFromPressToRelease) {
    drag({{10, 10}, {20, 25}});
    ASSERT_EQ(completed.size(), 1u);
    // press, one change, and the end location (equal to the last change)
    EXPECT_EQ(completed[0].cgPoints(), pts({{10, 10}, {20, 25}, {20, 25}}));
    EXPECT_EQ(completed[0].tool, DrawingTool::pen);
    EXPECT_EQ(completed[0].lineWidth, 3);
    EXPECT_EQ(completed[0].swiftUIColor(), Color::named(NamedColor::orange));
    EXPECT_FALSE(state.currentStroke());
}

TEST_F(CanvasTest, DragBackThroughThePressPointKeepsThePointsDrawnSoFar) {
    drag({{50, 50}, {60, 60}, {50, 50}, {70, 50}});
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].cgPoints(), pts({{50, 50}, {60, 60}, {50, 50}, {70, 50}, {70, 50}}));
}

TEST_F(CanvasTest, ClickWithoutMovementDrawsNothingWithFreehandTools) {
    for (const DrawingTool tool : {DrawingTool::pen, DrawingTool::highlighter, DrawingTool::eraser}) {
        useTool(tool);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(30, 30));
        EXPECT_TRUE(completed.empty()) << rawValue(tool).toStdString();
        EXPECT_TRUE(erasers.empty()) << rawValue(tool).toStdString();
        EXPECT_FALSE(state.currentStroke());
    }
}

TEST_F(CanvasTest, EraserStrokesAreWideHalfWhiteAndGoOnlyToTheEraserCallback) {
    for (const auto &[lineWidth, eraserWidth] : {std::pair{3.0, 20.0}, std::pair{8.0, 32.0}}) {
        erasers.clear();
        useTool(DrawingTool::eraser, lineWidth);
        drag({{10, 10}, {40, 40}});
        ASSERT_EQ(erasers.size(), 1u);
        EXPECT_EQ(erasers[0].lineWidth, eraserWidth);
        EXPECT_EQ(erasers[0].swiftUIColor().toQColor(), QColor::fromRgbF(1, 1, 1, 0.5));
        EXPECT_TRUE(completed.empty());
    }
    CanvasInputs noEraser = inputs(DrawingTool::eraser);
    noEraser.onEraserStroke = nullptr;
    canvas->setInputs(noEraser);
    drag({{10, 10}, {40, 40}});
    EXPECT_TRUE(completed.empty());
    EXPECT_FALSE(state.currentStroke());
}

TEST_F(CanvasTest, ShapeDragsGiveNormalisedRectangles) {
    useTool(DrawingTool::arrow);
    drag({{100, 100}, {70, 130}, {40, 160}});
    ASSERT_EQ(completed.size(), 1u);
    const DrawingStroke &s = completed[0];
    EXPECT_TRUE(s.isShape);
    EXPECT_EQ(s.shapeType, ShapeType::arrow);
    EXPECT_EQ(s.cgPoints(), pts({{100, 100}}));
    EXPECT_EQ(s.cgShapeRect(), QRectF(40, 100, 60, 60));
    EXPECT_EQ(s.cgShapeStartPoint(), QPointF(100, 100));
    EXPECT_EQ(s.cgShapeEndPoint(), QPointF(40, 160));
}

TEST_F(CanvasTest, ShapeClickWithoutMovementIsAShapeOfZeroSize) {
    useTool(DrawingTool::rectangle);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].cgShapeRect(), QRectF(30, 40, 0, 0));
    EXPECT_EQ(completed[0].cgShapeStartPoint(), completed[0].cgShapeEndPoint());
}

TEST_F(CanvasTest, StrokeCancelledFromOutsideDuringADragIsNotHandedOn) {
    for (const DrawingTool tool : {DrawingTool::pen, DrawingTool::circle}) {
        useTool(tool);
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(canvas, QPoint(20, 20));
        state.cancelCurrentStroke();
        QTest::mouseMove(canvas, QPoint(30, 30));
        EXPECT_FALSE(state.currentStroke());
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(30, 30));
        EXPECT_TRUE(completed.empty()) << rawValue(tool).toStdString();
    }
}

TEST_F(CanvasTest, TextEntryCommitsOnReturnAndEscapeButNotWhenEmpty) {
    useTool(DrawingTool::text);
    struct Case {
        QString typed;
        Qt::Key key;
        bool commits;
    } cases[] = {{"", Qt::Key_Return, false},
                 {"", Qt::Key_Escape, false},
                 {"ab", Qt::Key_Escape, true},
                 {"Hi there", Qt::Key_Return, true},
                 {"  ", Qt::Key_Return, true}};
    for (const Case &c : cases) {
        completed.clear();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(150, 120));
        ASSERT_TRUE(canvas->isEditingText());
        QLineEdit *field = canvas->textField();
        ASSERT_TRUE(field && field->isVisible());
        EXPECT_GE(field->width(), 200);
        EXPECT_LT(field->geometry().left(), 150) << "the field opens to the right of the click";
        EXPECT_GT(field->geometry().left(), 150 - 20);
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, c.key);
        EXPECT_FALSE(canvas->isEditingText());
        EXPECT_FALSE(field->isVisible());
        ASSERT_EQ(completed.size(), c.commits ? 1u : 0u) << c.typed.toStdString();
        if (c.commits) {
            EXPECT_EQ(completed[0].textContent, c.typed);
            EXPECT_EQ(completed[0].fontSize, 24);
            EXPECT_EQ(completed[0].tool, DrawingTool::text);
            // The text's top-left corner: at the click, the line centred on it.
            ASSERT_EQ(completed[0].points.size(), 1u);
            const QPointF corner = completed[0].points[0].cgPoint();
            EXPECT_EQ(corner.x(), 150);
            EXPECT_NEAR(120 - corner.y(), QFontMetricsF(StrokeRenderer::textFont(24)).height() / 2, 1);
        }
    }
}

TEST_F(CanvasTest, TextTakesTheColourSelectedAtCommit) {
    useTool(DrawingTool::text);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::keyClicks(canvas->textField(), "x");
    CanvasInputs later = inputs(DrawingTool::text);
    later.selectedColor = Color::named(NamedColor::mint);
    canvas->setInputs(later);
    QTest::keyClick(canvas->textField(), Qt::Key_Return);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].swiftUIColor(), Color::named(NamedColor::mint));
}

TEST_F(CanvasTest, ResetIdChangeAbandonsTheTextAndTheSameValueDoesNothing) {
    useTool(DrawingTool::text);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::keyClicks(canvas->textField(), "lost");
    canvas->setInputs(inputs(DrawingTool::text)); // same id: nothing happens
    EXPECT_TRUE(canvas->isEditingText());
    CanvasInputs reset = inputs(DrawingTool::text);
    reset.textEditorResetID = 1;
    canvas->setInputs(reset);
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_TRUE(completed.empty());
}

TEST_F(CanvasTest, DragsDrawNothingWhileTheTextFieldIsOpen) {
    useTool(DrawingTool::text);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(50, 50));
    useTool(DrawingTool::pen);
    drag({{200, 200}, {250, 250}});
    EXPECT_TRUE(completed.empty());
    EXPECT_FALSE(state.currentStroke());
    EXPECT_FALSE(canvas->isEditingText()) << "the press beside the field ended the entry";
}

TEST_F(CanvasTest, AClickBesideTheFieldOrLeavingTheWindowCommitsTheText) {
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    useTool(DrawingTool::text);
    const auto type = [&](const QString &text) {
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(50, 50));
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->textField()->hasFocus(); }));
        QTest::keyClicks(canvas->textField(), text);
    };

    type("one");
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(300, 250));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].textContent, "one");
    EXPECT_FALSE(canvas->isEditingText()) << "the click only ends the entry";

    type("two");
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed.size() == 2; }));
    EXPECT_EQ(completed[1].textContent, "two");
    EXPECT_FALSE(canvas->isEditingText());
}

// The canvas's window refuses the keyboard, as the overlay does, and the
// user's program holds it: the field borrows it while text is typed, however
// the text ends.
TEST_F(CanvasTest, TheFieldHoldsTheKeyboardOnlyWhileTextIsTyped) {
    QWidget slides;
    ASSERT_NO_FATAL_FAILURE(giveTheKeyboardTo(slides));
    useTool(DrawingTool::text);
    int resetID = 0;
    struct Case {
        const char *end;
        std::function<void()> endText;
        bool commits;
    };
    const Case cases[] = {
        {"Return", [&] { QTest::keyClick(canvas->textField(), Qt::Key_Return); }, true},
        {"Escape", [&] { QTest::keyClick(canvas->textField(), Qt::Key_Escape); }, true},
        {"a click beside the field", [&] { QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(300, 250)); },
         true},
        {"a reset",
         [&] {
             CanvasInputs reset = inputs(DrawingTool::text);
             reset.textEditorResetID = ++resetID;
             canvas->setInputs(reset);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.end);
        completed.clear();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(50, 50));
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->textField()->hasFocus(); }))
            << "typing cannot start";
        EXPECT_TRUE(host->isActiveWindow());
        QTest::keyClicks(canvas->textField(), "ab");
        c.endText();
        EXPECT_FALSE(canvas->isEditingText());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&slides)) << "the keyboard did not go back";
        EXPECT_TRUE(host->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_EQ(completed.size(), c.commits ? 1u : 0u);
    }
}

TEST_F(CanvasTest, AFieldClosedWithItsCanvasGivesTheKeyboardBack) {
    QWidget slides;
    ASSERT_NO_FATAL_FAILURE(giveTheKeyboardTo(slides));
    useTool(DrawingTool::text);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->textField()->hasFocus(); }));
    delete canvas;
    EXPECT_TRUE(QTest::qWaitForWindowActive(&slides));
}

namespace {

// Bounds of the pixels in `area` within a small distance of `colour`: the
// cores of glyphs, whatever they are drawn over.
QRect inkBounds(const QImage &image, const QRect &area, const QColor &colour) {
    QRect bounds;
    const QRect within = area & image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

} // namespace

TEST_F(CanvasTest, CommittedTextIsDrawnWhereItStoodWhileTyped) {
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    useTool(DrawingTool::text);
    const QColor orange = Color::named(NamedColor::orange).toQColor();
    // The second entry runs past the right edge: the field grows rather than scrolling its text.
    for (const QPoint click : {QPoint(60, 80), QPoint(250, 200)}) {
        completed.clear();
        state.setStrokes({});
        QTest::mouseClick(canvas, Qt::LeftButton, {}, click);
        QLineEdit *field = canvas->textField();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        QTest::keyClicks(field, "Highly legible Text");
        // Only the columns before the caret count.
        const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QRect area(0, 0, field->mapTo(host.get(), caret.topLeft()).x() - 2, host->height());
        const QRect typed = inkBounds(host->grab().toImage(), area, orange);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(completed.size(), 1u);
        state.addStroke(completed[0]);
        const QRect drawn = inkBounds(host->grab().toImage(), area, orange);

        ASSERT_GT(typed.width(), 60) << click.x();
        EXPECT_NEAR(typed.left(), click.x(), 5) << "the text starts at the click";
        EXPECT_LT(typed.top(), click.y());
        EXPECT_GT(typed.bottom(), click.y());
        EXPECT_NEAR(drawn.left(), typed.left(), 1) << click.x();
        EXPECT_NEAR(drawn.top(), typed.top(), 1) << click.x();
        EXPECT_NEAR(drawn.right(), typed.right(), 1) << click.x();
        EXPECT_NEAR(drawn.bottom(), typed.bottom(), 1) << click.x();
    }
}

TEST_F(CanvasTest, HighlighterShowsWhatLiesBelowWhileDrawnAndOnceCommitted) {
    useTool(DrawingTool::highlighter, 16);
    const QColor below(40, 60, 80), orange = Color::named(NamedColor::orange).toQColor();
    const auto expectFortyPercent = [&](const char *when) {
        const QColor shown = host->grab().toImage().pixelColor(150, 100);
        EXPECT_NEAR(shown.red(), 0.4 * orange.red() + 0.6 * below.red(), 2) << when;
        EXPECT_NEAR(shown.green(), 0.4 * orange.green() + 0.6 * below.green(), 2) << when;
        EXPECT_NEAR(shown.blue(), 0.4 * orange.blue() + 0.6 * below.blue(), 2) << when;
    };
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(50, 100));
    for (int x = 60; x <= 250; x += 10)
        QTest::mouseMove(canvas, QPoint(x, 100));
    expectFortyPercent("while drawn");
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(250, 100));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].swiftUIColor(), Color::named(NamedColor::orange)) << "the stroke keeps its colour";
    state.addStroke(completed[0]);
    expectFortyPercent("committed");
}

// What the window shows after repainting piece by piece, frame by frame, while
// drawing must equal what one full repaint of the same drawing shows.
TEST_F(CanvasTest, RepaintingOnlyWhatChangedGivesTheSamePixelsAsAFullRepaint) {
    struct Case {
        DrawingTool tool;
        double width;
    };
    const Case cases[] = {{DrawingTool::pen, 1},  {DrawingTool::pen, 2},          {DrawingTool::pen, 6},
                          {DrawingTool::pen, 20}, {DrawingTool::highlighter, 12}, {DrawingTool::eraser, 4}};
    StrokeList committed;
    committed.push_back(std::make_shared<const DrawingStroke>(
        DrawingStroke(Color::named(NamedColor::yellow).withAlpha(0.6), 18, DrawingTool::highlighter,
                      {{20, 150}, {380, 150}})));
    committed.push_back(std::make_shared<const DrawingStroke>(
        DrawingStroke(Color::named(NamedColor::blue), 6, DrawingTool::pen, {{200, 20}, {210, 280}})));
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.tool).toStdString() + " width " + std::to_string(c.width));
        state.setStrokes(committed);
        useTool(c.tool, c.width);
        // A looping drag that crosses itself and the committed strokes, some
        // moves in quick succession and some a frame apart.
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(40, 40));
        for (int i = 1; i <= 60; ++i) {
            const double a = i * 0.19;
            QTest::mouseMove(canvas,
                             QPoint(200 + int(150 * std::sin(a * 1.4)), 150 + int(110 * std::cos(a))));
            if (i % 4 == 0)
                QTest::qWait(i % 8 == 0 ? 20 : 1);
        }
        ASSERT_TRUE(state.currentStroke());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
        QTest::qWait(20);
        QImage full;
        ASSERT_NO_FATAL_FAILURE(expectShowsAFullRepaint(&full));
        // The stroke in progress was there: without it the window looks different.
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(40, 40));
        ASSERT_FALSE(state.currentStroke());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
        QTest::qWait(20);
        EXPECT_NE(shown(), full) << "the stroke in progress shows";
        state.setStrokes({});
    }
}

// Pointer moves that come faster than the display's frames are painted
// together, one repaint per frame, and every one of them stays in the stroke.
TEST_F(CanvasTest, FastMovesArePaintedOncePerFrameAndAllKept) {
    test::PaintRecorder paints;
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(10, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
    QTest::qWait(40);
    canvas->installEventFilter(&paints);
    // 60 moves at once, as a busy moment delivers them.
    for (int i = 1; i <= 60; ++i)
        QTest::mouseMove(canvas, QPoint(10 + i * 5, 100 + (i % 7) * 9));
    EXPECT_EQ(paints.events, 0) << "nothing is painted before the frame";
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.events > 0 && !canvas->framePacer().hasPending(); }));
    QTest::qWait(3 * canvas->framePacer().frameIntervalMs());
    EXPECT_LE(paints.events, 2);
    // The end of the stroke was painted.
    EXPECT_EQ(shown().pixelColor(310, 100 + (60 % 7) * 9), Color::named(NamedColor::orange).toQColor());
    canvas->removeEventFilter(&paints);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(310, 100));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].points.size(), 62u);
}

TEST_F(CanvasTest, ADragEventRepaintsOnlyTheTailOfTheStroke) {
    test::PaintRecorder recorder;
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(10, 150));
    for (int x = 20; x <= 300; x += 10)
        QTest::mouseMove(canvas, QPoint(x, 150));
    // Everything drawn so far is on the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
    QTest::qWait(20);
    canvas->installEventFilter(&recorder);
    QTest::mouseMove(canvas, QPoint(310, 150));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.rects.empty(); }));
    for (const QRect &r : recorder.rects) {
        EXPECT_GT(r.left(), 200) << "the start of the stroke is not repainted";
        EXPECT_LT(r.width() * r.height(), 60 * 60);
    }
    canvas->removeEventFilter(&recorder);
    // Qt's idea of the held buttons outlives the window: later tests start with none held.
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(310, 150));
}

// A finished stroke goes into the image of the committed strokes. What the
// screen showed of it while it was drawn stays: only where the finished stroke
// differs (a freehand release here comes a little beyond the last move) is repainted,
// and the pixels are those of a full repaint, over semi-transparent strokes too.
// Highlighters add to what lies below, and pens go below committed highlighters:
// then the stroke is repainted where it lies.
TEST_F(CanvasTest, FinishingAStrokeRepaintsWhereItDiffersFromWhatWasShownAndGivesAFullRepaintsPixels) {
    struct Case {
        DrawingTool tool;
        double width;
        bool highlighterBelow;
        bool repaintsOnlyItsEnd;
        QPoint releaseBeyondLastMove = {12, -9};
    };
    const Case cases[] = {
        {DrawingTool::pen, 1, false, true},         {DrawingTool::pen, 5, false, true},
        {DrawingTool::pen, 20, false, true},        {DrawingTool::line, 4, false, true, {0, 0}},
        {DrawingTool::pen, 5, true, false},         {DrawingTool::highlighter, 12, false, false},
        {DrawingTool::highlighter, 12, true, false}};
    const StrokePtr highlighter = std::make_shared<const DrawingStroke>(
        DrawingStroke(Color::named(NamedColor::yellow).withAlpha(0.6), 18, DrawingTool::highlighter,
                      {{20, 150}, {380, 150}}));
    const StrokeList pens = {
        std::make_shared<const DrawingStroke>(DrawingStroke(Color::named(NamedColor::blue).withAlpha(0.5), 9,
                                                            DrawingTool::pen, {{200, 20}, {215, 280}})),
        std::make_shared<const DrawingStroke>(
            DrawingStroke(Color::named(NamedColor::green), 6, DrawingTool::pen, {{10, 250}, {390, 260}}))};
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.tool).toStdString() + " width " + std::to_string(c.width) +
                     (c.highlighterBelow ? " over a highlighter" : ""));
        StrokeList committed;
        if (c.highlighterBelow)
            committed.push_back(highlighter);
        for (const StrokePtr &pen : pens)
            committed.push_back(pen);
        state.setStrokes(committed);
        canvas->setInputs([&] {
            auto in = inputs(c.tool, c.width);
            in.selectedColor = Color::named(NamedColor::red).withAlpha(0.7);
            in.onStrokeCompleted = [this](const DrawingStroke &s) { state.addStroke(s); };
            return in;
        }());
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(60, 60));
        QPoint last;
        for (int i = 1; i <= 40; ++i) {
            last = QPoint(60 + i * 7, 60 + int(80 * std::sin(i / 5.0)) + i * 3);
            QTest::mouseMove(canvas, last);
            if (i % 5 == 0)
                QTest::qWait(i % 10 == 0 ? 20 : 1);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
        QTest::qWait(40);
        const int rebuilds = canvas->committedLayer().fullRebuilds();
        ASSERT_TRUE(state.currentStroke());
        const QRect wasShown = StrokeRenderer::paintedBounds(*state.currentStroke()).toAlignedRect();
        test::PaintRecorder recorder(canvas);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, last + c.releaseBeyondLastMove);
        ASSERT_EQ(state.strokes().size(), committed.size() + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
        QTest::qWait(40);
        canvas->removeEventFilter(&recorder);
        EXPECT_EQ(canvas->committedLayer().fullRebuilds(), rebuilds);
        const QRect stroke = StrokeRenderer::paintedBounds(*state.strokes().back()).toAlignedRect();
        const QRect painted = recorder.painted.boundingRect();
        EXPECT_TRUE((recorder.painted - stroke - wasShown).isEmpty()) << "painted " << text(painted);
        if (c.repaintsOnlyItsEnd) {
            EXPECT_LE(painted.width() * painted.height(), 70 * 70) << "painted " << text(painted);
        }
        QImage full;
        ASSERT_NO_FATAL_FAILURE(expectShowsAFullRepaint(&full));
        // The stroke is on the canvas, its last piece included.
        EXPECT_NE(full.pixelColor(last + QPoint(6, -4)), shown().pixelColor(395, 5));
        state.setStrokes({});
    }
}

// What the screen last showed of a stroke is not all there is to commit:
// moves released before their frame was painted, and a committed stroke below
// that fades while the stroke is drawn, must reach the committed image as a
// full repaint paints them.
TEST_F(CanvasTest, FinishingAStrokeBeforeItsLastChangesWereShownGivesAFullRepaintsPixels) {
    const StrokePtr below = std::make_shared<const DrawingStroke>(
        DrawingStroke(Color::named(NamedColor::blue), 8, DrawingTool::pen, {{200, 20}, {205, 280}}));
    for (const bool fadeBelow : {false, true}) {
        SCOPED_TRACE(fadeBelow ? "the stroke below fades during the drag" : "released before the last frame");
        state.setStrokes({below});
        canvas->setStrokeOpacities({});
        canvas->setInputs([&] {
            auto in = inputs(DrawingTool::pen, 6);
            in.onStrokeCompleted = [this](const DrawingStroke &s) { state.addStroke(s); };
            return in;
        }());
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(40, 150));
        QPoint last;
        // Shown frame by frame, across the stroke below and back.
        for (int i = 1; i <= 24; ++i) {
            last = QPoint(40 + i * 12, 150 + int(40 * std::sin(i / 3.0)));
            QTest::mouseMove(canvas, last);
            QTest::qWait(canvas->framePacer().frameIntervalMs() + 2);
        }
        for (int i = 1; i <= 12; ++i) {
            last = QPoint(328 - i * 12, 170 + int(30 * std::cos(i / 2.0)));
            QTest::mouseMove(canvas, last);
            QTest::qWait(canvas->framePacer().frameIntervalMs() + 2);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
        if (fadeBelow) {
            canvas->setStrokeOpacities({{below->id, 0.3}});
            // No frame is painted in between.
            ASSERT_TRUE(canvas->framePacer().hasPending());
        } else {
            // Moves over the part already shown, released at once.
            for (int i = 1; i <= 8; ++i) {
                last = QPoint(184 + i * 5, 160 + (i % 3) * 6);
                QTest::mouseMove(canvas, last);
            }
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, last);
        ASSERT_EQ(state.strokes().size(), 2u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
        QTest::qWait(40);
        ASSERT_NO_FATAL_FAILURE(expectShowsAFullRepaint());
    }
}

TEST_F(CanvasTest, AFadingStrokeRepaintsOnlyItsOwnPlace) {
    StrokeList strokes;
    for (int i = 0; i < 8; ++i)
        strokes.push_back(std::make_shared<const DrawingStroke>(
            DrawingStroke(Color::named(NamedColor::red), 4, DrawingTool::pen,
                          {{20.0 + i * 45, 30}, {30.0 + i * 45, 270}})));
    state.setStrokes(strokes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
    QTest::qWait(40);
    const int rebuilds = canvas->committedLayer().fullRebuilds();
    const QRect place = StrokeRenderer::paintedBounds(*strokes[3]).toAlignedRect();
    const QPoint onIt(strokes[3]->points[0].x + 5, 150);
    const QColor full = shown().pixelColor(onIt);
    test::PaintRecorder recorder(canvas);
    for (const double opacity : {0.8, 0.5, 0.2}) {
        canvas->setStrokeOpacities({{strokes[3]->id, opacity}});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return recorder.events > 0 && !canvas->framePacer().hasPending(); }));
        QTest::qWait(20);
    }
    EXPECT_TRUE((recorder.painted - place).isEmpty());
    EXPECT_EQ(canvas->committedLayer().fullRebuilds(), rebuilds);
    const QColor faded = shown().pixelColor(onIt);
    EXPECT_LT(std::abs(faded.red() - 40), std::abs(full.red() - 40)) << "the stroke shows fainter";
}

// During a drag on X11 the moves and the release are read on a connection of
// their own and handed on in batches: the moves either to Qt's input delivery
// or, a frame's worth in one call, to the canvas's own receiver. Every move must
// reach the stroke, the screen must show it as a full repaint would, and the
// release must end it as a direct one would.
TEST_F(CanvasTest, PointerEventsHandedOnInABatchReachTheStrokeAndTheReleaseEndsIt) {
    for (const bool toReceiver : {false, true}) {
        SCOPED_TRACE(toReceiver ? "moves to the canvas's receiver" : "moves to Qt");
        completed.clear();
        state.setStrokes({});
        const PointerCapture::MoveReceiver receiver =
            toReceiver ? canvas->dragMoveReceiver() : PointerCapture::MoveReceiver();
        // The press comes through the window system as always.
        CapturedPointerEvent press;
        press.type = QEvent::MouseButtonPress;
        press.local = QPointF(20, 30);
        press.global = host->mapToGlobal(QPoint(20, 30));
        press.button = Qt::LeftButton;
        press.buttons = Qt::LeftButton;
        PointerCapture::deliver(host->windowHandle(), {press}, receiver);
        ASSERT_TRUE(state.currentStroke());
        std::vector<QPointF> expected = {QPointF(20, 30)};
        std::vector<CapturedPointerEvent> batch;
        for (int frame = 0; frame < 4; ++frame) {
            batch.clear();
            for (int i = 1; i <= 10; ++i) {
                CapturedPointerEvent move;
                const int k = frame * 10 + i;
                move.local = QPointF(20 + k * 7, 30 + (k % 5) * 9 + (k % 7 == 0 ? 60 : 0));
                move.global = host->mapToGlobal(move.local.toPoint());
                move.buttons = Qt::LeftButton;
                batch.push_back(move);
                expected.push_back(move.local);
            }
            PointerCapture::deliver(host->windowHandle(), batch, receiver);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->framePacer().hasPending(); }));
            QTest::qWait(20);
        }
        ASSERT_TRUE(state.currentStroke());
        EXPECT_EQ(state.currentStroke()->points.size(), expected.size()) << "no move was dropped or merged";
        // The stroke in progress shows as a full repaint would show it.
        ASSERT_NO_FATAL_FAILURE(expectShowsAFullRepaint());

        // The server reports the release where the last move went.
        CapturedPointerEvent release = batch.back();
        release.type = QEvent::MouseButtonRelease;
        release.button = Qt::LeftButton;
        release.buttons = Qt::NoButton;
        PointerCapture::deliver(host->windowHandle(), {release}, receiver);
        expected.push_back(release.local);

        ASSERT_EQ(completed.size(), 1u);
        EXPECT_FALSE(state.currentStroke());
        std::vector<QPointF> points;
        for (const auto &p : completed[0].points)
            points.push_back(p.cgPoint());
        EXPECT_EQ(points, expected);
        EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton) << "Qt knows the button is up";
    }

    // Presses and releases that come the usual way still draw.
    drag({QPoint(50, 200), QPoint(90, 210), QPoint(130, 220)});
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[1].points.size(), 4u);
}

// A frame's worth of captured moves drives every tool as mouse moves would: a
// shape follows the last of them while the drag goes on, freehand tools keep them all.
TEST_F(CanvasTest, MovesHandedOnByTheCaptureDriveEveryTool) {
    const auto event = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        CapturedPointerEvent e;
        e.type = type;
        e.local = at;
        e.global = host->mapToGlobal(at.toPoint());
        e.button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        e.buttons = buttons;
        return e;
    };
    for (const DrawingTool tool : {DrawingTool::rectangle, DrawingTool::highlighter, DrawingTool::eraser}) {
        SCOPED_TRACE(rawValue(tool).toStdString());
        useTool(tool);
        completed.clear();
        erasers.clear();
        const PointerCapture::MoveReceiver receiver = canvas->dragMoveReceiver();
        PointerCapture::deliver(host->windowHandle(),
                                {event(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton)}, receiver);
        PointerCapture::deliver(host->windowHandle(),
                                {event(QEvent::MouseMove, {70, 130}, Qt::LeftButton),
                                 event(QEvent::MouseMove, {40, 160}, Qt::LeftButton)},
                                receiver);
        ASSERT_TRUE(state.currentStroke());
        if (tool == DrawingTool::rectangle)
            EXPECT_EQ(state.currentStroke()->cgShapeRect(), QRectF(40, 100, 60, 60))
                << "follows the last move";
        else
            EXPECT_EQ(state.currentStroke()->cgPoints(), pts({{100, 100}, {70, 130}, {40, 160}}));
        PointerCapture::deliver(host->windowHandle(),
                                {event(QEvent::MouseButtonRelease, {40, 160}, Qt::NoButton)}, receiver);
        const std::vector<DrawingStroke> &ended = tool == DrawingTool::eraser ? erasers : completed;
        ASSERT_EQ(ended.size(), 1u);
        if (tool == DrawingTool::rectangle)
            EXPECT_EQ(ended[0].cgShapeEndPoint(), QPointF(40, 160));
        else
            EXPECT_EQ(ended[0].cgPoints(), pts({{100, 100}, {70, 130}, {40, 160}, {40, 160}}));
    }
}

// A shown widget that records the region of each paint, with its first paint done.
class FramePacerTest : public ::testing::Test {
protected:
    struct Recorder : QWidget {
        std::vector<QRegion> painted;
        void paintEvent(QPaintEvent *event) override { painted.push_back(event->region()); }
    } widget;

    void SetUp() override {
        widget.resize(400, 300);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !widget.painted.empty(); }, 5000)) << "the first paint";
        QTest::qWait(20);
        widget.painted.clear();
    }
};

// Each rectangle of a repaint is a request to the X server of its own: a
// frame's overlapping pieces go as their bounds, pieces far apart stay apart.
TEST_F(FramePacerTest, CloseRectanglesOfAFrameAreRepaintedAsTheirBoundsAndFarOnesApart) {
    FramePacer pacer(&widget);
    const auto paintedAfter = [&](const QRegion &added) {
        widget.painted.clear();
        pacer.add(added);
        pacer.flush();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !widget.painted.empty(); }, 5000));
        return widget.painted.empty() ? QRegion() : widget.painted.back();
    };
    const QRegion tail = QRegion(100, 100, 30, 20) + QRegion(120, 110, 30, 25) + QRegion(140, 125, 20, 30);
    EXPECT_EQ(paintedAfter(tail), QRegion(tail.boundingRect()));
    const QRegion apart = QRegion(0, 0, 10, 10) + QRegion(300, 200, 10, 10);
    EXPECT_EQ(paintedAfter(apart), apart);
}

// The drag capture's frame paints at once: nothing is left for the event loop,
// and a widget with nothing collected is not repainted at all.
TEST_F(FramePacerTest, PaintingNowRepaintsBeforeReturningAndOnlyWhatWasCollected) {
    FramePacer pacer(&widget);
    pacer.paintNow();
    EXPECT_TRUE(widget.painted.empty());
    pacer.add(QRect(30, 40, 20, 10));
    pacer.paintNow();
    ASSERT_EQ(widget.painted.size(), 1u) << "painted before paintNow() returned";
    EXPECT_EQ(widget.painted[0], QRegion(30, 40, 20, 10));
    EXPECT_FALSE(pacer.hasPending());
    QTest::qWait(40);
    EXPECT_EQ(widget.painted.size(), 1u) << "no second paint of the same change";
}
