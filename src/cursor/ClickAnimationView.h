#pragma once

#include "model/DrawingTypes.h"
#include "platform/Color.h"

#include <QSizeF>

class QPainter;

// The mark of one click: a circle (pulse) or three concentric rings (ripple)
// that grow from 0.1 to 1.5 times `size` while they fade out, centred in the
// canvas. `scale` and `opacity` are the animation's state.
struct ClickAnimationView {
    Color color = Color::named(NamedColor::cyan);
    double size = 60;
    ClickAnimationType type = ClickAnimationType::pulse;
    bool isRightClick = false;
    double scale = kStartScale;
    double opacity = 1.0;

    static constexpr double kStartScale = 0.1;
    static constexpr double kEndScale = 1.5;
    static constexpr double kDuration = 0.4; // seconds
    static constexpr int kRippleRings = 3;

    // The state `progress` (0 start, 1 end) of the way along the animation's
    // ease-out curve.
    ClickAnimationView atProgress(double progress) const;

    // Diameter of ring `i` (0 for the pulse's circle) at the current scale.
    double ringDiameter(int i) const { return size * scale * (1 + 0.3 * i); }
    double lineWidth() const;

    // The side of a square canvas that holds the whole animation: the largest
    // ring at its end with its line.
    static double canvasSide(double size);

    void paint(QPainter &painter, QSizeF canvas) const;
};
