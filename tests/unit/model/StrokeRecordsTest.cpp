/*
 * Tests the stroke record and its codable parts. A new DrawingStroke gets a fresh non-null id and
 * a current UTC timestamp, with every optional unset. Points and shape rectangles are kept exactly
 * as given. toJson omits unset optionals and fromJson restores the rest. CodableColor decoding and
 * the two palettes give fixed values.
 */
#include "model/DrawingStroke.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

TEST(DrawingStroke, MinimalStrokeHasFreshIdentityAndNoOptionals) {
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const DrawingStroke a(Color::named(NamedColor::red), 4, DrawingTool::pen);
    const DrawingStroke b(Color::named(NamedColor::red), 4, DrawingTool::pen);
    // Two strokes built from identical arguments still differ in id.
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.id.isNull());
    EXPECT_TRUE(a.points.empty());
    EXPECT_FALSE(a.isShape);
    EXPECT_FALSE(a.shapeType || a.shapeRect || a.shapeStartPoint || a.shapeEndPoint || a.textContent ||
                 a.fontSize);
    EXPECT_FALSE(a.cgShapeRect() || a.cgShapeStartPoint() || a.cgShapeEndPoint());
    // The timestamp must fall within one second after `before`, which is taken just ahead of
    // construction.
    EXPECT_LE(before.msecsTo(a.timestamp), 1000);
    EXPECT_GE(before.msecsTo(a.timestamp), 0);
}

TEST(DrawingStroke, KeepsPointsInOrderAndRectanglesUnchanged) {
    // Duplicate points are kept; cgPoints returns them in insertion order, including the one
    // pushed afterwards.
    DrawingStroke s(Color{1, 0, 0, 0.5}, 2, DrawingTool::pen, {{1, 2}, {1, 2}, {3, 4}});
    s.points.push_back(CodablePoint(QPointF(5, 6)));
    EXPECT_EQ(s.cgPoints(), (std::vector<QPointF>{{1, 2}, {1, 2}, {3, 4}, {5, 6}}));

    s.shapeRect = CodableRect(QRectF(10, 20, -30, 40)); // negative sizes stay as given
    EXPECT_EQ(s.cgShapeRect(), QRectF(10, 20, -30, 40));
    EXPECT_EQ(s.swiftUIColor(), (Color{1, 0, 0, 0.5}));
}

TEST(DrawingStroke, EncodingLeavesOutAbsentOptionalsAndRoundTrips) {
    DrawingStroke plain(Color::named(NamedColor::blue), 3, DrawingTool::highlighter, {{0, 0}, {10, 5}});
    const QJsonObject o = plain.toJson();
    // An unset optional is left out of the object rather than written as null, while each required
    // member below is present.
    for (const char *key :
         {"shapeType", "shapeRect", "shapeStartPoint", "shapeEndPoint", "textContent", "fontSize"})
        EXPECT_FALSE(o.contains(key)) << key;
    for (const char *key : {"id", "points", "color", "lineWidth", "tool", "isShape", "timestamp"})
        EXPECT_TRUE(o.contains(key)) << key;

    DrawingStroke shape(Color{0.2, 0.4, 0.6, 1}, 5, DrawingTool::arrow);
    shape.isShape = true;
    shape.shapeType = ShapeType::arrow;
    shape.shapeRect = CodableRect(1, 2, 3, 4);
    shape.shapeStartPoint = CodablePoint(1, 2);
    shape.shapeEndPoint = CodablePoint(4, 6);
    shape.textContent = "hi";
    shape.fontSize = 18;
    // fromJson returns an optional, so the ASSERT stops the test before an empty result is
    // dereferenced.
    const auto back = DrawingStroke::fromJson(shape.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, shape.id);
    EXPECT_EQ(back->shapeType, ShapeType::arrow);
    EXPECT_EQ(back->cgShapeRect(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(back->cgShapeEndPoint(), QPointF(4, 6));
    EXPECT_EQ(back->textContent, "hi");
    EXPECT_EQ(back->fontSize, 18.0);
    EXPECT_EQ(back->swiftUIColor(), shape.swiftUIColor());
    // Timestamps are compared in milliseconds since the epoch, so only millisecond precision has
    // to survive the round trip.
    EXPECT_EQ(back->timestamp.toMSecsSinceEpoch(), shape.timestamp.toMSecsSinceEpoch());
}

TEST(CodableColor, DecodingNeedsAllFourComponentsAndIgnoresExtras) {
    const auto parse = [](const char *text) { return QJsonDocument::fromJson(text).object(); };
    // A missing alpha or a string component makes decoding fail, while the extra "name" member
    // below is ignored.
    EXPECT_FALSE(CodableColor::fromJson(parse(R"({"red":1,"green":0,"blue":0})")));
    EXPECT_FALSE(CodableColor::fromJson(parse(R"({"red":"1","green":0,"blue":0,"alpha":1})")));
    const auto color =
        CodableColor::fromJson(parse(R"({"red":1,"green":0,"blue":0,"alpha":0.5,"name":"x"})"));
    ASSERT_TRUE(color);
    EXPECT_EQ(color->color(), (Color{1, 0, 0, 0.5}));
}

TEST(Palettes, HoldTheStandardColoursInOrder) {
    const auto &palette = Color::defaultPalette();
    // The palette holds 14 colours, with red first and white and black last; the quick-select set
    // holds 5, with cyan at index 3.
    ASSERT_EQ(palette.size(), 14u);
    EXPECT_EQ(palette.front(), Color::named(NamedColor::red));
    EXPECT_EQ(palette[12], Color::named(NamedColor::white));
    EXPECT_EQ(palette[13], Color::named(NamedColor::black));
    const auto &quick = Color::quickSelectDefaults();
    ASSERT_EQ(quick.size(), 5u);
    EXPECT_EQ(quick[3], Color::named(NamedColor::cyan));
    // Fixed components of the named colours, e.g. orange 255,149,0.
    EXPECT_EQ(Color::named(NamedColor::orange).toQColor(), QColor(255, 149, 0));
    EXPECT_EQ(Color::named(NamedColor::indigo).toQColor(), QColor(88, 86, 214));
}

} // namespace
