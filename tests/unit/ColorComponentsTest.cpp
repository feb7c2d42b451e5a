/*
 * Checks colour conversions and the text and geometry helpers of the toolbar and colour picker
 * against tables of expected values. HSB pairs are read in both directions, RGB to HSB in one test
 * and HSB back to RGB in the next. Floating results are compared within small tolerances.
 */
#include "platform/Color.h"
#include "toolbar/ColorPickerView.h"
#include "toolbar/FloatingToolbarView.h"
#include "toolbar/HueSaturationPicker.h"

#include <gtest/gtest.h>

namespace {

// A colour given in components, paired with the same colour as hue, saturation, brightness and
// alpha.
struct HsbCase {
    Color color;
    Color::HSBA expected;
};

TEST(ColorComponents, HueSaturationBrightnessOfComponents) {
    // For (0.5, 0.25, 0.25): brightness is the largest component, 0.5; saturation is (0.5 − 0.25)
    // / 0.5 = 0.5; hue is 0 because red is largest and green equals blue.
    const HsbCase cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1, 1}},
        {{0, 1, 0, 1}, {1.0 / 3, 1, 1, 1}},
        {{0, 0, 1, 0.5}, {2.0 / 3, 1, 1, 0.5}},
        {{1, 0, 1, 1}, {5.0 / 6, 1, 1, 1}},   // magenta: red is largest, hue wraps below 0 to 5/6
        {{0.5, 0.5, 0.5, 1}, {0, 0, 0.5, 1}}, // a grey has hue 0 and no saturation
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0.5, 0.25, 0.25, 1}, {0, 0.5, 0.5, 1}},
    };
    for (const auto &c : cases) {
        const Color::HSBA hsba = c.color.hsba();
        // Only hue gets a tolerance, since thirds and sixths need not come out exact; the other
        // components must match to within a few units in the last place.
        EXPECT_NEAR(hsba.hue, c.expected.hue, 1e-12);
        EXPECT_DOUBLE_EQ(hsba.saturation, c.expected.saturation);
        EXPECT_DOUBLE_EQ(hsba.brightness, c.expected.brightness);
        EXPECT_DOUBLE_EQ(hsba.alpha, c.expected.alpha);
    }
}

TEST(ColorComponents, BuildsColoursFromHueSaturationBrightness) {
    // Zero saturation ignores hue, so (0.7, 0, 0.3) gives grey 0.3, and zero brightness gives
    // black whatever the hue.
    const HsbCase cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1, 1}},           {{1, 0, 0, 1}, {1, 1, 1, 1}}, // hue 1 is red again
        {{1, 0, 0, 1}, {-1, 1, 1, 1}},                                        // and so is hue -1
        {{0, 1, 1, 0.25}, {0.5, 1, 1, 0.25}},   {{1, 1, 0, 1}, {1.0 / 6, 1, 1, 1}},
        {{0.3, 0.3, 0.3, 1}, {0.7, 0, 0.3, 1}}, {{0, 0, 0, 1}, {0.4, 1, 0, 1}},
    };
    for (const auto &c : cases) {
        const Color built =
            Color::fromHSB(c.expected.hue, c.expected.saturation, c.expected.brightness, c.expected.alpha);
        EXPECT_NEAR(built.red, c.color.red, 1e-12);
        EXPECT_NEAR(built.green, c.color.green, 1e-12);
        EXPECT_NEAR(built.blue, c.color.blue, 1e-12);
        EXPECT_DOUBLE_EQ(built.alpha, c.color.alpha);
    }
}

TEST(ColorComponents, NonFiniteHueGivesAColourInsteadOfFaulting) {
    // A NaN hue must still give opaque red, the colour that hue 0 gives.
    const Color built = Color::fromHSB(std::nan(""), 1, 1);
    EXPECT_EQ(built, (Color{1, 0, 0, 1}));
}

TEST(ColorComponents, EveryPaletteColourSurvivesTheRoundTrip) {
    // Alpha is not checked here, only the three colour components.
    for (const Color &color : Color::defaultPalette()) {
        const Color::HSBA c = color.hsba();
        const Color back = Color::fromHSB(c.hue, c.saturation, c.brightness, c.alpha);
        EXPECT_NEAR(back.red, color.red, 1e-12);
        EXPECT_NEAR(back.green, color.green, 1e-12);
        EXPECT_NEAR(back.blue, color.blue, 1e-12);
    }
}

