/*
 * Draws a hue and saturation disc at a given brightness and turns presses and drags on it into
 * picked signals. setHueSaturation and setBrightness store their values and repaint, while a pick
 * only emits. The indicator therefore moves only once the owner hands the new values back. pick
 * and indicatorCentre convert between positions in the wheel square and hue with saturation, each
 * undoing the other inside the disc.
 */
#include "toolbar/HueSaturationPicker.h"

#include "platform/Color.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

HueSaturationPicker::HueSaturationPicker(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HueSaturationPicker::setHueSaturation(double hue, double saturation) {
    m_hue = hue;
    m_saturation = saturation;
    update();
}

void HueSaturationPicker::setBrightness(double brightness) {
    m_brightness = brightness;
    update();
}

// The largest centred square: a 200 by 150 widget gives a 150 square at (25, 0).
QRectF HueSaturationPicker::wheelSquare() const {
    const double side = std::min(width(), height());
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

// Worked example, radius 100: a point straight above the centre gives atan2 = -π/2, so hue 0. A
// point to the right gives 0.25 and one to the left 0.75; because y grows downward, hue grows
// clockwise. Saturation is distance over radius clamped to 0–1, and a zero radius gives 0.
HueSaturationPicker::Pick HueSaturationPicker::pick(QPointF position, double radius) {
    const double dx = position.x() - radius;
    const double dy = position.y() - radius;
    const double distance = std::sqrt(dx * dx + dy * dy);
    double hue = (std::atan2(dy, dx) + M_PI / 2) / (2 * M_PI);
    if (hue < 0)
        hue += 1;
    const double saturation = radius > 0 ? std::min(std::max(distance / radius, 0.0), 1.0) : 0.0;
    return {hue, saturation};
}

// The inverse of pick: hue 0.25, saturation 1 and radius 100 give angle 0 and the point (200,
// 100).
QPointF HueSaturationPicker::indicatorCentre(double hue, double saturation, double radius) {
    const double angle = hue * 2 * M_PI - M_PI / 2;
    const double distance = radius * saturation;
    return {radius + std::cos(angle) * distance, radius + std::sin(angle) * distance};
}

void HueSaturationPicker::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = wheelSquare();
    const double radius = square.width() / 2;
    if (radius <= 0)
        return;
    const QPointF centre = square.center();
    painter.setPen(Qt::NoPen);

    // Saturation layer: grey of this brightness at the centre to full colour at the rim.
    QRadialGradient saturationGradient(centre, radius);
    saturationGradient.setColorAt(0, Color::fromHSB(m_hue, 0, m_brightness).toQColor());
    saturationGradient.setColorAt(1, Color::fromHSB(m_hue, 1, m_brightness).toQColor());
    painter.setBrush(saturationGradient);
    painter.drawEllipse(square);

    // Hue layer, over the whole disc: hue 0 at 12 o'clock, growing clockwise.
    // A conical gradient runs counter-clockwise from its start angle, so hue h sits at 1 - h.
    QConicalGradient hueGradient(centre, 90);
    for (int step = 0; step <= 12; ++step) {
        // Steps 0 and 12 both get hue 0, closing the circle, while step 1 gets 11/12.
        const double hue = ((12 - step) % 12) / 12.0;
        hueGradient.setColorAt(step / 12.0, Color::fromHSB(hue, 1, m_brightness).toQColor());
    }
    painter.setBrush(hueGradient);
    painter.drawEllipse(square);

    // Indicator: a white ring of 24 points with a faint shadow.
    const QPointF at = square.topLeft() + indicatorCentre(m_hue, m_saturation, radius);
    const double r = indicatorDiameter / 2;
    painter.setBrush(Qt::NoBrush);
    // The widest, faintest stroke is drawn first and the white one last, so the shadow shows only
    // around the white ring.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.15f), 5));
    painter.drawEllipse(at, r, r);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.3f), 3));
    painter.drawEllipse(at, r, r);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(at, r, r);
}

void HueSaturationPicker::pickAt(QPointF position) {
    const QRectF square = wheelSquare();
    // Makes the position relative to the square's corner, matching pick's frame, which has the
    // centre at (radius, radius).
    const Pick result = pick(position - square.topLeft(), square.width() / 2);
    emit picked(result.hue, result.saturation);
}

void HueSaturationPicker::mousePressEvent(QMouseEvent *event) {
    // Any other button goes to QWidget's handler and starts no drag.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    pickAt(event->position());
}

void HueSaturationPicker::mouseMoveEvent(QMouseEvent *event) {
    // The drag keeps reporting outside the disc and outside the widget.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        pickAt(event->position());
}
