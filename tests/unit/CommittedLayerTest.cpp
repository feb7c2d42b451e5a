/*
 * Checks that a CommittedLayer changed step by step through setStrokes and setOpacities holds the
 * same pixels as a layer rebuilt from scratch, and that the region each call returns covers every
 * pixel it changed. A seeded random generator supplies pen and highlighter walks in translucent
 * and opaque colours. The fixture builds thirty of them plus a circle. Its change and fade helpers
 * copy the image before each call and compare the result afterwards. The suite runs once per
 * AlphaCarries meaning, and fullRebuilds shows small edits were painted in place. The tile tests
 * check that pixelBytes grows and shrinks with the tiles strokes touch.
 */
#include "overlay/CommittedLayer.h"
#include "overlay/StrokeRenderer.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace {

// Canvas size in points for every helper here; fullPaint rebuilds at this size, so the layer it is
// compared with must be built at it too.
constexpr QSize size(320, 240);

// A random walk that starts anywhere on the canvas and moves under 9 points per axis per step, so
// it may wander off the canvas; the stroke is returned as a shared const pointer so lists can
// share it.
StrokePtr walk(std::mt19937 &rng, DrawingTool tool, double width, int points = 40) {
    std::uniform_real_distribution<double> x(0, size.width()), y(0, size.height()), step(-9, 9);
    std::vector<QPointF> p{{x(rng), y(rng)}};
    for (int i = 1; i < points; ++i)
        p.push_back(p.back() + QPointF(step(rng), step(rng)));
    // Two of the three colours are translucent (alpha 170 and 110), so where strokes overlap the
    // pixels depend on the order they are painted in.
    const QColor colours[] = {QColor(220, 40, 40), QColor(30, 120, 230, 170), QColor(250, 210, 0, 110)};
    return std::make_shared<const DrawingStroke>(
        DrawingStroke(Color::fromQColor(colours[rng() % 3]), width, tool, p));
}

// A shape keeps its geometry in shapeRect with isShape set; its points hold only the rectangle's
// top-left, and the tool stays rectangle whatever the shape type.
StrokePtr shape(QRectF rect, ShapeType type) {
    DrawingStroke s(Color::named(NamedColor::green), 5, DrawingTool::rectangle, {rect.topLeft()});
    s.isShape = true;
    s.shapeType = type;
    s.shapeRect = CodableRect(rect);
    return std::make_shared<const DrawingStroke>(s);
}

// What painting everything at once gives.
QImage fullPaint(const StrokeList &strokes, const CommittedLayer::Opacities &opacities,
                 StrokeRenderer::AlphaCarries alpha = StrokeRenderer::AlphaCarries::colour) {
    // A layer with no history, so any difference from the incrementally changed layer comes from
    // the incremental path.
    CommittedLayer fresh;
    fresh.rebuild(strokes, opacities, size, 1.0, alpha);
    return fresh.image();
}

// Counts pixels that differ between the two images but lie outside the region; zero means the
// region reported by the layer covers every change.
int pixelsChangedOutside(const QImage &before, const QImage &after, const QRegion &region) {
    int n = 0;
    for (const QPoint &p : test::differingPixels(before, after))
        n += !region.contains(p);
    return n;
}

// Run for both meanings of the pixels' alpha (a translucent window, a shaped one).
class CommittedLayerTest : public ::testing::TestWithParam<StrokeRenderer::AlphaCarries> {
protected:
    // A fixed seed makes the strokes the same on every run and for both parameters.
    std::mt19937 rng{17};
    StrokeList strokes;
    CommittedLayer::Opacities opacities;
    CommittedLayer layer;

    // Every fourth stroke (i % 4 == 3) is a highlighter, widths cycle from 2 to 10, and the circle
    // is appended last, on top.
    void SetUp() override {
        for (int i = 0; i < 30; ++i)
            strokes.push_back(walk(rng, i % 4 == 3 ? DrawingTool::highlighter : DrawingTool::pen, 2 + i % 9));
        strokes.push_back(shape({40, 40, 120, 80}, ShapeType::circle));
        layer.rebuild(strokes, opacities, size, 1.0, GetParam());
    }

