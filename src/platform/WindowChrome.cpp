#include "platform/WindowChrome.h"

#include "platform/Diagnostics.h"
#include "platform/Screens.h"
#include "platform/StackingKeeper.h"
#include "platform/X11.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace WindowChrome {

namespace {

constexpr const char *kFloatingPanelProperty = "quorrivelFloatingPanel";
constexpr const char *kCarrierProperty = "quorrivelPanelCarrier";

// The X window a panel that follows the pointer sits in: override-redirect,
// of the panel's visual, input-transparent, at the panel's frame. The program
// selects no events on it, so moving and raising it sends nothing back; the
// panel's own window stays at (0, 0) inside it and never hears of the moves.
// Mapped while the panel is shown. Lives as long as the panel.
class PanelCarrier : public QObject {
public:
    static PanelCarrier *of(const QWidget *panel) {
        return dynamic_cast<PanelCarrier *>(panel->property(kCarrierProperty).value<QObject *>());
    }

    static void attach(QWidget *panel, xcb_connection_t *c) {
        panel->winId(); // the panel's native window, with its flags and visual
        QWindow *handle = panel->windowHandle();
        const xcb_window_t panelId = xcb_window_t(panel->winId());
        auto *attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, panelId), nullptr);
        auto *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, panelId), nullptr);
        if (!handle || !attributes || !geometry) {
            free(attributes);
            free(geometry);
            return;
        }
        const xcb_visualid_t visual = attributes->visual;
        const std::uint8_t depth = geometry->depth;
        free(attributes);
        free(geometry);

        const xcb_window_t root = X11::root(c);
        const xcb_colormap_t colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, root, visual);
        const xcb_window_t id = xcb_generate_id(c);
        const QSize size = Screens::qtToNative(panel->geometry()).size().expandedTo(QSize(1, 1));
        // In the order of their mask bits; a border pixel is needed for a visual other than the root's.
        const std::uint32_t values[] = {0, 0, 1, colormap};
        xcb_create_window(
            c, depth, id, root, 0, 0, std::uint16_t(size.width()), std::uint16_t(size.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values);
        // Clicks go through to what lies below, as through the panel itself.
        X11::passClicksThrough(c, id);

        auto *carrier = new PanelCarrier(panel, c, id, colormap);
        panel->setProperty(kCarrierProperty, QVariant::fromValue<QObject *>(carrier));
        panel->installEventFilter(carrier);
        QCoreApplication::instance()->installEventFilter(carrier);
        // Qt embeds the panel's window as a child of the carrier, at (0, 0).
        panel->move(0, 0);
        handle->setParent(carrier->m_host);
        xcb_flush(c);
    }

    // Moves (and resizes) the carrier to `qtFrame`, in Qt's global geometry,
    // and raises it above its siblings if asked; one request, nothing comes back.
    void place(QWidget *panel, const QRect &qtFrame, bool raise) {
        std::uint32_t values[5];
        std::uint16_t mask = 0;
        int n = 0;
        if (qtFrame != m_frame) {
            if (qtFrame.size() != m_frame.size())
                panel->resize(qtFrame.size());
            m_frame = qtFrame;
            const QRect native = Screens::qtToNative(qtFrame);
            values[n++] = std::uint32_t(native.x());
            values[n++] = std::uint32_t(native.y());
            values[n++] = std::uint32_t(std::max(native.width(), 1));
            values[n++] = std::uint32_t(std::max(native.height(), 1));
            mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                    XCB_CONFIG_WINDOW_HEIGHT;
        }
        if (raise) {
            values[n++] = XCB_STACK_MODE_ABOVE;
            mask |= XCB_CONFIG_WINDOW_STACK_MODE;
        }
        if (!mask)
            return;
        xcb_configure_window(m_connection, m_id, mask, values);
        xcb_flush(m_connection);
    }

    QRect frame() const { return m_frame; }
    xcb_window_t id() const { return m_id; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == QCoreApplication::instance()) {
            // Qt quits only once it has closed every visible top-level widget,
            // and it cannot close one whose window has a parent, as the panel's
            // has: hidden first, the panel does not stop the program quitting.
            if (event->type() == QEvent::Quit)
                static_cast<QWidget *>(parent())->hide();
            return false;
        }
        // The application's filter sees every object's events too; only the panel's count here.
        if (watched != parent())
            return false;
        if (event->type() == QEvent::Show)
            xcb_map_window(m_connection, m_id);
        else if (event->type() == QEvent::Hide)
            xcb_unmap_window(m_connection, m_id);
        else
            return QObject::eventFilter(watched, event);
        xcb_flush(m_connection);
        return false;
    }

