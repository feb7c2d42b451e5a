/*
 * Tests the StrokeRenderer functions: smoothedPath's curves, shapePath's outlines and arrow heads,
 * the painting done by drawStrokes and drawStroke, and the bounds and regions that limit
 * repainting. Helpers turn a path into a list of elements compared within a tolerance, paint
 * strokes onto a transparent premultiplied ARGB canvas, and check whether any pixel was painted.
 * The painting tests read alpha and colour back from the image, allowing a step or two for
 * eight-bit rounding. The bounds tests paint a stroke before and after a change and require every
 * differing pixel to lie inside the reported area.
 */
#include "model/StringEnum.h"
#include "overlay/StrokeRenderer.h"
#include "platform/PaintedAreaShape.h"
#include "support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>
#include <cmath>
#include <random>

using namespace StrokeRenderer;

namespace {

// One path element's kind and point, so an expected outline can be written as a literal list.
struct Element {
    QPainterPath::ElementType type;
    QPointF at;
};

std::vector<Element> elements(const QPainterPath &path) {
    std::vector<Element> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out.push_back({path.elementAt(i).type, QPointF(path.elementAt(i))});
    return out;
}

// The size is asserted first so the loop never indexes past either list. The index goes into each
// message to name the failing element, and the 1e-4 tolerance covers expected values rounded to
// four decimals.
void expectElements(const QPainterPath &path, const std::vector<Element> &expected) {
    const auto actual = elements(path);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].type, expected[i].type) << i;
        EXPECT_NEAR(actual[i].at.x(), expected[i].at.x(), 1e-4) << i;
        EXPECT_NEAR(actual[i].at.y(), expected[i].at.y(), 1e-4) << i;
    }
}

constexpr auto Move = QPainterPath::MoveToElement;
constexpr auto Line = QPainterPath::LineToElement;
constexpr auto Curve = QPainterPath::CurveToElement;
constexpr auto Data = QPainterPath::CurveToDataElement;

