#include "platform/WindowChrome.h"

#include "platform/Screens.h"

#include <QGuiApplication>
#include <QWidget>
#include <QEvent>
#include <QPalette>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <vector>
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

void sendWindowState(xcb_connection_t *c, xcb_window_t id, const std::vector<xcb_atom_t> &states) {
    // Asks for each state as a mapped window does; on an unmapped window the
    // property itself is read by the window manager when the window maps.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (const xcb_atom_t state : states) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atom(c, "_NET_WM_STATE");
        event.data.data32[0] = 1; // add
        event.data.data32[1] = state;
        event.data.data32[3] = 1; // from an application
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }
}

// Adds the panel's desktop states to the window's _NET_WM_STATE before it is
// mapped (Qt merges its own states into what it finds there).
void applyPanelStates(QWidget *window) {
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const std::vector<xcb_atom_t> wanted{atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER"),
                                         atom(c, "_NET_WM_STATE_STICKY"), atom(c, "_NET_WM_STATE_ABOVE")};
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> states;
    auto reply = xcb_get_property_reply(c, xcb_get_property(c, 0, id, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        states.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    for (const xcb_atom_t state : wanted) {
        if (std::find(states.begin(), states.end(), state) == states.end())
            states.push_back(state);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    if (window->isVisible())
        sendWindowState(c, id, wanted);
    xcb_flush(c);
    showOnAllDesktops(window);
}

// Applies the desktop states each time the window is about to map.
class PanelStates : public QObject {
public:
    explicit PanelStates(QWidget *window) : QObject(window) { window->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && !event->spontaneous())
            applyPanelStates(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void makeFloatingPanel(QWidget *window, FloatingPanelStyle style) {
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                            Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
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
    new PanelStates(window);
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
