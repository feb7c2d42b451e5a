#include "spotlight/SpotlightWindow.h"

#include "platform/Compositing.h"
#include "platform/EventMonitor.h"
#include "platform/WindowChrome.h"
#include "platform/X11.h"
#include "spotlight/LensGeometry.h"

#include <algorithm>
#include <cmath>

QRegion SpotlightView::dimmedRegion(const QSize &size, double dpr) const {
    const QRect all(QPoint(0, 0), (QSizeF(size) * dpr).toSize());
    const double r = std::max(0.0, radius) * dpr;
    if (r < 0.5)
        return all;
    const QPointF centre = cursorLocation * dpr;
    const QRect circle(int(std::lround(centre.x() - r)), int(std::lround(centre.y() - r)),
                       int(std::lround(2 * r)), int(std::lround(2 * r)));
    return QRegion(all).subtracted(QRegion(circle, QRegion::Ellipse));
}

std::uint32_t SpotlightView::dimPixel(bool composited) const {
    const double i = std::clamp(intensity, 0.0, 1.0);
    if (composited)
        return std::uint32_t(std::lround(255 * i)) << 24;
    const auto grey = std::uint32_t(std::lround(128 * (1 - i)));
    return 0xff000000u | grey << 16 | grey << 8 | grey;
}

SpotlightWindow::SpotlightWindow(const QRectF &frame) {
    WindowChrome::makeFloatingPanel(this, {.clear = true});
    // No backing store: the X server draws the window from its background pixel.
    setAttribute(Qt::WA_PaintOnScreen);
    WindowChrome::setFrame(this, frame);
    m_view = SpotlightView{LensGeometry::viewPoint(EventMonitor::mouseLocation(), frame), 150.0, 0.7};
    connect(&Compositing::instance(), &Compositing::activeChanged, this, [this] { fill(); });
    reshape();
    fill();
}

void SpotlightWindow::setRootView(const SpotlightView &view) {
    const SpotlightView old = m_view;
    m_view = view;
    if (old.cursorLocation != view.cursorLocation || old.radius != view.radius)
        reshape();
    if (old.intensity != view.intensity)
        fill();
}

void SpotlightWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    reshape();
}

void SpotlightWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    fill();
    // Once mapped, the compositing manager is told to read the shape again (see reshape()).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (Compositing::instance().isActive() && isVisible())
                WindowChrome::orderFront(this);
        },
        Qt::QueuedConnection);
}

void SpotlightWindow::reshape() {
    const QRegion shape = m_view.dimmedRegion(size(), devicePixelRatioF());
    if (shape == m_shape && m_reshapes > 0)
        return;
    m_shape = shape;
    ++m_reshapes;
    WindowChrome::changeShape(this, WindowChrome::ShapeChange::set, shape);
    // Some compositing managers read a window's shape again only when it is
    // configured: raising the top window changes nothing else.
    if (Compositing::instance().isActive() && isVisible())
        WindowChrome::orderFront(this);
}

void SpotlightWindow::fill() {
    xcb_connection_t *c = X11::qtConnection();
    if (!c)
        return;
    const xcb_window_t id = WindowChrome::nativeId(this);
    const std::uint32_t pixel = m_view.dimPixel(Compositing::instance().isActive());
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(c, 0, id, 0, 0, 0, 0);
    xcb_flush(c);
}
