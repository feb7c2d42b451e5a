#include "toolbar/ColorSwatchView.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr double ringMargin =
    4; // ring frame is 2 points larger on each side; 2 more for its stroke and shadow
} // namespace

ColorSwatchView::ColorSwatchView(const Color &color, bool isSelected, double size, QWidget *parent)
    : QAbstractButton(parent), m_color(color), m_selected(isSelected), m_size(size) {
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
}

QSize ColorSwatchView::sizeHint() const {
    const int side = int(std::ceil(m_size + 2 * ringMargin));
    return {side, side};
}

QRectF ColorSwatchView::fillFrame() const {
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - m_size / 2, centre.y() - m_size / 2, m_size, m_size};
}

QRectF ColorSwatchView::ringFrame() const {
    return fillFrame().adjusted(-2, -2, 2, 2);
}

void ColorSwatchView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color.toQColor());
    painter.drawEllipse(fillFrame());
    // A faint hairline just inside the edge, so a swatch the colour of the
    // menu (white on a light one) still reads as a swatch and not as a gap.
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.25f);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outline, 1));
    painter.drawEllipse(fillFrame().adjusted(0.5, 0.5, -0.5, -0.5));
    if (!m_selected)
        return;
    // A soft shadow under the ring alone: wider, faint strokes below the white one.
    for (double spread : {4.0, 3.0}) {
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.3f * (5 - spread) / 3), 2 + spread));
        painter.drawEllipse(ringFrame());
    }
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(ringFrame());
}