// The canvas starts fully transparent, so any non-zero alpha was painted by a stroke.
QImage canvas(QSize size = {200, 200}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage render(const StrokeList &strokes, QSize size = {200, 200}) {
    QImage image = canvas(size);
    QPainter painter(&image);
    drawStrokes(painter, strokes);
    return image;
}

StrokePtr penStroke(std::vector<QPointF> points, NamedColor color = NamedColor::red, double width = 10,
                    DrawingTool tool = DrawingTool::pen) {
    return std::make_shared<const DrawingStroke>(DrawingStroke(Color::named(color), width, tool, points));
}

// Only alpha is checked: a pixel with zero alpha counts as unpainted whatever its colour bytes
// hold.
bool blank(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

TEST(StrokeRenderer, SmoothedPathOfFewPoints) {
    EXPECT_TRUE(smoothedPath({}).isEmpty());
    // Fewer than two points give an empty path.
    EXPECT_TRUE(smoothedPath({{5, 5}}).isEmpty());
    expectElements(smoothedPath({{0, 0}, {10, 5}}), {{Move, {0, 0}}, {Line, {10, 5}}});
}

TEST(StrokeRenderer, ThreePointsMakeOneCurveThatSkipsTheMiddlePoint) {
    // Here the curve runs from (0, 0) straight to (10, 10). The first control point is the middle
    // point plus a sixth of (last − first) = (10, 0) + (1.6667, 1.6667). The second lies a sixth
    // of the last leg before the end: (10, 10) − (0, 1.6667).
    expectElements(smoothedPath({{0, 0}, {10, 0}, {10, 10}}),
                   {{Move, {0, 0}}, {Curve, {11.6667, 1.6667}}, {Data, {10, 8.3333}}, {Data, {10, 10}}});
}

TEST(StrokeRenderer, FourPointsMakeTwoCurves) {
    // Each inner point's tangent runs parallel to the line between its neighbours.
    expectElements(smoothedPath({{0, 0}, {10, 0}, {20, 10}, {40, 10}}), {{Move, {0, 0}},
                                                                         {Curve, {13.3333, 1.6667}},
                                                                         {Data, {15, 8.3333}},
                                                                         {Data, {20, 10}},
                                                                         {Curve, {25, 11.6667}},
                                                                         {Data, {36.6667, 10}},
                                                                         {Data, {40, 10}}});
}

TEST(StrokeRenderer, ShapeOutlines) {
    const QRectF rect(10, 20, 100, 40);
    expectElements(shapePath(ShapeType::line, rect, std::nullopt, std::nullopt),
                   {{Move, {10, 20}}, {Line, {110, 60}}});
    expectElements(shapePath(ShapeType::line, rect, QPointF(110, 20), QPointF(10, 60)),
                   {{Move, {110, 20}}, {Line, {10, 60}}});
    // An arrow without ends runs from the middle of the left side to the middle of the right.
    const auto arrow = elements(shapePath(ShapeType::arrow, rect, std::nullopt, std::nullopt));
    // Six elements: a move and a line for the shaft, then a move and a line for each of the two
    // heads. With the rectangle spanning y 20 to 60, its middle row is y = 40.
    ASSERT_EQ(arrow.size(), 6u);
    EXPECT_EQ(arrow[0].at, QPointF(10, 40));
    EXPECT_EQ(arrow[1].at, QPointF(110, 40));
    // The rectangle and the circle both fill the given rectangle exactly.
    EXPECT_EQ(shapePath(ShapeType::rectangle, rect, std::nullopt, std::nullopt).boundingRect(), rect);
    EXPECT_EQ(shapePath(ShapeType::circle, rect, std::nullopt, std::nullopt).boundingRect(), rect);
}

TEST(StrokeRenderer, ArrowHeadsAreFifteenPointsAtThirtyDegrees) {
    struct Case {
        QPointF start, end;
        QPointF head1, head2;
    } cases[] = {
        {{0, 0}, {100, 0}, {87.0096, 7.5}, {87.0096, -7.5}},
        // Start and end coincide: the angle is 0.
        {{50, 50}, {50, 50}, {50 - 12.9904, 57.5}, {50 - 12.9904, 42.5}},
    };
    for (const Case &c : cases) {
        // Whatever the shaft, each head line starts at the end point.
        const auto path = elements(shapePath(ShapeType::arrow, QRectF(), c.start, c.end));
        std::vector<std::pair<QPointF, QPointF>> heads;
        for (std::size_t i = 1; i < path.size(); ++i) {
            // Each head is a move to the end point followed by a line away from it. Requiring the
            // line to leave the end point excludes the shaft in the second case, where the shaft
            // starts and ends at (50, 50).
            if (path[i].type == Line && path[i - 1].type == Move && path[i - 1].at == c.end &&
                path[i].at != c.end)
                heads.emplace_back(path[i - 1].at, path[i].at);
        }
        ASSERT_EQ(heads.size(), 2u);
        EXPECT_NEAR(heads[0].second.x(), c.head1.x(), 1e-4);
        EXPECT_NEAR(heads[0].second.y(), c.head1.y(), 1e-4);
        EXPECT_NEAR(heads[1].second.x(), c.head2.x(), 1e-4);
        EXPECT_NEAR(heads[1].second.y(), c.head2.y(), 1e-4);
    }
}

TEST(StrokeRenderer, NothingIsPaintedForNoStrokesOrASinglePoint) {
    EXPECT_TRUE(blank(render({})));
    // A single point gives an empty smoothed path, so nothing shows.
    EXPECT_TRUE(blank(render({penStroke({{50, 50}})})));
}

TEST(StrokeRenderer, ZeroLengthLinesShowAsRoundDots) {
    DrawingStroke line(Color::named(NamedColor::blue), 10, DrawingTool::line, {{100, 100}});
    line.isShape = true;
    line.shapeType = ShapeType::line;
    // A zero-size shape rectangle at (100, 100) makes a line of no length.
    line.shapeRect = CodableRect(100, 100, 0, 0);
    const StrokePtr freehand = penStroke({{50, 50}, {50, 50}, {50, 50}}, NamedColor::blue, 10);
    const QImage image = render({std::make_shared<const DrawingStroke>(line), freehand});
    for (const QPoint centre : {QPoint(100, 100), QPoint(50, 50)}) {
        // For width 10 the dot's radius is 5: offsets of 3 lie inside it, while the offset (5, 5)
        // lies about 7.1 from the centre.
        EXPECT_EQ(qAlpha(image.pixel(centre + QPoint(3, 0))), 255) << centre.x();
        EXPECT_EQ(qAlpha(image.pixel(centre + QPoint(0, -3))), 255) << centre.x();
        EXPECT_EQ(qAlpha(image.pixel(centre + QPoint(5, 5))), 0) << "round, not square";
    }
}

TEST(StrokeRenderer, HighlightersArePaintedOverEarlierListedPens) {
    // The highlighter comes first in the list but must lie on top of the pen.
    const StrokeList strokes{
        std::make_shared<const DrawingStroke>(DrawingStroke(Color::named(NamedColor::yellow).withAlpha(0.5),
                                                            20, DrawingTool::highlighter,
                                                            {{100, 20}, {100, 180}})),
        penStroke({{20, 100}, {180, 100}}, NamedColor::blue, 20),
    };
    // At (100, 100) the vertical highlighter crosses the horizontal pen; (40, 100) is covered by
    // the pen alone.
    const QColor crossing = render(strokes).pixelColor(100, 100);
    const QColor penOnly = render(strokes).pixelColor(40, 100);
    const QColor blue = Color::named(NamedColor::blue).toQColor();
    EXPECT_EQ(penOnly, blue);
    // Yellow at 0.5 of which 0.4 is painted, over the blue.
    EXPECT_NEAR(crossing.red(), 0.2 * 255 + 0.8 * blue.red(), 2) << "the highlighter must show over the pen";
    EXPECT_NEAR(crossing.blue(), 0.8 * blue.blue(), 2);
}

TEST(StrokeRenderer, HighlightersArePaintedAtFortyPercentOfTheirColoursOpacity) {
    struct Case {
        DrawingTool tool;
        double colourAlpha;
        int paintedAlpha;
    } cases[] = {
        {DrawingTool::highlighter, 1.0, 102},
        {DrawingTool::highlighter, 0.5, 51},
        {DrawingTool::pen, 1.0, 255},
        {DrawingTool::pen, 0.5, 128},
    };
    for (const Case &c : cases) {
        const Color colour = Color::named(NamedColor::yellow).withAlpha(c.colourAlpha);
        // Right, up, left and down again, crossing itself at (100, 100): the crossing is
        // no denser than the rest.
        std::vector<QPointF> points;
        const QPointF corners[] = {{40, 100}, {160, 100}, {160, 60}, {100, 60}, {100, 160}};
        // Each of the four legs gets ten evenly spaced points starting at its first corner. The
        // final corner is appended after the loop, giving 41 points.
        for (std::size_t i = 0; i + 1 < std::size(corners); ++i)
            for (int k = 0; k < 10; ++k)
                points.push_back(corners[i] + (corners[i + 1] - corners[i]) * k / 10.0);
        points.push_back(corners[4]);
        const DrawingStroke stroke(colour, 20, c.tool, points);
        const QImage image = render({std::make_shared<const DrawingStroke>(stroke)});
        const std::string name = rawValue(c.tool).toStdString() + " " + std::to_string(c.colourAlpha);
        // (60, 100) lies on the first leg, (100, 140) on the last, and (100, 100) where the two
        // cross.
        for (const QPoint at : {QPoint(60, 100), QPoint(100, 100), QPoint(100, 140)}) {
            const QColor painted = image.pixelColor(at);
            EXPECT_NEAR(painted.alpha(), c.paintedAlpha, 1) << name << " at " << at.x() << "," << at.y();
            // The colour is read back unpremultiplied, so red and green stay those of the stroke
            // colour at any alpha.
            EXPECT_NEAR(painted.red(), colour.toQColor().red(), 2) << name;
            EXPECT_NEAR(painted.green(), colour.toQColor().green(), 2) << name;
        }
    }
}

// Where every painted pixel shows at full opacity (a shaped window), the alpha
// tells only what a stroke covers: a stroke of any colour's opacity shows in
// that colour made opaque, its soft edges too; over other strokes it still
// mixes in at its colour's opacity, and a fading stroke keeps its colour.
TEST(StrokeRenderer, WhereAlphaCarriesCoverageEveryStrokeShowsInItsColourMadeOpaque) {
    // The wave passes through (100, 90), the centre sampled below, and that pixel must show
    // exactly this colour.
    const QColor opaque(255, 128, 51);
    const std::vector<QPointF> wave{{20, 60}, {60, 30}, {100, 90}, {140, 40}, {180, 70}};
    const auto stroke = [&](DrawingTool tool, double alpha) {
        return std::make_shared<const DrawingStroke>(
            DrawingStroke(Color::fromQColor(opaque).withAlpha(alpha), 12, tool, wave));
    };
    const auto paint = [](const StrokeList &strokes, AlphaCarries alpha, double opacity = 1.0) {
        QImage image = canvas();
        QPainter painter(&image);
        // Every stroke is painted at the same opacity from the callback, and the layout argument
        // is left empty.
        drawStrokes(painter, strokes, [&](const DrawingStroke &) { return opacity; }, {}, alpha);
        return image;
    };
    // What the stroke covers: an opaque pen along the same course.
    const QImage coverage = paint({stroke(DrawingTool::pen, 1.0)}, AlphaCarries::colour);
    const StrokePtr across = penStroke({{100, 10}, {100, 190}}, NamedColor::blue, 20);
    const QPoint centre(100, 90), crossing(100, 50);
    struct Case {
        DrawingTool tool;
        double alpha;
    } cases[] = {{DrawingTool::pen, 0.2}, {DrawingTool::highlighter, 0.5}, {DrawingTool::pen, 1.0},
                 {DrawingTool::highlighter, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.tool).toStdString() + " " + std::to_string(c.alpha));
        const StrokePtr s = stroke(c.tool, c.alpha);
        // Each case paints in coverage mode, where alpha means coverage. The first two cases have
        // translucent colours, and the last two check that opaque colours behave the same.
        const QImage image = paint({s}, AlphaCarries::coverage);
        EXPECT_EQ(image.pixelColor(centre), opaque);
        int shown = 0, offColour = 0, outside = 0, thinner = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y), covered = coverage.pixelColor(x, y);
                // Outside counts pixels painted where the reference covers nothing; thinner counts
                // pixels more than one step below the reference's alpha.
                outside += covered.alpha() == 0 && p.alpha() != 0;
                thinner += p.alpha() < covered.alpha() - 1;
                // Pixels under PaintedAreaShape::kMinAlpha are left out of the colour check.
                if (p.alpha() < PaintedAreaShape::kMinAlpha)
                    continue;
                ++shown;
                // Eight-bit premultiplied pixels keep a soft edge's colour to a few steps.
                offColour += std::abs(p.red() - opaque.red()) > 6 || std::abs(p.green() - opaque.green()) > 6 ||
                             std::abs(p.blue() - opaque.blue()) > 6;
            }
        }
        // More than 1500 shown pixels ensure the colour check sees the stroke's body as well as
        // its edges.
        EXPECT_GT(shown, 1500);
        EXPECT_EQ(offColour, 0) << "soft edges in another colour (darker, as over black)";
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(thinner, 0) << "the stroke's coverage decides where it shows";

        // Over a pen stroke it mixes in as on a translucent window.
        const QColor mixed = paint({across, s}, AlphaCarries::colour).pixelColor(crossing);
        const QColor over = paint({across, s}, AlphaCarries::coverage).pixelColor(crossing);
        EXPECT_NEAR(over.red(), mixed.red(), 2);
        EXPECT_NEAR(over.green(), mixed.green(), 2);
        EXPECT_NEAR(over.blue(), mixed.blue(), 2);

        // Fading, it keeps its colour, and goes once its alpha falls under what a shaped window shows.
        const QColor halfFaded = paint({s}, AlphaCarries::coverage, 0.5).pixelColor(centre);
        EXPECT_LT(halfFaded.alpha(), 255);
        EXPECT_GE(halfFaded.alpha(), 127);
        EXPECT_NEAR(halfFaded.red(), opaque.red(), 2);
        EXPECT_NEAR(halfFaded.green(), opaque.green(), 2);
        // At 0.1 opacity the centre falls below kMinAlpha.
        EXPECT_LT(paint({s}, AlphaCarries::coverage, 0.1).pixelColor(centre).alpha(), PaintedAreaShape::kMinAlpha);
    }
}

