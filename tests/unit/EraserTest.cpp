/*
 * Tests Eraser::processEraser, which edits a StrokeList in place for one eraser stroke, against
 * ReferenceEraser run on a copy of the same list. Every call through erased() checks that both
 * give the same ids and points in the same order. The cases fix which eraser points hit segments,
 * texts and shapes, and how a crossed pen stroke is cut into pieces that keep its id and look.
 * They also check that single-point pieces are dropped and that erasers and untouched strokes stay
 * as they were. A seeded random sample checks that skipping distant strokes changes no result.
 */
#include "overlay/Eraser.h"
#include "support/ReferenceEraser.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

DrawingStroke pen(std::vector<QPointF> points) {
    return DrawingStroke(Color::named(NamedColor::blue), 4, DrawingTool::pen, points);
}

// Width 20 by default, so an eraser point reaches segments within 10.
DrawingStroke eraser(std::vector<QPointF> points, double width = 20) {
    return DrawingStroke(Color::named(NamedColor::white).withAlpha(0.5), width, DrawingTool::eraser, points);
}

// A shape keeps its geometry in shapeRect; its points hold only the top-left.
DrawingStroke shape(ShapeType type, QRectF rect) {
    DrawingStroke s(Color::named(NamedColor::green), 3, DrawingTool::rectangle, {rect.topLeft()});
    s.isShape = true;
    s.shapeType = type;
    s.shapeRect = CodableRect(rect);
    return s;
}

// A text stroke is a single point with font size 24.
DrawingStroke text(QPointF at, QString content = "Hi") {
    DrawingStroke s(Color::named(NamedColor::red), 3, DrawingTool::text, {at});
    s.textContent = content;
    s.fontSize = 24;
    return s;
}

StrokeList listOf(const std::vector<DrawingStroke> &strokes) {
    StrokeList list;
    for (const DrawingStroke &s : strokes)
        list.push_back(std::make_shared<const DrawingStroke>(s));
    return list;
}

std::vector<QPointF> pointsOf(const StrokePtr &s) {
    return s->cgPoints();
}

// Erases with the product's eraser and with the reference, checks they agree, and returns the result.
StrokeList erased(const DrawingStroke &eraserStroke, const StrokeList &strokes) {
    // Both erasers work on their own copy of the list, which shares the stroke pointers, and
    // replace entries in place.
    StrokeList fast = strokes, reference = strokes;
    Eraser::processEraser(eraserStroke, fast);
    ReferenceEraser::processEraser(eraserStroke, reference);
    EXPECT_EQ(fast.size(), reference.size());
    for (std::size_t i = 0; i < std::min(fast.size(), reference.size()); ++i) {
        // Ids and points are compared, not pointers, because each eraser builds its own pieces.
        EXPECT_EQ(fast[i]->id, reference[i]->id) << i;
        EXPECT_EQ(fast[i]->cgPoints(), reference[i]->cgPoints()) << i;
    }
    return fast;
}

} // namespace

// Worked example for the diagonal case: along (-10,0)→(10,20) the point (10,0) projects halfway,
// to (0,10), which is √200 ≈ 14.142 away; for (13,4) past the end (10,0) the distance is √(9 + 16)
// = 5.
TEST(Eraser, DistanceFromPointToSegment) {
    struct Case {
        QPointF p, a, b;
        double expected;
    } cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3},                      // beside the middle
        {{-3, 4}, {0, 0}, {10, 0}, 5},                     // before the start: distance to the start
        {{13, 4}, {0, 0}, {10, 0}, 5},                     // past the end: distance to the end
        {{3, 4}, {0, 0}, {0, 0}, 5},                       // a segment whose ends coincide is a point
        {{10, 0}, {-10, 0}, {10, 20}, 14.142135623730951}, // beside a diagonal
    };
    for (const Case &c : cases)
        EXPECT_NEAR(Eraser::distanceFromPointToSegment(c.p, c.a, c.b), c.expected, 1e-12)
            << c.p.x() << "," << c.p.y();
}

