/*
 * Turns NamedColor values into fixed sRGB colours, converts between RGB and HSV in both
 * directions, and converts to and from QColor. Only the QColor path clamps components, so Color
 * keeps whatever values it is given. Each palette is built from named() once, on its first call.
 */
#include "platform/Color.h"

#include <algorithm>
#include <cmath>

namespace {

// Scales each 8-bit component into 0...1 and makes the colour opaque; for example, 122 becomes
// about 0.478.
constexpr Color rgb255(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0, 1.0};
}

// NaN and infinities become 0 instead of reaching QColor; finite values are clamped to 0...1.
float clampUnit(double v) {
    return std::isfinite(v) ? static_cast<float>(std::clamp(v, 0.0, 1.0)) : 0.0f;
}

} // namespace

Color Color::named(NamedColor name) {
    switch (name) {
    case NamedColor::red:
        return rgb255(255, 59, 48);
    case NamedColor::orange:
        return rgb255(255, 149, 0);
    case NamedColor::yellow:
        return rgb255(255, 204, 0);
    case NamedColor::green:
        return rgb255(52, 199, 89);
    case NamedColor::mint:
        return rgb255(0, 199, 190);
    case NamedColor::teal:
        return rgb255(48, 176, 199);
    case NamedColor::cyan:
        return rgb255(50, 173, 230);
    case NamedColor::blue:
        return rgb255(0, 122, 255);
    case NamedColor::indigo:
        return rgb255(88, 86, 214);
    case NamedColor::purple:
        return rgb255(175, 82, 222);
    case NamedColor::pink:
        return rgb255(255, 45, 85);
    case NamedColor::brown:
        return rgb255(162, 132, 94);
    case NamedColor::white:
        return {1, 1, 1, 1};
    case NamedColor::black:
        return {0, 0, 0, 1};
    case NamedColor::gray:
        return rgb255(142, 142, 147);
    case NamedColor::clear:
        return {0, 0, 0, 0};
    }
    // Reached only for a value outside the listed cases, and gives a default Color, which is
    // opaque black.
    return {};
}

Color::HSBA Color::hsba() const {
    const double maximum = std::max({red, green, blue});
    const double minimum = std::min({red, green, blue});
    const double delta = maximum - minimum;
    HSBA result{0, 0, maximum, alpha};
    if (maximum > 0)
        result.saturation = delta / maximum;
    if (delta > 0) {
        double sixths;
        // The largest channel picks the sextant: red centres on 0, green on 2 and blue on 4, and a
        // tie goes to red, then green. For example, (1, 0.5, 0) has delta 1 and sixths 0.5, giving
        // hue 1/12.
        if (maximum == red)
            sixths = (green - blue) / delta;
        else if (maximum == green)
            sixths = 2 + (blue - red) / delta;
        else
            sixths = 4 + (red - green) / delta;
        result.hue = sixths / 6;
        // Red as the largest channel with blue above green gives a negative hue; (1, 0, 0.5) gives
        // -1/12, which wraps to 11/12.
        if (result.hue < 0)
            result.hue += 1;
    }
    return result;
}

Color Color::fromHSB(double hue, double saturation, double brightness, double opacity) {
    // fmod keeps the sign, so a negative result is shifted up by 6, and hue 1 gives 0 just as hue
    // 0 does. A NaN or infinite hue falls back to sextant 0.
    double sixths = std::fmod(hue * 6, 6.0);
    if (!std::isfinite(sixths))
        sixths = 0;
    else if (sixths < 0)
        sixths += 6;
    // Adding 6 to a tiny negative value can round to exactly 6.0, and the clamp turns that into
    // sector 5 with f equal to 1.
    const int sector = std::clamp(static_cast<int>(sixths), 0, 5);
    const double f = sixths - sector;
    const double v = brightness;
    const double p = v * (1 - saturation);
    const double q = v * (1 - saturation * f);
    const double t = v * (1 - saturation * (1 - f));
    // In each sector one channel is v and one is p, while the third rises as t or falls as q. For
    // example, hue 1/12, saturation 1 and brightness 1 give sector 0 and f 0.5, so (1, 0.5, 0).
    switch (sector) {
    case 0:
        return {v, t, p, opacity};
    case 1:
        return {q, v, p, opacity};
    case 2:
        return {p, v, t, opacity};
    case 3:
        return {p, q, v, opacity};
    case 4:
        return {t, p, v, opacity};
    default:
        return {v, p, q, opacity};
    }
}

QColor Color::toQColor() const {
    return QColor::fromRgbF(clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha));
}

Color Color::fromQColor(const QColor &color) {
    // Converting to RGB first means the F getters read RGB values even when the colour was
    // specified in HSV, HSL or CMYK.
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

const std::vector<Color> &Color::defaultPalette() {
    // Built once by a function-local static, so the returned reference stays valid for the rest of
    // the program. The gray and clear colours are not in this palette.
    static const std::vector<Color> palette = {
        named(NamedColor::red),    named(NamedColor::orange), named(NamedColor::yellow),
        named(NamedColor::green),  named(NamedColor::mint),   named(NamedColor::teal),
        named(NamedColor::cyan),   named(NamedColor::blue),   named(NamedColor::indigo),
        named(NamedColor::purple), named(NamedColor::pink),   named(NamedColor::brown),
        named(NamedColor::white),  named(NamedColor::black)};
    return palette;
}

const std::vector<Color> &Color::quickSelectDefaults() {
    static const std::vector<Color> colors = {named(NamedColor::red), named(NamedColor::yellow),
                                              named(NamedColor::green), named(NamedColor::cyan),
                                              named(NamedColor::purple)};
    return colors;
}