TEST(StrokeRenderer, EraserStrokesShowAsHalfWhite) {
    const QImage image =
        render({penStroke({{20, 100}, {180, 100}}, NamedColor::red, 20, DrawingTool::eraser)});
    const QColor c = image.pixelColor(100, 100);
    // A red eraser shows as white at alpha 128 whatever its colour: red and green both read 255.
    EXPECT_EQ(c.alpha(), 128);
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 255);
}

TEST(StrokeRenderer, TextIsDrawnBelowAndRightOfItsPoint) {
    DrawingStroke s(Color::named(NamedColor::black), 3, DrawingTool::text, {{60, 70}});
    s.textContent = "WWW";
    s.fontSize = 24;
    // The canvas is 300 by 200 so the text is not cut off on the right.
    const QImage image = render({std::make_shared<const DrawingStroke>(s)}, {300, 200});
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                ++inked;
                // The one-pixel slack above and left of (60, 70) allows for antialiasing. Ink must
                // stay within 30 pixels below the point for font size 24.
                EXPECT_GE(x, 59);
                EXPECT_GE(y, 69);
                EXPECT_LT(y, 70 + 30);
            }
    // More than 50 inked pixels show that the text was drawn at all.
    EXPECT_GT(inked, 50);
}

TEST(StrokeRenderer, AShapeWithoutRectangleIsDrawnAsAPath) {
    // No shapeRect is set, so the two points are drawn as a path; the midpoint of the segment,
    // (100, 50), must be solid red.
    DrawingStroke s(Color::named(NamedColor::red), 6, DrawingTool::rectangle, {{20, 50}, {180, 50}});
    s.isShape = true;
    s.shapeType = ShapeType::rectangle;
    EXPECT_EQ(render({std::make_shared<const DrawingStroke>(s)}).pixelColor(100, 50),
              Color::named(NamedColor::red).toQColor());
}