    // Applies a change and checks that the image equals a full paint and that
    // every changed pixel lies in the region handed back.
    void expectMatchesFullPaint(const QRegion &region, const QImage &before, const char *what) {
        EXPECT_EQ(layer.image(), fullPaint(strokes, opacities, GetParam())) << what;
        EXPECT_EQ(pixelsChangedOutside(before, layer.image(), region), 0) << what;
    }
    void change(StrokeList next, const char *what) {
        // copy() gives before pixels of its own, independent of what the layer paints next.
        const QImage before = layer.image().copy();
        // The fixture's list is updated first so that the full paint is made from the new strokes.
        strokes = std::move(next);
        expectMatchesFullPaint(layer.setStrokes(strokes), before, what);
    }
    void fade(CommittedLayer::Opacities next, const char *what) {
        const QImage before = layer.image().copy();
        // The fixture keeps its own copy before next is moved into the layer.
        opacities = next;
        expectMatchesFullPaint(layer.setOpacities(std::move(next)), before, what);
    }
};

TEST_P(CommittedLayerTest, EveryKindOfChangeGivesThePixelsOfAFullPaintAndReportsWhereTheyChanged) {
    // Taken before the small edits; compared at the end of them to show none forced a full
    // rebuild.
    const int rebuilds = layer.fullRebuilds();
    StrokeList next = strokes;
    next.push_back(walk(rng, DrawingTool::pen, 6));
    change(next, "a pen stroke added on top");
    next.push_back(walk(rng, DrawingTool::highlighter, 14));
    change(next, "a highlighter added");
    next.push_back(walk(rng, DrawingTool::pen, 3));
    change(next, "a pen added under the highlighters");
    // change has just made strokes equal to next, so this removes, by pointer, the stroke now at
    // index 12.
    next.removeIf([&](const StrokePtr &s) { return s == strokes[12]; });
    change(next, "a stroke removed from the middle");
    next.replace(4, walk(rng, DrawingTool::pen, 8));
    next.replace(20, walk(rng, DrawingTool::highlighter, 10));
    change(next, "two strokes replaced, as erasing does");
    // The list before the shape is added; restoring it below is the same whole-list swap that undo
    // makes.
    const StrokeList snapshot = strokes;
    next.push_back(shape({200, 100, 60, 60}, ShapeType::rectangle));
    change(next, "a shape added");
    change(snapshot, "back to a snapshot, as undo does");

    // Opacities map a stroke id to its fade factor; ids missing from the map are not faded.
    fade({{strokes[7]->id, 0.8}}, "a stroke starts fading");
    fade({{strokes[7]->id, 0.35}, {strokes[3]->id, 0.9}}, "two strokes fading");
    fade({{strokes[3]->id, 0.2}}, "one fade ended");
    next = strokes;
    // Removes the stroke still fading at 0.2, so the layer must handle a removal and an opacity
    // for the same id.
    next.removeIf([&](const StrokePtr &s) { return s == strokes[3]; });
    change(next, "the faded stroke removed");
    fade({}, "no stroke fading");
    EXPECT_EQ(layer.fullRebuilds(), rebuilds) << "small changes repaint only where they change something";

    // These come after the rebuild check, so clearing and restoring everything may repaint the
    // whole layer.
    change({}, "everything cleared");
    change(snapshot, "everything back");
}

