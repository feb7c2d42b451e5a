/*
 * Catches pointer input for a Qt window through an input-only, override-redirect X window on the
 * root that is kept over the window's native geometry. Button, motion and enter/leave events that
 * reach the catcher are turned into Qt events and delivered synchronously to the widget's QWindow,
 * as if they had hit it. Holes cut from the catcher's input shape let the pointer reach what lies
 * below there. setActive maps or unmaps the catcher, the Qt event filter follows the widget's
 * moves and resizes, and the native filter does the translation. Without an X connection none of
 * this happens.
 */
#include "platform/ClickCatcher.h"

#include "platform/Screens.h"
#include "platform/X11.h"
#include "platform/events/XButtons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/shape.h>

using XButtons::qtButton;
using XButtons::qtButtons;
using XButtons::qtModifiers;

ClickCatcher::ClickCatcher(QWidget *window) : QObject(window), m_window(window) {
    m_connection = X11::qtConnection();
    if (!m_connection)
        return;
    const xcb_window_t root = X11::root(m_connection);
    m_id = xcb_generate_id(m_connection);
    // Values follow the mask bits in order: override-redirect first (1, so the window manager
    // leaves the window alone), then the event mask.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                           XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                           XCB_EVENT_MASK_LEAVE_WINDOW};
    // An input-only window has no depth, hence 0; as a child of the root its coordinates are
    // screen coordinates.
    xcb_create_window(m_connection, 0, m_id, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_flush(m_connection);
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ClickCatcher::~ClickCatcher() {
    if (!m_connection)
        return;
    // The native filter is removed even on a broken connection; only the X requests are skipped.
    QCoreApplication::instance()->removeNativeEventFilter(this);
    if (xcb_connection_has_error(m_connection))
        return;
    setActive(false);
    xcb_destroy_window(m_connection, m_id);
    xcb_flush(m_connection);
}

void ClickCatcher::setActive(bool active) {
    if (active == m_active || !m_connection)
        return;
    m_active = active;
    if (active) {
        // Clearing the cached geometry makes place() configure the window again, even if the
        // widget has not moved since the last activation.
        m_native = QRect();
        place();
        xcb_map_window(m_connection, m_id);
    } else {
        xcb_unmap_window(m_connection, m_id);
    }
    xcb_flush(m_connection);
}

void ClickCatcher::place() {
    const QRect native = Screens::qtToNative(m_window->geometry());
    // An empty geometry leaves the last placement in force.
    if (native == m_native || native.isEmpty())
        return;
    m_native = native;
    const std::uint32_t values[] = {std::uint32_t(native.x()), std::uint32_t(native.y()),
                                    std::uint32_t(native.width()), std::uint32_t(native.height())};
    xcb_configure_window(m_connection, m_id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // The input rectangles are sized from the window, so they are rebuilt after a resize; with no
    // holes the default shape already covers any size.
    if (!m_holes.isEmpty())
        setInputShape();
}

void ClickCatcher::setHoles(const QRegion &holes) {
    if (holes == m_holes || !m_connection)
        return;
    m_holes = holes;
    setInputShape();
    xcb_flush(m_connection);
}

// Sends without flushing; setHoles flushes itself, and place() is always followed by a flush.
void ClickCatcher::setInputShape() {
    if (!X11::hasExtension(m_connection, &xcb_shape_id))
        return;
    if (m_holes.isEmpty()) {
        // A NONE mask restores the default input shape, the whole window.
        xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, m_id, 0, 0, XCB_PIXMAP_NONE);
        return;
    }
    // Placed yet or not, the catcher covers the window.
    const QRect whole(QPoint(0, 0), Screens::qtToNative(m_window->geometry()).size());
    // For a 100x50 catcher with a hole at (10,10,20,20), input covers everything but that square.
    const std::vector<xcb_rectangle_t> rects = X11::rectangles(QRegion(whole).subtracted(m_holes));
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, m_id,
                         0, 0, std::uint32_t(rects.size()), rects.data());
}

bool ClickCatcher::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && m_active &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        place();
        xcb_flush(m_connection);
    }
    return QObject::eventFilter(watched, event);
}

bool ClickCatcher::nativeEventFilter(const QByteArray &type, void *message, qintptr *) {
    if (type != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events sent with SendEvent; masking it handles those like real ones.
    const std::uint8_t kind = event->response_type & 0x7f;
    if (!m_active)
        return false;

    QWindow *target = m_window->windowHandle();
    if (!target)
        return false;
    // Local positions are root positions minus the last placement: a click at root (250,130) on a
    // catcher at (200,100) arrives at (50,30).
    const QPoint origin = m_native.topLeft();
    switch (kind) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        auto *e = reinterpret_cast<xcb_button_press_event_t *>(event);
        if (e->event != m_id)
            return false;
        const Qt::MouseButton button = qtButton(e->detail);
        // Buttons that qtButton cannot map are swallowed, so Qt sees neither press nor release for
        // them.
        if (button == Qt::NoButton)
            return true;
        const bool press = kind == XCB_BUTTON_PRESS;
        // The press gave Qt's connection the pointer for the catcher; let it go, so a
        // drag can take it for the shaped window itself.
        if (press)
            xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        // The X state holds the buttons as they were before this event, so the button is added on
        // a press and cleared on a release: a lone left press gives Left, its release gives none.
        Qt::MouseButtons buttons = qtButtons(e->state);
        buttons.setFlag(button, press);
        const QPointF global(e->root_x, e->root_y);
        // Synchronous delivery means the widget has handled the event before this filter returns.
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            target, e->time, global - origin, global, buttons, button,
            press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, qtModifiers(e->state));
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        auto *e = reinterpret_cast<xcb_motion_notify_event_t *>(event);
        if (e->event != m_id)
            return false;
        const QPointF global(e->root_x, e->root_y);
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            target, e->time, global - origin, global, qtButtons(e->state), Qt::NoButton, QEvent::MouseMove,
            qtModifiers(e->state));
        return true;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        auto *e = reinterpret_cast<xcb_enter_notify_event_t *>(event);
        if (e->event != m_id)
            return false;
        const QPointF global(e->root_x, e->root_y);
        // Leave carries no position; enter places the pointer in the window.
        if (kind == XCB_ENTER_NOTIFY)
            QWindowSystemInterface::handleEnterEvent<QWindowSystemInterface::SynchronousDelivery>(
                target, global - origin, global);
        else
            QWindowSystemInterface::handleLeaveEvent<QWindowSystemInterface::SynchronousDelivery>(target);
        return true;
    }
    default:
        // Events of other kinds always go on to Qt untouched.
        return false;
    }
}