// For the rectangle 100..150 grown by 20 the hit box spans 80 to 170; a point at 80 is inside and
// one at 170 is not.
TEST(Eraser, WhatAnEraserPointRemoves) {
    // Eraser width 20: segments within 10 (strictly), texts within 40 (strictly),
    // shapes whose rectangle grown by 20 holds the point (left and top edges inclusive).
    struct Case {
        const char *name;
        DrawingStroke target;
        QPointF eraserPoint;
        bool touched;
    } cases[] = {
        {"segment 9 away", pen({{0, 0}, {100, 0}}), {50, 9}, true},
        {"segment 10 away", pen({{0, 0}, {100, 0}}), {50, 10}, false},
        {"text exactly 40 away", text({100, 100}), {140, 100}, false},
        {"text just closer", text({100, 100}), {139.999, 100}, true},
        {"empty text counts as text", text({100, 100}, ""), {120, 100}, true},
        {"rectangle, on grown left edge", shape(ShapeType::rectangle, {100, 100, 50, 50}), {80, 120}, true},
        {"rectangle, on grown top edge", shape(ShapeType::rectangle, {100, 100, 50, 50}), {120, 80}, true},
        {"rectangle, on grown right edge",
         shape(ShapeType::rectangle, {100, 100, 50, 50}),
         {170, 120},
         false},
        {"rectangle, on grown bottom edge",
         shape(ShapeType::rectangle, {100, 100, 50, 50}),
         {120, 170},
         false},
        {"diagonal line, far from it but in its box",
         shape(ShapeType::line, {0, 0, 200, 200}),
         {190, 10},
         true},
    };
    // The eraser path repeats one point, so only that point is tested against the target.
    for (const Case &c : cases) {
        const StrokeList before = listOf({c.target});
        const StrokeList after = erased(eraser({c.eraserPoint, c.eraserPoint}), before);
        EXPECT_EQ(after != before, c.touched) << c.name;
    }
}

TEST(Eraser, CrossingAPenStrokeCutsItIntoPiecesThatKeepItsLook) {
    // Seven points 20 apart along y = 0, with colour and tool changed so that the pieces are seen
    // to copy them.
    DrawingStroke target = pen({{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}, {120, 0}});
    target.color = CodableColor(Color::named(NamedColor::purple));
    target.tool = DrawingTool::highlighter;
    const DrawingStroke before = pen({{0, 50}, {10, 50}});
    const DrawingStroke after = pen({{0, 80}, {10, 80}});
    // Touches the segments (40,0)-(60,0) and (80,0)-(100,0) only.
    const StrokeList result = erased(eraser({{50, -5}, {50, 5}, {90, 5}}), listOf({before, target, after}));
    // The untouched neighbours before and after keep their places around the three pieces.
    ASSERT_EQ(result.size(), 5u);
    EXPECT_EQ(result[0]->id, before.id);
    EXPECT_EQ(result[4]->id, after.id);
    EXPECT_EQ(pointsOf(result[1]), (std::vector<QPointF>{{0, 0}, {20, 0}, {40, 0}}));
    EXPECT_EQ(pointsOf(result[2]), (std::vector<QPointF>{{60, 0}, {80, 0}}));
    EXPECT_EQ(pointsOf(result[3]), (std::vector<QPointF>{{100, 0}, {120, 0}}));
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(result[i]->id, target.id) << i;
        EXPECT_EQ(result[i]->tool, target.tool) << i;
        EXPECT_EQ(result[i]->swiftUIColor(), target.swiftUIColor()) << i;
        EXPECT_EQ(result[i]->lineWidth, target.lineWidth) << i;
        EXPECT_EQ(result[i]->timestamp, target.timestamp) << i;
    }
}

TEST(Eraser, PiecesOfASinglePointAreDropped) {
    const DrawingStroke target = pen({{0, 0}, {20, 0}, {40, 0}, {60, 0}});
    struct Case {
        const char *name;
        std::vector<QPointF> eraserPath;
        double width;
        std::vector<std::vector<QPointF>> pieces;
    } cases[] = {
        {"the whole stroke", {{10, 0}, {30, 0}, {50, 0}}, 20, {}},
        {"the first segment", {{5, 0}, {6, 0}}, 6, {{{20, 0}, {40, 0}, {60, 0}}}},
        {"the last segment", {{55, 0}, {56, 0}}, 6, {{{0, 0}, {20, 0}, {40, 0}}}},
        {"two neighbouring segments: their shared point is left alone, so it goes",
         {{12, 3}, {28, 3}},
         8,
         {{{40, 0}, {60, 0}}}},
        {"first and last segment", {{5, 0}, {55, 0}}, 6, {{{20, 0}, {40, 0}}}},
    };
    // In the neighbouring case, points (12,3) and (28,3) with radius 4 hit segments 0–20 and
    // 20–40, leaving a piece of only (0,0), which is dropped, and the piece (40,0)–(60,0).
    for (const Case &c : cases) {
        const StrokeList result = erased(eraser(c.eraserPath, c.width), listOf({target}));
        ASSERT_EQ(result.size(), c.pieces.size()) << c.name;
        for (std::size_t i = 0; i < result.size(); ++i)
            EXPECT_EQ(pointsOf(result[i]), c.pieces[i]) << c.name;
    }
}

