#include "cursor/ClickAnimationView.h"
#include "cursor/HaloView.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

template <typename View> QImage render(const View &view, QSize canvas) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(painter, QSizeF(canvas));
    return image;
}

int alphaAt(const QImage &image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

const QColor kCyan = Color::named(NamedColor::cyan).toQColor();

} // namespace

TEST(HaloView, RingOfSize40IsA34PointCircleWithA3PointLineAndAFainterGlowOnBothSides) {
    const QImage image = render(HaloView{HaloShape::ring, Color::named(NamedColor::cyan), 40}, {40, 40});
    // The line's centre runs at radius 17 around (20, 20), so on the middle row
    // it covers x 1.5...4.5 and 35.5...38.5: two whole pixels and two halves each side.
    for (const int x : {2, 3, 36, 37}) {
        EXPECT_GE(alphaAt(image, x, 19), 250) << "x " << x;
        EXPECT_EQ(image.pixelColor(x, 19).rgb(), kCyan.rgb()) << "x " << x;
    }
    for (const int x : {1, 4, 35, 38})
        EXPECT_TRUE(alphaAt(image, x, 19) > 100 && alphaAt(image, x, 19) < 240) << "x " << x;
    // The glow: present just beside the line, at no more than half strength.
    for (const int x : {6, 33}) {
        EXPECT_GT(alphaAt(image, x, 19), 5) << "x " << x;
        EXPECT_LT(alphaAt(image, x, 19), 128) << "x " << x;
    }
    EXPECT_EQ(alphaAt(image, 19, 19), 0) << "the middle stays clear";
}

TEST(HaloView, SquircleOfSize40HasCornersOfRadius10) {
    const QImage image = render(HaloView{HaloShape::squircle, Color::named(NamedColor::cyan), 40}, {40, 40});
    EXPECT_GE(alphaAt(image, 3, 19), 250) << "the straight left edge at x 3";
    EXPECT_GE(alphaAt(image, 19, 36), 250) << "the straight bottom edge at y 37";
    // The corner arc centred at (13, 13) with radius 10 passes (5.9, 5.9); the
    // square's sharp corner at (3, 3) is left out.
    EXPECT_GE(alphaAt(image, 5, 5), 250);
    EXPECT_LT(alphaAt(image, 3, 3), 128);
    EXPECT_LT(alphaAt(image, 2, 2), 128);
}

TEST(HaloView, SquircleCornersHaveARadiusOfAQuarterOfTheSize) {
    // The outline's frame starts 3 points in; a corner arc of radius r meets
    // the frame's diagonal r * (1 - 1/sqrt 2) further in.
    for (const double size : {40.0, 64.0, 100.0}) {
        const HaloView view{HaloShape::squircle, Color::named(NamedColor::cyan), size};
        const QPainterPath path = view.outlinePath({size, size});
        const double corner = 3 + size / 4 * (1 - 1 / std::sqrt(2.0));
        for (const double d : {-0.25, 0.25}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", " << d << " along the diagonal");
            EXPECT_EQ(path.contains(QPointF(corner + d, corner + d)), d > 0);
            EXPECT_EQ(path.contains(QPointF(size - corner - d, size - corner - d)), d > 0);
        }
    }
    // Drawn at size 100: the arc of radius 25 crosses the diagonal at 10.3,
    // so the line covers (10, 10) and leaves (8, 8) to the glow.
    const QImage image =
        render(HaloView{HaloShape::squircle, Color::named(NamedColor::cyan), 100}, {100, 100});
    EXPECT_GE(alphaAt(image, 10, 10), 200);
    EXPECT_LT(alphaAt(image, 8, 8), 128);
}

TEST(HaloView, GlowIsTheLineBlurredToRadius4AtHalfTheColoursOpacity) {
    // Beside the straight left edge of a large squircle the glow is the 3-point
    // line (centred at x 3) blurred with a standard deviation of 2 points (half
    // the radius), at half the colour's opacity: its alpha at distance d from
    // the line's centre is 0.5 * 255 * (Phi((d + 1.5) / 2) - Phi((d - 1.5) / 2)).
    const QImage image =
        render(HaloView{HaloShape::squircle, Color::named(NamedColor::cyan), 100}, {100, 100});
    const auto phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const auto expectedGlow = [&](double d) { return 0.5 * 255 * (phi((d + 1.5) / 2) - phi((d - 1.5) / 2)); };
    for (const int x : {0, 5, 6, 7, 8, 9, 10, 12}) {
        const double d = std::abs(x + 0.5 - 3);
        EXPECT_NEAR(alphaAt(image, x, 50), expectedGlow(d), 3) << "x " << x << ", " << d << " from the line";
    }
    const QColor glow = image.pixelColor(5, 50);
    EXPECT_NEAR(glow.red(), kCyan.red(), 12);
    EXPECT_NEAR(glow.green(), kCyan.green(), 12);
    EXPECT_NEAR(glow.blue(), kCyan.blue(), 12);
}

