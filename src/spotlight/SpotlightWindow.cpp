#include "spotlight/SpotlightWindow.h"

#include "platform/ChildWindow.h"
#include "platform/Compositing.h"
#include "platform/EventMonitor.h"
#include "platform/WindowChrome.h"
#include "platform/X11.h"
#include "spotlight/LensGeometry.h"

#include <algorithm>
#include <cmath>

QRect SpotlightView::circleBounds(double dpr) const {
    const double r = std::max(0.0, radius) * dpr;
    if (r < 0.5)
        return {};
    const QPointF centre = cursorLocation * dpr;
    return {int(std::lround(centre.x() - r)), int(std::lround(centre.y() - r)), int(std::lround(2 * r)),
            int(std::lround(2 * r))};
}

QRegion SpotlightView::dimmedRegion(const QSize &size, double dpr) const {
    const QRect all(QPoint(0, 0), (QSizeF(size) * dpr).toSize());
    const QRect circle = circleBounds(dpr);
    if (circle.isEmpty())
        return all;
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
    setWindowTitle(QStringLiteral("Quorrivel Spotlight"));
    WindowChrome::makeFloatingPanel(this, {.clear = true});
    // No backing store: the X server draws the window from its background pixel.
    setAttribute(Qt::WA_PaintOnScreen);
    WindowChrome::setFrame(this, frame);
    // Pixel 0 of the 32-bit visual: fully transparent.
    m_clearCircle = std::make_unique<ChildWindow>(this, 0);
    m_view = SpotlightView{LensGeometry::viewPoint(EventMonitor::mouseLocation(), frame), 150.0, 0.7};
    // Laid out first: when the compositor goes, the circle is cut out (and its
    // window, which would show black, unmapped) before the window turns grey.
    connect(&Compositing::instance(), &Compositing::activeChanged, this, [this] {
        layOut();
        fill();
    });
    layOut();
    fill();
}

SpotlightWindow::~SpotlightWindow() = default;

void SpotlightWindow::setRootView(const SpotlightView &view) {
    const SpotlightView old = m_view;
    m_view = view;
    if (old.cursorLocation != view.cursorLocation || old.radius != view.radius)
        layOut();
    if (old.intensity != view.intensity)
        fill();
}

void SpotlightWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut();
}

void SpotlightWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    fill();
}

void SpotlightWindow::layOut() {
    const double dpr = devicePixelRatioF();
    const QRect circle = m_view.circleBounds(dpr);
    // On a switch the new way's circle is in place before the old one goes,
    // so the circle never flashes dim (or black, the child's pixel shown raw).
    if (Compositing::instance().isActive()) {
        if (!circle.isEmpty()) {
            m_clearCircle->setShape(QRegion(QRect(QPoint(0, 0), circle.size()), QRegion::Ellipse));
            m_clearCircle->setGeometry(circle);
        }
        m_clearCircle->setVisible(!circle.isEmpty());
        setWindowShape(std::nullopt);
    } else {
        setWindowShape(m_view.dimmedRegion(size(), dpr));
        m_clearCircle->setVisible(false);
    }
}

void SpotlightWindow::setWindowShape(const std::optional<QRegion> &shape) {
    if (shape == m_windowShape)
        return;
    m_windowShape = shape;
    ++m_reshapes;
    if (shape)
        WindowChrome::changeShape(this, WindowChrome::ShapeChange::set, *shape);
    else
        WindowChrome::removeShape(this);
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