private:
    PanelCarrier(QWidget *panel, xcb_connection_t *c, xcb_window_t id, xcb_colormap_t colormap)
        : QObject(panel), m_connection(c), m_id(id), m_host(QWindow::fromWinId(id)) {
        // The panel's Qt window becomes a child of m_host, so m_host and the
        // X window may only go once the panel's own window is gone: at the end
        // of the panel's destruction, after this object (one of its children).
        QObject::connect(panel, &QObject::destroyed, [c, id, colormap, host = QPointer<QWindow>(m_host)] {
            delete host.data();
            xcb_destroy_window(c, id);
            xcb_free_colormap(c, colormap);
            xcb_flush(c);
        });
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_id;
    QWindow *m_host;
    QRect m_frame;
};

// Qt's connection when the server has the SHAPE extension; says once when it has not.
xcb_connection_t *shapeConnection() {
    xcb_connection_t *c = X11::qtConnection();
    if (!c)
        return nullptr;
    static const bool hasShape = [c] {
        const bool present = X11::hasExtension(c, &xcb_shape_id);
        if (!present)
            Diagnostics::printLine(QStringLiteral("The X server has no SHAPE extension: without a "
                                                  "compositing manager clear windows show black"));
        return present;
    }();
    return hasShape ? c : nullptr;
}

// Asks the window manager to activate the window as for a direct action of
// the user (EWMH source 2): the request came from the user elsewhere (the tray
// menu, a second start), and window managers that guard against focus stealing
// refuse an application's own request, leaving the window under a full-screen
// one. A window the window manager does not manage yet is asked once it shows,
// and only while the active window is still the one of the request: once the
// window manager activated it, or the user went on (minimised it, chose another
// window), a late request would take the focus back.
class UserActivation : public QObject {
public:
    static void request(QWidget *window) {
        xcb_connection_t *c = X11::qtConnection();
        QWindow *handle = window->windowHandle();
        if (!c || !handle || window->testAttribute(Qt::WA_X11DoNotAcceptFocus) ||
            handle->flags().testFlag(Qt::X11BypassWindowManagerHint))
            return;
        if (handle->isExposed()) {
            send(c, std::uint32_t(handle->winId()));
            return;
        }
        auto *pending = handle->findChild<UserActivation *>(QString(), Qt::FindDirectChildrenOnly);
        if (!pending) {
            pending = new UserActivation(handle);
            handle->installEventFilter(pending);
        }
        pending->m_activeAtRequest = activeWindow(c);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            if (xcb_connection_t *c = X11::qtConnection(); c && activeWindow(c) == m_activeAtRequest)
                send(c, std::uint32_t(static_cast<QWindow *>(watched)->winId()));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    explicit UserActivation(QWindow *window) : QObject(window) {}

    static xcb_window_t activeWindow(xcb_connection_t *c) {
        const auto cookie =
            xcb_get_property(c, 0, X11::root(c), X11::atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
        return X11::windowIn(
            X11::Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr)).get());
    }

    static void send(xcb_connection_t *c, xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = X11::atom(c, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // a direct action of the user
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, X11::root(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(c);
    }

    xcb_window_t m_activeAtRequest = XCB_WINDOW_NONE;
};

} // namespace

unsigned nativeId(QWidget *window) {
    if (!X11::qtConnection())
        return 0;
    if (const PanelCarrier *carrier = PanelCarrier::of(window))
        return carrier->id();
    return unsigned(window->winId());
}

static void shapeRectangles(xcb_connection_t *c, xcb_window_t window, ShapeChange change,
                            const QRegion &region) {
    const std::vector<xcb_rectangle_t> rects = X11::rectangles(region);
    const xcb_shape_op_t op = change == ShapeChange::set   ? XCB_SHAPE_SO_SET
                              : change == ShapeChange::add ? XCB_SHAPE_SO_UNION
                                                           : XCB_SHAPE_SO_SUBTRACT;
    xcb_shape_rectangles(c, op, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         std::uint32_t(rects.size()), rects.data());
    xcb_flush(c);
}

void changeShape(QWidget *window, ShapeChange change, const QRegion &region) {
    xcb_connection_t *c = shapeConnection();
    if (!c || (change != ShapeChange::set && region.isEmpty()))
        return;
    shapeRectangles(c, nativeId(window), change, region);
}

void removeShape(QWidget *window) {
    if (xcb_connection_t *c = shapeConnection()) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, nativeId(window), 0, 0, XCB_PIXMAP_NONE);
        xcb_flush(c);
    }
}

