#pragma once

#include <QColor>
#include <vector>

// The standard named colours of the user interface.
enum class NamedColor {
    red,
    orange,
    yellow,
    green,
    mint,
    teal,
    cyan,
    blue,
    indigo,
    purple,
    pink,
    brown,
    white,
    black,
    gray,
    clear
};

// The colour type of the user interface: sRGB components and opacity as
// doubles, kept exactly as given (no clamping, no rounding to 8 or 16 bits),
// so values survive storing and reloading unchanged.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const Color &) const = default;

    static Color named(NamedColor name);

    Color withAlpha(double opacity) const { return {red, green, blue, opacity}; }

    // Hue, saturation and brightness (HSV) with opacity, each 0...1 for
    // in-range colours; computed in double precision from the components as
    // they are, with no colour-space conversion. A grey has hue 0.
    struct HSBA {
        double hue = 0;
        double saturation = 0;
        double brightness = 0;
        double alpha = 1;
        bool operator==(const HSBA &) const = default;
    };
    HSBA hsba() const;
    // The colour of `hue` (0 and 1 both red), `saturation` and `brightness`.
    static Color fromHSB(double hue, double saturation, double brightness, double opacity = 1);

    // For painting: components clamped to 0...1.
    QColor toQColor() const;
    static Color fromQColor(const QColor &color);

    // The 14 standard colours: red, orange, yellow, green, mint, teal, cyan,
    // blue, indigo, purple, pink, brown, white, black.
    static const std::vector<Color> &defaultPalette();
    // The default quick colours: red, yellow, green, cyan, purple.
    static const std::vector<Color> &quickSelectDefaults();
};
