/*
 * Keeps a plain X child window inside a widget's native window, using Qt's own xcb connection.
 * Each setter first compares the request with the cached state and returns when nothing would
 * change. Otherwise it updates the cache, counts one request and, when the window exists, sends
 * that request and flushes it at once. Without a connection no window is made, but the setters
 * still record and count.
 */
#include "platform/ChildWindow.h"

#include "platform/X11.h"

#include <QWidget>
#include <xcb/shape.h>

ChildWindow::ChildWindow(QWidget *parent, std::uint32_t pixel) {
    m_connection = X11::qtConnection();
    // Without a connection m_id stays XCB_NONE, which every later step checks before sending.
    if (!m_connection)
        return;
    const auto parentId = xcb_window_t(parent->winId()); // the parent's native window, with its visual
    m_hasShape = X11::hasExtension(m_connection, &xcb_shape_id);
    m_id = xcb_generate_id(m_connection);
    // The parent's depth, visual, colormap and border; no events selected.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_id, parentId, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &pixel);
    // Clicks go through to what lies below, as through the parent.
    X11::passClicksThrough(m_connection, m_id);
    xcb_flush(m_connection);
}

ChildWindow::~ChildWindow() {
    // On a broken connection the requests would fail, so none is sent.
    if (m_id && !xcb_connection_has_error(m_connection)) {
        xcb_destroy_window(m_connection, m_id);
        xcb_flush(m_connection);
    }
}

void ChildWindow::setGeometry(const QRect &geometry) {
    // X refuses a zero width or height, so a 0x5 request becomes 1x5.
    const QRect wanted(geometry.topLeft(), geometry.size().expandedTo(QSize(1, 1)));
    if (wanted == m_geometry)
        return;
    // Values must follow the mask bits in ascending order (x, y, width, height); a move alone
    // sends two values.
    std::uint16_t mask = 0;
    std::uint32_t values[4];
    int n = 0;
    if (wanted.topLeft() != m_geometry.topLeft()) {
        values[n++] = std::uint32_t(wanted.x());
        values[n++] = std::uint32_t(wanted.y());
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
    }
    if (wanted.size() != m_geometry.size()) {
        values[n++] = std::uint32_t(wanted.width());
        values[n++] = std::uint32_t(wanted.height());
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    }
    m_geometry = wanted;
    // Counted even when there is no window.
    ++m_requests;
    if (m_id) {
        xcb_configure_window(m_connection, m_id, mask, values);
        xcb_flush(m_connection);
    }
}

void ChildWindow::setShape(const QRegion &shape) {
    // Before the first call m_shape holds nothing, so any region, the empty one included, gets
    // sent.
    if (m_shape == shape)
        return;
    m_shape = shape;
    ++m_requests;
    if (m_id && m_hasShape) {
        const std::vector<xcb_rectangle_t> rects = X11::rectangles(shape);
        // SO_SET replaces the whole bounding shape; an empty region yields no rectangles and so
        // hides the window.
        xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_UNSORTED, m_id, 0, 0, std::uint32_t(rects.size()),
                             rects.data());
        xcb_flush(m_connection);
    }
}

void ChildWindow::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    ++m_requests;
    if (m_id) {
        if (visible)
            xcb_map_window(m_connection, m_id);
        else
            xcb_unmap_window(m_connection, m_id);
        xcb_flush(m_connection);
    }
}