TEST(Eraser, ErasingOnePieceWhollyLeavesItsSiblings) {
    const DrawingStroke target = pen({{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}});
    // A point at x = 30 with radius 3 hits only segment 20–40, leaving pieces {0, 20} and {40, 60,
    // 80} with the same id.
    const StrokeList cut = erased(eraser({{30, 0}, {30, 1}}, 6), listOf({target}));
    ASSERT_EQ(cut.size(), 2u);
    // The same id, but only the right-hand piece is under the eraser.
    const StrokeList result = erased(eraser({{50, 0}, {70, 0}}, 6), cut);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], cut[0]) << "the untouched piece is kept as it was";
}

TEST(Eraser, TouchingNothingLeavesTheSameStrokes) {
    const StrokeList before =
        listOf({pen({{0, 0}, {10, 0}}), text({500, 500}), shape(ShapeType::circle, {0, 300, 10, 10})});
    // Nothing lies near the path from 200 to 210: the pen ends at 10, the text sits at 500 and the
    // circle is at x 0..10.
    EXPECT_EQ(erased(eraser({{200, 200}, {210, 210}}), before), before);
}

TEST(Eraser, EraserStrokesInTheListAreLeftAlone) {
    const StrokeList before = listOf({eraser({{0, 0}, {10, 0}})});
    // An eraser point on an eraser stroke in the list does not remove it.
    EXPECT_EQ(erased(eraser({{5, 0}, {6, 0}}), before), before);
}

TEST(Eraser, ReplacesChangedStrokesWithoutTouchingTheOriginal) {
    const StrokeList before = listOf({pen({{0, 0}, {20, 0}, {40, 0}, {60, 0}})});
    const StrokePtr original = before[0];
    const StrokeList after = erased(eraser({{50, 0}, {50, 1}}), before);
    // The stored stroke keeps its four points; the cut result is a new pointer put in its place.
    EXPECT_EQ(original->points.size(), 4u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], original);
}

TEST(Eraser, SkippingDistantStrokesGivesTheSameResultsAsTheReference) {
    std::mt19937 rng(42);
    // Coordinates from 0 to 800, steps of up to 25 per axis, and eraser widths from 1 to 60.
    std::uniform_real_distribution<double> coord(0, 800), step(-25, 25), width(1, 60);
    int drawingsChanged = 0, cutsIntoPieces = 0;
    for (int drawing = 0; drawing < 40; ++drawing) {
        std::vector<DrawingStroke> strokes;
        for (int i = 0; i < 60; ++i) {
            const QPointF start(coord(rng), coord(rng));
            // A quarter of the strokes are texts, a quarter shapes and half pens.
            switch (rng() % 4) {
            case 0:
                strokes.push_back(text(start));
                break;
            case 1:
                strokes.push_back(
                    shape(ShapeType(rng() % 4), QRectF(start, QSizeF(coord(rng) / 8, coord(rng) / 8))));
                break;
            default: {
                std::vector<QPointF> points{start};
                // A pen gets 1 to 30 points; a single point gives a stroke with no segment.
                for (int k = int(rng() % 30); k > 0; --k)
                    points.push_back(points.back() + QPointF(step(rng), step(rng)));
                strokes.push_back(pen(points));
            }
            }
        }
        const auto randomEraser = [&] {
            std::vector<QPointF> path{{coord(rng), coord(rng)}};
            for (int k = 0; k < 40; ++k)
                path.push_back(path.back() + QPointF(step(rng), step(rng)));
            return eraser(path, width(rng));
        };
        const StrokeList before = listOf(strokes);
        const StrokeList once = erased(randomEraser(), before); // compares both erasers
        // A second pass meets the pieces of the first, which share ids.
        const StrokeList twice = erased(randomEraser(), once);
        // Every repeated id in a result is one more piece of a stroke that was cut.
        for (const StrokeList *result : {&once, &twice}) {
            std::set<QUuid> ids;
            for (const StrokePtr &s : *result)
                if (!ids.insert(s->id).second)
                    ++cutsIntoPieces;
        }
        if (once != before)
            ++drawingsChanged;
    }
    // The sample must exercise what it compares.
    EXPECT_GT(drawingsChanged, 20);
    // Both counts must clear 20 so that the sample exercises changed drawings and cut strokes, not
    // only untouched lists.
    EXPECT_GT(cutsIntoPieces, 20);
}
