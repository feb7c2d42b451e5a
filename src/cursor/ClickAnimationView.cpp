/*
 * Computes and paints one frame of the click mark: atProgress maps linear progress through a
 * shared ease-out curve to scale and opacity, and paint draws a circle or rings from those two
 * values.
 */
#include "cursor/ClickAnimationView.h"

#include <QEasingCurve>
#include <QPainter>
#include <cmath>

namespace {

// The ease-out timing curve: a cubic Bezier through (0.0, 0.0) and (0.58, 1.0).
const QEasingCurve &easeOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

} // namespace

ClickAnimationView ClickAnimationView::atProgress(double progress) const {
    // Progress outside 0..1 is clamped; at 1, t is 1, giving scale 1.5 and opacity 0, which paint
    // draws as nothing.
    const double t = easeOut().valueForProgress(std::clamp(progress, 0.0, 1.0));
    ClickAnimationView view = *this;
    view.scale = kStartScale + (kEndScale - kStartScale) * t;
    view.opacity = 1.0 - t;
    return view;
}

double ClickAnimationView::lineWidth() const {
    if (type == ClickAnimationType::ripple)
        return 2;
    return isRightClick ? 4 : 3;
}

double ClickAnimationView::canvasSide(double size) {
    const double largest = kEndScale * size * (1 + 0.3 * (kRippleRings - 1));
    // Room for the widest line and a pixel of antialiasing on each side; even,
    // so the centre falls on a pixel corner as the click point does.
    const double side = std::ceil(largest + 4 + 2);
    // Example: size 61 gives 1.5 × 61 × 1.6 = 146.4, plus 6 is 152.4, ceil 153, odd, so the side
    // is 154.
    return std::fmod(side, 2) == 0 ? side : side + 1;
}

void ClickAnimationView::paint(QPainter &painter, QSizeF canvas) const {
    if (type == ClickAnimationType::none || opacity <= 0)
        return;
    const QPointF centre(canvas.width() / 2, canvas.height() / 2);
    const QColor qcolor = color.toQColor();
    // Saved and restored so the caller's painter keeps its pen, brush and opacity.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (type == ClickAnimationType::pulse) {
        const double r = ringDiameter(0) / 2;
        painter.setOpacity(opacity);
        painter.setPen(QPen(qcolor, lineWidth()));
        painter.drawEllipse(centre, r, r);
    } else {
        for (int i = 0; i < kRippleRings; ++i) {
            QColor ringColor = qcolor;
            // Ripple rings fade twice: the pen's alpha takes opacity × 0.7 and the painter's
            // opacity drops by 0.2 per ring, so at opacity 0.5 ring 2 has pen alpha 0.35 of the
            // colour's under painter opacity 0.3.
            ringColor.setAlphaF(float(qcolor.alphaF() * opacity * 0.7));
            const double r = ringDiameter(i) / 2;
            painter.setOpacity(opacity * (1 - 0.2 * i));
            painter.setPen(QPen(ringColor, lineWidth()));
            painter.drawEllipse(centre, r, r);
        }
    }
    painter.restore();
}
