#include "platform/WindowChrome.h"

#include "platform/Screens.h"

#include <QGuiApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace WindowChrome {

namespace {

constexpr const char *kFloatingPanelProperty = "quorrivelFloatingPanel";

xcb_connection_t *x11Connection() {
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    auto reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

} // namespace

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
}

bool isFloatingPanel(const QWidget *window) {
    return window->property(kFloatingPanelProperty).toBool();
}

void makeFloatingClearWindow(QWidget *window) {
    window->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::NoDropShadowWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
}

void showOnAllDesktops(QWidget *window) {
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    window->winId(); // creates the native window
    const xcb_window_t id = xcb_window_t(window->winId());
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    if (window->isVisible()) {
        // A mapped window asks the window manager through a client message.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atom(c, "_NET_WM_DESKTOP");
        event.data.data32[0] = allDesktops;
        event.data.data32[1] = 1;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_flush(c);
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

void setFrame(QWidget *window, const QRectF &frame) {
    window->setGeometry(Screens::toQt(frame).toRect());
}

QRectF frame(const QWidget *window) {
    return Screens::fromQt(QRectF(window->geometry()));
}

void orderFront(QWidget *window, bool activate) {
    // show() alone leaves a minimised window minimised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    if (activate)
        window->activateWindow();
}

} // namespace WindowChrome