// A long wavy stroke added on top is painted only along its course, in many
// rectangles; a thin one is painted whole.
TEST_P(CommittedLayerTest, LongStrokesAddedOnTopGiveThePixelsOfAFullPaint) {
    // Pens only: with highlighters present a pen is not painted on top.
    strokes.removeIf([](const StrokePtr &s) { return s->tool == DrawingTool::highlighter; });
    // The fixture's layer was built with highlighters, so it is rebuilt from the pen-only list
    // before the check.
    layer.rebuild(strokes, opacities, size, 1.0, GetParam());
    for (const double width : {1.0, 2.0, 7.0, 18.0}) {
        SCOPED_TRACE(width);
        std::vector<QPointF> wave;
        // 301 points from x = 5 to 5 + 300 × 1.03 = 314 and y between 20 and 220, so the wave
        // stays on the 320×240 canvas; adding width shifts its phase for each width.
        for (int i = 0; i <= 300; ++i)
            wave.emplace_back(5 + i * 1.03, 120 + 100 * std::sin(i / 9.0 + width));
        StrokeList next = strokes;
        next.push_back(std::make_shared<const DrawingStroke>(
            DrawingStroke(Color::fromQColor(QColor(30, 120, 230, 170)), width, DrawingTool::pen, wave)));
        const int rebuilds = layer.fullRebuilds();
        change(next, "a long wave added");
        // Each wave must be painted in place, not by a full rebuild.
        EXPECT_EQ(layer.fullRebuilds(), rebuilds);
        // More than four rectangles shows the wave's region follows its course rather than one
        // bounding box.
        EXPECT_GT(StrokeRenderer::paintedRegion(*next.back()).rectCount(), 4);
    }
}

// An identical list and an empty opacity map, when none was set, must both report an empty region.
TEST_P(CommittedLayerTest, AnUnchangedListOrOpacityChangesNothing) {
    const StrokeList same = strokes;
    EXPECT_TRUE(layer.setStrokes(same).isEmpty());
    EXPECT_TRUE(layer.setOpacities({}).isEmpty());
    // A fading stroke that is not (or no longer) in the drawing.
    EXPECT_TRUE(layer.setOpacities({{QUuid::createUuid(), 0.5}}).isEmpty());
}

TEST_P(CommittedLayerTest, StrokesOutsideTheCanvasChangeNothingOnIt) {
    // Every point is beyond 900 while the canvas ends at 320×240, so a width of 4 leaves no pixel
    // on it.
    DrawingStroke far(Color::named(NamedColor::red), 4, DrawingTool::pen, {{900, 900}, {950, 960}, {990, 900}});
    StrokeList next = strokes;
    next.push_back(std::make_shared<const DrawingStroke>(far));
    const QImage before = layer.image().copy();
    EXPECT_TRUE(layer.setStrokes(next).isEmpty());
    EXPECT_EQ(layer.image(), before);
}

INSTANTIATE_TEST_SUITE_P(Alpha, CommittedLayerTest,
                         ::testing::Values(StrokeRenderer::AlphaCarries::colour,
                                           StrokeRenderer::AlphaCarries::coverage),
                         [](const auto &info) {
                             // Gives the two instances readable names in test output.
                             return info.param == StrokeRenderer::AlphaCarries::colour ? "Colour" : "Coverage";
                         });

// Changing only the alpha meaning makes isBuilt report false, so the layer is not reused under the
// other meaning.
TEST(CommittedLayer, IsBuiltAnewWhenTheAlphaMeansSomethingElse) {
    CommittedLayer layer;
    layer.rebuild({}, {}, size, 1.0, StrokeRenderer::AlphaCarries::coverage);
    EXPECT_TRUE(layer.isBuilt(size, 1.0, StrokeRenderer::AlphaCarries::coverage));
    EXPECT_FALSE(layer.isBuilt(size, 1.0, StrokeRenderer::AlphaCarries::colour));
}