void makeFloatingPanel(QWidget *window, FloatingPanelStyle style) {
    // Left to itself by the window manager (override-redirect on X11): such a
    // window is mapped, moved and raised at once, without a frame, a task-bar
    // entry, focus or a desktop of its own. A managed window would wait for the
    // window manager at every map and move, and a click window that lives half
    // a second could miss much of its animation.
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                            Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::WindowTransparentForInput;
    if (style.clear)
        flags |= Qt::NoDropShadowWindowHint;
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->setFocusPolicy(Qt::NoFocus);
    if (style.clear) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        window->setAttribute(Qt::WA_NoSystemBackground);
    } else {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Qt::black);
        window->setPalette(palette);
        window->setAutoFillBackground(true);
    }
    window->setProperty(kFloatingPanelProperty, true);
    if (style.followsPointer) {
        if (xcb_connection_t *c = X11::qtConnection())
            PanelCarrier::attach(window, c);
    }
}

bool isFloatingPanel(const QWidget *window) {
    return window->property(kFloatingPanelProperty).toBool();
}

void setIgnoresMouseEvents(QWidget *window, bool ignores) {
    window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, ignores);
    window->setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
}

bool ignoresMouseEvents(const QWidget *window) {
    const QWindow *handle = window->windowHandle();
    return handle ? handle->flags().testFlag(Qt::WindowTransparentForInput)
                  : window->testAttribute(Qt::WA_TransparentForMouseEvents);
}

void changeInputUnderPointer(const std::function<void()> &change) {
    xcb_connection_t *c = X11::qtConnection();
    // A popup or a drag holds the pointer already: taking it would end their hold.
    if (!c || QApplication::activePopupWidget() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        change();
        return;
    }
    const xcb_window_t root = X11::root(c);
    const X11::Reply<xcb_grab_pointer_reply_t> grab(
        xcb_grab_pointer_reply(c,
                               xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr));
    const bool held = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    // The server finds the window under the pointer anew as the change
    // reaches it; others hear of the crossing only as the hold ends.
    change();
    if (held)
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void setFrame(QWidget *window, const QRectF &frame) {
    if (PanelCarrier *carrier = PanelCarrier::of(window))
        carrier->place(window, Screens::toQt(frame).toRect(), false);
    else
        window->setGeometry(Screens::toQt(frame).toRect());
}

QRectF frame(const QWidget *window) {
    if (const PanelCarrier *carrier = PanelCarrier::of(window))
        return Screens::fromQt(QRectF(carrier->frame()));
    return Screens::fromQt(QRectF(window->geometry()));
}

void orderFront(QWidget *window, bool activate) {
    // show() alone leaves a minimised window minimised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    if (PanelCarrier *carrier = PanelCarrier::of(window))
        carrier->place(window, carrier->frame(), true);
    else if (StackingKeeper *keeper = StackingKeeper::of(window))
        keeper->place(); // its front lies below other programs' unmanaged windows
    else
        window->raise();
    if (activate) {
        window->activateWindow();
        UserActivation::request(window);
    }
}

void placeInFront(QWidget *window, const QRectF &frame) {
    PanelCarrier *carrier = PanelCarrier::of(window);
    if (!carrier) {
        setFrame(window, frame);
        orderFront(window);
        return;
    }
    // Placed before it shows (the carrier is mapped when the panel shows), so
    // it does not show at its old place first.
    carrier->place(window, Screens::toQt(frame).toRect(), true);
    if (window->isHidden())
        window->show();
}

} // namespace WindowChrome