TEST(StrokeRenderer, ClippedDrawingMatchesFullDrawingInsideTheClip) {
    const StrokePtr stroke = penStroke({{10, 10}, {80, 150}, {190, 30}, {120, 190}}, NamedColor::teal, 9,
                                       DrawingTool::highlighter);
    QImage full = canvas(), clipped = canvas();
    {
        QPainter p(&full);
        drawStroke(p, *stroke, blendModeFor(*stroke));
    }
    // The clip cuts through the middle of the stroke, so both painted and unpainted pixels fall
    // inside it.
    const QRect clip(57, 33, 61, 90);
    {
        QPainter p(&clipped);
        drawStroke(p, *stroke, blendModeFor(*stroke), 1.0, clip);
    }
    // Inside the clip, clipped painting must match full painting exactly, pixel for pixel.
    EXPECT_EQ(full.copy(clip), clipped.copy(clip));
}

TEST(StrokeRenderer, ChangedBoundsHoldEveryPixelThatChangesWhileDrawing) {
    // The fixed seed gives the same random walk on every run, with steps of up to 15 in each axis.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> step(-15, 15);
    for (const DrawingTool tool : {DrawingTool::pen, DrawingTool::highlighter, DrawingTool::eraser}) {
        std::vector<QPointF> points{{150, 150}};
        std::optional<DrawingStroke> before;
        for (int i = 0; i < 40; ++i) {
            points.push_back(points.back() + QPointF(step(rng), step(rng)));
            DrawingStroke after(Color::named(NamedColor::purple).withAlpha(0.7), 7, tool, points);
            if (before)
                after.id = before->id;
            // On the first pass before is empty, so the bounds must hold every pixel of the new
            // stroke.
            const QRect changed = changedBounds(before, after).toAlignedRect();
            QImage a = canvas({300, 300}), b = canvas({300, 300});
            {
                QPainter pa(&a), pb(&b);
                if (before)
                    drawStroke(pa, *before, blendModeFor(*before));
                drawStroke(pb, after, blendModeFor(after));
            }
            // Canvas a holds the stroke before the new point and b the stroke after it; every
            // pixel that differs must fall inside the reported bounds.
            for (const QPoint &p : test::differingPixels(a, b)) {
                ASSERT_TRUE(changed.contains(p)) << "point " << i << " pixel " << p.x() << "," << p.y();
            }
            if (i > 10) {
                // From the twelfth point on, the bounds stay under 80 by 80 however long the walk
                // has grown.
                EXPECT_LT(changed.width() * changed.height(), 80 * 80) << "only the tail is repainted";
            }
            before = after;
        }
    }
}

