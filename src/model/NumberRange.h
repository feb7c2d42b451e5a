#pragma once

#include <algorithm>
#include <cmath>

// The values a number option takes, and the step the settings window moves it by.
struct NumberRange {
    double minimum = 0;
    double maximum = 0;
    double step = 1;

    bool operator==(const NumberRange &) const = default;

    bool contains(double value) const { return value >= minimum && value <= maximum; }

    // `value` brought into the range; a NaN or an infinity is no number at all
    // and gives `fallback`.
    double clamp(double value, double fallback) const {
        return std::isfinite(value) ? std::clamp(value, minimum, maximum) : fallback;
    }
};
