#include "spotlight/SpotlightWindow.h"

#include "platform/EventMonitor.h"
#include "platform/WindowChrome.h"
#include "spotlight/LensGeometry.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

void SpotlightView::paint(QPainter &painter, const QRectF &clip) const {
    painter.save();
    painter.setClipRect(clip);
    // Source mode writes the layer as it is, so the window's old pixels never show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(clip, QColor::fromRgbF(0, 0, 0, float(std::clamp(intensity, 0.0, 1.0))));
    if (radius > 0 && circleBounds().intersects(clip)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::transparent);
        painter.drawEllipse(cursorLocation, radius, radius);
    }
    painter.restore();
}

QRectF SpotlightView::circleBounds() const {
    const double r = std::max(0.0, radius) + 1.0;
    return {cursorLocation.x() - r, cursorLocation.y() - r, 2 * r, 2 * r};
}

SpotlightWindow::SpotlightWindow(const QRectF &frame) {
    WindowChrome::makeFloatingPanel(this, {.clear = true});
    WindowChrome::setFrame(this, frame);
    m_view = SpotlightView{LensGeometry::viewPoint(EventMonitor::mouseLocation(), frame), 150.0, 0.7};
}

void SpotlightWindow::setRootView(const SpotlightView &view) {
    const SpotlightView old = m_view;
    m_view = view;
    if (old.radius == view.radius && old.intensity == view.intensity) {
        if (old.cursorLocation != view.cursorLocation)
            update(QRegion(old.circleBounds().toAlignedRect()) + QRegion(view.circleBounds().toAlignedRect()));
        return;
    }
    update();
}

void SpotlightWindow::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    for (const QRect &rect : event->region())
        m_view.paint(painter, rect);
}