namespace {

// A looping walk that crosses itself, so parts of it far apart along the
// stroke lie close together on the canvas.
std::vector<QPointF> loopingWalk(int count, unsigned seed, QPointF centre = {150, 150}) {
    // The x and y waves turn at different rates (1.3 against 1 per step), so the path loops and
    // crosses itself. Jitter of up to 3 roughens it, and the seed makes it repeatable.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-3, 3);
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const double a = i * 0.21;
        points.push_back(centre + QPointF(110 * std::sin(a * 1.3) + jitter(rng), 90 * std::cos(a) + jitter(rng)));
    }
    // A resting pointer repeats its point.
    points.insert(points.begin() + count / 2, 3, points[std::size_t(count / 2)]);
    return points;
}

} // namespace

// A stroke painted through a clip must give, inside the clip, the pixels of
// the whole stroke painted at once, whatever part of the stroke the clip holds.
TEST(StrokeRenderer, ClippedFreehandStrokesPaintTheSamePixelsAsWholeOnes) {
    struct Case {
        DrawingTool tool;
        double width;
        QColor colour;
    };
    // The cases range from one-pixel pens to a wide highlighter and an eraser, with opaque and
    // translucent colours.
    const Case cases[] = {
        {DrawingTool::pen, 1, QColor(200, 30, 30)},
        {DrawingTool::pen, 2, QColor(200, 30, 30)},
        {DrawingTool::pen, 4, QColor(20, 90, 220, 160)},
        {DrawingTool::pen, 13, QColor(0, 160, 60)},
        {DrawingTool::highlighter, 18, QColor(250, 220, 0, 120)},
        {DrawingTool::eraser, 20, QColor(0, 0, 0)},
    };
    // The clips are the whole canvas, a small centre square, an off-centre rectangle, a strip near
    // the right edge, a one-pixel column and a three-pixel row.
    const QRect clips[] = {{0, 0, 300, 300},   {140, 140, 20, 20}, {37, 61, 83, 9},
                           {250, 10, 40, 280}, {100, 0, 1, 300},   {0, 149, 300, 3}};
    // The seed goes up with each case, so each tool gets a different walk.
    unsigned seed = 1;
    for (const Case &c : cases) {
        const DrawingStroke stroke(Color::fromQColor(c.colour), c.width, c.tool, loopingWalk(120, seed++));
        QImage whole = canvas({300, 300});
        {
            QPainter p(&whole);
            drawStroke(p, stroke, blendModeFor(stroke));
        }
        for (const QRect &clip : clips) {
            QImage clipped = canvas({300, 300});
            {
                QPainter p(&clipped);
                drawStroke(p, stroke, blendModeFor(stroke), 1.0, clip);
            }
            EXPECT_EQ(whole.copy(clip), clipped.copy(clip))
                << rawValue(c.tool).toStdString() << " width " << c.width << " clip " << clip.x() << ","
                << clip.y() << " " << clip.width() << "x" << clip.height();
            // Nothing is painted outside the clip.
            QImage outside = clipped.copy();
            {
                QPainter p(&outside);
                // Clearing the clip area leaves only pixels painted outside the clip, and there
                // must be none.
                p.setCompositionMode(QPainter::CompositionMode_Clear);
                p.fillRect(clip, Qt::transparent);
            }
            EXPECT_TRUE(blank(outside)) << "clip " << clip.x() << "," << clip.y();
        }
    }
}