TEST(ColorPickerText, HexTruncatesEachComponentAndIgnoresOpacity) {
    const std::pair<Color, const char *> cases[] = {
        {{1, 0, 0, 1}, "#FF0000"},   {{0.5, 0.5, 0.5, 1}, "#7F7F7F"}, // 127.5 truncates to 127
        {{1, 0, 0, 0.5}, "#FF0000"}, {{0.7, 0.8, 0.9, 1}, "#B2CCE5"}, // 178.5, 204, 229.5
        {{0, 0, 0, 0}, "#000000"},   {{1, 1, 1, 1}, "#FFFFFF"},
    };
    // Alpha never adds a pair of digits: fully transparent black still prints #000000.
    for (const auto &[color, hex] : cases)
        EXPECT_EQ(ColorPickerView::colorHex(color).toStdString(), hex);
}

TEST(ColorPickerText, PercentagesTruncate) {
    const std::pair<double, const char *> cases[] = {
        {0.29, "28%"}, {0.5, "50%"}, {1.0, "100%"}, {0.0, "0%"}, {0.999, "99%"}, {0.011, "1%"},
    };
    for (const auto &[fraction, text] : cases)
        EXPECT_EQ(ColorPickerView::percentText(fraction).toStdString(), text) << fraction;
}

TEST(ToolbarWidthText, ShowsTheWholeNumberOfPoints) {
    const std::pair<double, const char *> cases[] = {
        {4.0, "4pt"}, {4.5, "4pt"}, {29.9, "29pt"}, {1.0, "1pt"}, {30.0, "30pt"}, {0.4, "0pt"},
    };
    for (const auto &[width, text] : cases)
        EXPECT_EQ(FloatingToolbarView::widthText(width).toStdString(), text) << width;
}

TEST(HueSaturationMapping, AngleGivesHueAndDistanceGivesSaturation) {
    struct Case {
        QPointF at;
        double hue;
        double saturation;
    };
    // The disc has radius 75 and centre (75, 75) in y-down coordinates; hue runs clockwise from
    // straight up, so right is 0.25, down is 0.5 and left is 0.75.
    const double r = 75;
    const Case cases[] = {
        {{75, 75}, 0.25, 0},      // the centre: atan2 of a zero offset is 0
        {{75, 37.5}, 0, 0.5},     // straight up at half the radius
        {{112.5, 75}, 0.25, 0.5}, // right
        {{75, 150}, 0.5, 1},      // straight down on the rim
        {{0, 75}, 0.75, 1},       // left
        {{75, -300}, 0, 1},       // far beyond the rim: saturation stays 1
        {{300, 75}, 0.25, 1},
    };
    for (const auto &c : cases) {
        const auto result = HueSaturationPicker::pick(c.at, r);
        EXPECT_NEAR(result.hue, c.hue, 1e-12) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(result.saturation, c.saturation, 1e-12) << c.at.x() << "," << c.at.y();
    }
    // Just left of straight up, the angle is a hair short of a full turn, so hue stays just under
    // 1 instead of wrapping to 0.
    const auto justLeftOfUp = HueSaturationPicker::pick({74.9, 10}, r);
    EXPECT_LT(justLeftOfUp.hue, 1.0);
    EXPECT_GT(justLeftOfUp.hue, 0.99);
}

TEST(HueSaturationMapping, IndicatorSitsAtHueAngleAndSaturationDistance) {
    struct Case {
        double hue, saturation;
        QPointF centre;
    };
    const double r = 75;
    // The mapping inverts pick: hue 0.75 with saturation 0.2 lands 0.2 × 75 = 15 left of centre,
    // at (60, 75).
    const Case cases[] = {
        {0, 0.5, {75, 37.5}},  {0.25, 1, {150, 75}}, {0.5, 1, {75, 150}}, {0.75, 0.2, {60, 75}},
        {0.9, 0, {75, 75}},    {1.25, 1, {150, 75}}, // hue is not wrapped: 1.25 acts as 0.25
        {0, 1.5, {75, -37.5}},                       // saturation is not clamped
    };
    for (const auto &c : cases) {
        const QPointF at = HueSaturationPicker::indicatorCentre(c.hue, c.saturation, r);
        EXPECT_NEAR(at.x(), c.centre.x(), 1e-9) << c.hue << " " << c.saturation;
        EXPECT_NEAR(at.y(), c.centre.y(), 1e-9) << c.hue << " " << c.saturation;
    }
}

} // namespace
