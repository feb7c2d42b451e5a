#pragma once

#include "model/DrawingTypes.h"
#include "platform/Color.h"

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

// A diamond inscribed in the largest square centred in a rectangle.
struct RhombusShape {
    QPainterPath path(const QRectF &rect) const;
};

// The halo's outline: a ring, a squircle or a rhombus of side `size` - 6,
// stroked 3 points wide in `color` over a soft glow of the same colour at half
// its opacity, centred in the view's square of side `size`.
struct HaloView {
    HaloShape shape = HaloShape::ring;
    Color color = Color::named(NamedColor::cyan);
    double size = 40;

    bool operator==(const HaloView &) const = default;

    static constexpr double kLineWidth = 3;
    static constexpr double kInset = 6;
    static constexpr double kGlowRadius = 4;

    // The outline's path, centred in a canvas of `canvas` size; empty when
    // the outline's frame has no area (size 6 or less).
    QPainterPath outlinePath(const QSizeF &canvas) const;
    void paint(QPainter &painter, QSizeF canvas) const;
};