// Appending points repaints a small area at the stroke's end, however long the
// stroke is, and that area holds every pixel that changes: one point at a time
// as mouse moves come, several as a frame's worth of moves does.
TEST(StrokeRenderer, AppendedPointsBoundsHoldEveryChangedPixelAndStaySmall) {
    for (const auto &[tool, width] : {std::pair{DrawingTool::pen, 2.0}, std::pair{DrawingTool::pen, 11.0},
                                      std::pair{DrawingTool::highlighter, 16.0}}) {
        for (const std::size_t step : {1u, 2u, 5u}) {
            const std::vector<QPointF> walk = loopingWalk(90, 3);
            std::optional<DrawingStroke> before;
            // n grows by 1 until the first stroke is stored, then by step. That first pass only
            // records before, so every later pass compares a stroke against its predecessor.
            for (std::size_t n = 1; n <= walk.size(); n += before ? step : 1) {
                DrawingStroke after(Color::named(NamedColor::purple).withAlpha(0.7), width, tool,
                                    std::vector<QPointF>(walk.begin(), walk.begin() + std::ptrdiff_t(n)));
                if (!before) {
                    before = after;
                    continue;
                }
                after.id = before->id;
                // The count passed is the number of points added since before: 1, 2 or 5 here.
                const QRect changed = appendedPointsBounds(after, n - before->points.size()).toAlignedRect();
                QImage a = canvas({300, 300}), b = canvas({300, 300});
                {
                    QPainter pa(&a), pb(&b);
                    drawStroke(pa, *before, blendModeFor(*before));
                    drawStroke(pb, after, blendModeFor(after));
                }
                int outside = 0;
                for (const QPoint &p : test::differingPixels(a, b))
                    outside += !changed.contains(p);
                ASSERT_EQ(outside, 0) << "width " << width << " step " << step << " point " << n;
                if (n > 20) {
                    // Only the tail matters: the new points and the four before them.
                    const std::size_t added = n - before->points.size();
                    DrawingStroke tail = after;
                    // The tail keeps the added points and the four before them. The changed area
                    // must lie within the tail's painted bounds.
                    tail.points.erase(tail.points.begin(), tail.points.end() - std::ptrdiff_t(added + 4));
                    EXPECT_TRUE(paintedBounds(tail).toAlignedRect().contains(changed)) << n;
                    if (step == 1) {
                        const QRectF whole = paintedBounds(after);
                        // With one point added at a time past the twentieth, the changed area
                        // stays under a quarter of the whole stroke's bounding area.
                        EXPECT_LT(changed.width() * changed.height(), whole.width() * whole.height() / 4) << n;
                    }
                }
                before = after;
            }
        }
    }
}