TEST(HaloView, RhombusOfSize100HasItsCorners47FromTheCentre) {
    const QPainterPath path = RhombusShape().path(QRectF(3, 3, 94, 94));
    ASSERT_EQ(path.elementCount(), 5);
    const QPointF corners[] = {{50, 3}, {97, 50}, {50, 97}, {3, 50}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QPointF(path.elementAt(i)), corners[i]) << "corner " << i;

    const QImage image = render(HaloView{HaloShape::rhombus, Color::named(NamedColor::cyan), 100}, {100, 100});
    EXPECT_GE(alphaAt(image, 73, 26), 250) << "on the edge from the top corner to the right one";
    EXPECT_GE(alphaAt(image, 96, 49), 200) << "at the right corner";
    EXPECT_LT(alphaAt(image, 80, 80) + alphaAt(image, 20, 20), 128) << "outside the diamond, near the square's corners";
    EXPECT_EQ(alphaAt(image, 50, 50), 0);
}

TEST(HaloView, SizeOfSixOrLessDrawsNothing) {
    for (const double size : {6.0, 2.0, 0.0}) {
        const QImage image = render(HaloView{HaloShape::ring, Color::named(NamedColor::cyan), size}, {10, 10});
        EXPECT_EQ(image, [] {
            QImage clear(10, 10, QImage::Format_ARGB32_Premultiplied);
            clear.fill(Qt::transparent);
            return clear;
        }()) << "size " << size;
    }
}

TEST(ClickAnimationView, CirclesGrowFromATenthToOneAndAHalfTimesTheSizeAlongTheCurve) {
    const ClickAnimationView pulse{Color::named(NamedColor::cyan), 60, ClickAnimationType::pulse, false};
    EXPECT_DOUBLE_EQ(pulse.atProgress(0).ringDiameter(0), 6);
    EXPECT_DOUBLE_EQ(pulse.atProgress(0).opacity, 1);
    EXPECT_DOUBLE_EQ(pulse.atProgress(1).ringDiameter(0), 90);
    EXPECT_DOUBLE_EQ(pulse.atProgress(1).opacity, 0);
    const ClickAnimationView half = pulse.atProgress(0.5);
    EXPECT_GT(half.scale, 0.1 + 1.4 * 0.5) << "ease-out: more than half the growth in half the time";
    EXPECT_NEAR(half.opacity, 1 - (half.scale - 0.1) / 1.4, 1e-9) << "scale and opacity move together";

    const ClickAnimationView ripple = ClickAnimationView{pulse.color, 60, ClickAnimationType::ripple, true}.atProgress(1);
    EXPECT_DOUBLE_EQ(ripple.ringDiameter(0), 90);
    EXPECT_DOUBLE_EQ(ripple.ringDiameter(1), 117);
    EXPECT_DOUBLE_EQ(ripple.ringDiameter(2), 144);
    EXPECT_GE(ClickAnimationView::canvasSide(60), 144 + 2 * 2) << "the largest ring and its line fit the window";
}

TEST(ClickAnimationView, PulseLineIs3PointsForALeftClickAnd4ForARightOne) {
    // Held at full size and opacity, the circle of diameter 60 is easy to measure.
    ClickAnimationView view{Color::named(NamedColor::cyan), 60, ClickAnimationType::pulse, false, 1.0, 1.0};
    const QImage left = render(view, {200, 200});
    view.isRightClick = true;
    const QImage right = render(view, {200, 200});
    // Radius 30 around (100, 100): a 3-point line spans x 128.5...131.5, a 4-point one 128...132.
    for (const int x : {129, 130}) {
        EXPECT_GE(alphaAt(left, x, 100), 250);
        EXPECT_GE(alphaAt(right, x, 100), 250);
    }
    EXPECT_TRUE(alphaAt(left, 128, 100) > 100 && alphaAt(left, 128, 100) < 160);
    EXPECT_GE(alphaAt(right, 128, 100), 250);
    EXPECT_GE(alphaAt(right, 131, 100), 240); // the curve leaves a sliver at the outer edge
    EXPECT_EQ(left.pixelColor(129, 100).rgb(), kCyan.rgb());
}

TEST(ClickAnimationView, PulseStartsOpaqueAndRippleRingsFadeOutward) {
    const ClickAnimationView start =
        ClickAnimationView{Color::named(NamedColor::cyan), 60, ClickAnimationType::pulse, false}.atProgress(0);
    const QImage pulse = render(start, {200, 200});
    EXPECT_GE(alphaAt(pulse, 102, 100), 250) << "the 6-point circle at the start, fully opaque";
    EXPECT_EQ(alphaAt(pulse, 110, 100), 0);

    ClickAnimationView ripple{Color::named(NamedColor::cyan), 60, ClickAnimationType::ripple, false, 1.0, 1.0};
    const QImage left = render(ripple, {200, 200});
    // Rings of diameter 60, 78 and 96 with 2-point lines, at 0.7 of the colour's
    // opacity times 1, 0.8 and 0.6.
    EXPECT_NEAR(alphaAt(left, 129, 100), 0.7 * 255, 4);
    EXPECT_NEAR(alphaAt(left, 138, 100), 0.7 * 0.8 * 255, 4);
    EXPECT_NEAR(alphaAt(left, 147, 100), 0.7 * 0.6 * 255, 4);
    EXPECT_EQ(alphaAt(left, 100, 100), 0);
    ripple.isRightClick = true;
    EXPECT_EQ(render(ripple, {200, 200}), left) << "a right click ripples as a left one";
}

TEST(ClickAnimationView, NoneDrawsNothing) {
    const ClickAnimationView none{Color::named(NamedColor::cyan), 60, ClickAnimationType::none, true, 1.0, 1.0};
    const QImage image = render(none, {200, 200});
    QImage clear(200, 200, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_EQ(image, clear);
}
