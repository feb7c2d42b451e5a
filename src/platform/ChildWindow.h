#pragma once

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <optional>
#include <xcb/xcb.h>

class QWidget;

// An X window of the program's own inside a widget's native window, of the
// same depth and visual, that the X server fills with one pixel. It hears no
// events and lets every click through; each change is one request and nothing
// comes back. Off X11 it only keeps what it was asked for.
class ChildWindow {
public:
    // Unmapped, 1x1 at the parent's origin, filled with `pixel` (of the parent's visual).
    ChildWindow(QWidget *parent, std::uint32_t pixel);
    ~ChildWindow();
    ChildWindow(const ChildWindow &) = delete;
    ChildWindow &operator=(const ChildWindow &) = delete;

    // Where it sits in the parent, in device pixels; at least 1x1.
    void setGeometry(const QRect &geometry);
    // Its bounding shape (X SHAPE extension), in its own device pixels. Without
    // the extension the whole window shows.
    void setShape(const QRegion &shape);
    void setVisible(bool visible);

    QRect geometry() const { return m_geometry; }
    // None until a shape is set: the whole window.
    std::optional<QRegion> shape() const { return m_shape; }
    bool isVisible() const { return m_visible; }
    // The requests it has sent since it was created (off X11: would have
    // sent); a change to what it already is sends none.
    int requestCount() const { return m_requests; }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_id = XCB_NONE;
    bool m_hasShape = false;
    QRect m_geometry{0, 0, 1, 1};
    std::optional<QRegion> m_shape;
    bool m_visible = false;
    int m_requests = 0;
};