// The region that stands for a stroke when it appears or goes holds every
// pixel it paints, and follows a wavy stroke rather than its bounding box.
TEST(StrokeRenderer, PaintedRegionHoldsEveryPaintedPixelAndFollowsTheStroke) {
    std::vector<QPointF> wave;
    // 121 points from x = 10 to x = 286, swinging 120 above and below y = 150.
    for (int i = 0; i <= 120; ++i)
        wave.emplace_back(10 + i * 2.3, 150 + 120 * std::sin(i / 12.0));
    struct Case {
        const char *name;
        DrawingStroke stroke;
        bool follows; // much smaller than the bounding box
    };
    DrawingStroke rect(Color::named(NamedColor::blue), 6, DrawingTool::rectangle, {{40, 40}});
    rect.isShape = true;
    rect.shapeType = ShapeType::rectangle;
    // Given a shapeRect, the rectangle is drawn from it rather than from its single point.
    rect.shapeRect = CodableRect(QRectF(40, 40, 200, 150));
    const std::vector<Case> cases = {
        {"thin pen wave", DrawingStroke(Color::named(NamedColor::red), 1, DrawingTool::pen, wave), true},
        {"pen wave", DrawingStroke(Color::named(NamedColor::red).withAlpha(0.6), 5, DrawingTool::pen, wave), true},
        {"wide highlighter wave", DrawingStroke(Color::named(NamedColor::yellow), 24, DrawingTool::highlighter, wave),
         false},
        {"three points", DrawingStroke(Color::named(NamedColor::red), 8, DrawingTool::pen, {{20, 20}, {60, 200}, {250, 30}}),
         false},
        {"two points", DrawingStroke(Color::named(NamedColor::red), 8, DrawingTool::pen, {{20, 20}, {250, 280}}), false},
        {"rectangle", rect, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRegion region = paintedRegion(c.stroke);
        QImage image = canvas({300, 300});
        {
            QPainter painter(&image);
            drawStroke(painter, c.stroke, blendModeFor(c.stroke));
        }
        int painted = 0, outside = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                if (qAlpha(image.pixel(x, y)) == 0)
                    continue;
                ++painted;
                // Any painted pixel outside the region counts as a miss; there must be none.
                outside += !region.contains(QPoint(x, y));
            }
        EXPECT_GT(painted, 100);
        EXPECT_EQ(outside, 0);
        // The region stays within 64 rectangles and inside the stroke's painted bounds.
        EXPECT_LE(region.rectCount(), 64);
        const QRect box = paintedBounds(c.stroke).toAlignedRect();
        EXPECT_TRUE(box.contains(region.boundingRect()));
        if (c.follows) {
            std::size_t area = 0;
            for (const QRect &r : region)
                area += std::size_t(r.width()) * std::size_t(r.height());
            // For strokes that must follow their course, the region's rectangles together cover
            // less than half the bounding box.
            EXPECT_LT(area, std::size_t(box.width()) * std::size_t(box.height()) / 2);
        }
    }
}