// Pixels are kept only where strokes leave some: an empty drawing on a 4K
// canvas holds none, a few strokes hold the tiles along their course, and
// the tiles go again with the strokes, whichever way they go.
TEST(CommittedLayerTiles, PixelsAreHeldOnlyWhereStrokesLeaveSome) {
    const QSize screen(3840, 2160);
    // Bytes for the whole canvas at 4 bytes per pixel: 3840 × 2160 × 4 = 33,177,600.
    const std::size_t wholeCanvas = std::size_t(screen.width()) * std::size_t(screen.height()) * 4;
    // Bytes held by one tile: tileSize squared times 4.
    const std::size_t tileBytes = std::size_t(CommittedLayer::tileSize) * CommittedLayer::tileSize * 4;
    CommittedLayer layer;
    // Leaves out the alpha argument, so the default meaning is used throughout this test.
    layer.rebuild({}, {}, screen, 1.0);
    EXPECT_EQ(layer.pixelBytes(), 0u) << "an empty drawing";

    // A short dash inside one tile, and a wave across the whole width whose
    // bounding box spans eight rows of tiles.
    const auto stroke = [](std::vector<QPointF> points, double width) {
        return std::make_shared<const DrawingStroke>(
            DrawingStroke(Color::named(NamedColor::red), width, DrawingTool::pen, std::move(points)));
    };
    const StrokePtr dash = stroke({{300, 300}, {310, 302}, {320, 300}}, 4);
    std::vector<QPointF> wave;
    // x runs from 0 to 400 × 9.5 = 3800 and y between 600 and 1600, so the wave crosses the screen
    // in a band 1000 pixels high.
    for (int i = 0; i <= 400; ++i)
        wave.emplace_back(i * 9.5, 1100 + 500 * std::sin(i / 20.0));
    const StrokePtr across = stroke(wave, 6);

    layer.setStrokes({dash});
    EXPECT_EQ(layer.pixelBytes(), tileBytes) << "a short dash";
    layer.setStrokes({dash, across});
    EXPECT_GT(layer.pixelBytes(), tileBytes);
    // A quarter of the canvas is 8,294,400 bytes; the wave's tiles must stay below that even
    // though its bounding box is much larger.
    EXPECT_LT(layer.pixelBytes(), wholeCanvas / 4) << "a wave across the screen: " << layer.pixelBytes();
    const std::size_t withBoth = layer.pixelBytes();

    CommittedLayer fresh;
    fresh.rebuild({dash, across}, {}, screen, 1.0);
    // Incremental and full painting must keep the same set of tiles, not just the same pixels.
    EXPECT_EQ(fresh.pixelBytes(), withBoth) << "painting everything anew keeps the same tiles";
    EXPECT_EQ(fresh.image(), layer.image());

    const int rebuilds = layer.fullRebuilds();
    layer.setStrokes({across});
    EXPECT_EQ(layer.fullRebuilds(), rebuilds) << "removing the dash repaints only its place";
    // Holds only if no pixel of the wave lies in the dash's tile, so that tile is freed with the
    // dash.
    EXPECT_EQ(layer.pixelBytes(), withBoth - tileBytes) << "the dash's tile goes with it";
    layer.setStrokes({});
    EXPECT_EQ(layer.pixelBytes(), 0u) << "everything cleared";
}

// At twice the scale a tile covers half as many canvas points; changes still
// give the pixels of a full paint, and strokes that cross tile edges are whole.
TEST(CommittedLayerTiles, ChangesAtTwiceTheScaleGiveThePixelsOfAFullPaint) {
    // A different seed from the fixture, and every fifth stroke a highlighter with widths from 1
    // to 7.
    std::mt19937 rng{5};
    StrokeList strokes;
    for (int i = 0; i < 20; ++i)
        strokes.push_back(walk(rng, i % 5 == 4 ? DrawingTool::highlighter : DrawingTool::pen, 1 + i % 7));
    CommittedLayer layer;
    // At scale 2 the image has 640×480 pixels, as checked below, and each tile covers half as many
    // canvas points per side.
    layer.rebuild(strokes, {}, size, 2.0);
    const auto expectFullPaint = [&](const char *what) {
        CommittedLayer whole;
        whole.rebuild(strokes, {}, size, 2.0);
        const QImage expected = whole.image();
        EXPECT_EQ(expected.size(), size * 2);
        EXPECT_EQ(layer.image(), expected) << what;
    };
    // Longer walks (80 points) are more likely to cross tile edges.
    strokes.push_back(walk(rng, DrawingTool::pen, 5, 80));
    layer.setStrokes(strokes);
    expectFullPaint("a pen added on top");
    strokes.push_back(walk(rng, DrawingTool::pen, 1, 80));
    layer.setStrokes(strokes);
    expectFullPaint("a thin pen added on top");
    const StrokePtr gone = strokes[3];
    strokes.removeIf([&](const StrokePtr &s) { return s == gone; });
    layer.setStrokes(strokes);
    expectFullPaint("a stroke removed");
}

} // namespace
