#include "platform/KeyboardFocus.h"

#include "platform/X11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <vector>
#include <xcb/xcb.h>

namespace KeyboardFocus {

namespace {

// The X server's time now (Qt reads it from a property change of its own, a
// round trip): a focus change at an older time than the last one is dropped.
xcb_timestamp_t serverTime() {
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    void *time = native ? native->nativeResourceForIntegration("gettimestamp") : nullptr;
    return time ? xcb_timestamp_t(quintptr(time)) : xcb_timestamp_t(XCB_CURRENT_TIME);
}

// A root window property that holds one window, XCB_NONE when it is missing.
xcb_window_t rootWindowProperty(xcb_connection_t *c, const char *name) {
    xcb_window_t value = XCB_NONE;
    const X11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, X11::root(c), X11::atom(c, name), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply.get()) == 4)
        std::memcpy(&value, xcb_get_property_value(reply.get()), 4);
    return value;
}

// Who holds the keyboard: the X input focus and where it goes should its
// window go. `window` is a window, XCB_NONE (the keyboard goes nowhere) or
// XCB_INPUT_FOCUS_POINTER_ROOT (it goes to the window under the pointer).
struct Holder {
    xcb_window_t window = XCB_NONE;
    std::uint8_t revertTo = XCB_INPUT_FOCUS_NONE;
};

// The X input focus as the server has it. The window manager's word
// (_NET_ACTIVE_WINDOW) is not taken for it: i3 names a window active that it
// focused with WM_TAKE_FOCUS, which a window that refuses the keyboard lets pass.
Holder inputFocus(xcb_connection_t *c) {
    const X11::Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply ? Holder{reply->focus, reply->revert_to} : Holder{};
}

bool windowManagerSupports(xcb_connection_t *c, const char *name) {
    const xcb_atom_t wanted = X11::atom(c, name);
    auto *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, X11::root(c), X11::atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024),
        nullptr);
    bool found = false;
    if (reply && reply->type == XCB_ATOM_ATOM) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count && !found; ++i)
            found = atoms[i] == wanted;
    }
    free(reply);
    return found && rootWindowProperty(c, "_NET_SUPPORTING_WM_CHECK") != XCB_NONE;
}

bool windowExists(xcb_connection_t *c, xcb_window_t window) {
    // The error for a window that is gone is taken here, not left for Qt to report.
    xcb_generic_error_t *error = nullptr;
    auto *reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error);
    const bool exists = reply != nullptr;
    free(reply);
    free(error);
    return exists;
}

bool hasProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property) {
    xcb_generic_error_t *error = nullptr;
    const X11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), &error));
    free(error);
    return reply && reply->type != XCB_ATOM_NONE;
}

// The window that the window manager manages (the one given WM_STATE) that is
// `window` or holds it (a program may keep the keyboard in a window inside its
// own); XCB_NONE for none, the root, or a window manager's own window.
xcb_window_t managedWindowOf(xcb_connection_t *c, xcb_window_t window) {
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_NONE;
    const xcb_atom_t wmState = X11::atom(c, "WM_STATE");
    if (hasProperty(c, window, wmState))
        return window;
    for (const xcb_window_t ancestor :
         X11::ancestorsBelowRoot(c, window).value_or(std::vector<xcb_window_t>{}))
        if (hasProperty(c, ancestor, wmState))
            return ancestor;
    return XCB_NONE;
}

// Asks the window manager to focus `window`, a request of the user's own (a
// pager's, in EWMH's words): the user had the keyboard there, or asks for it
// with a click. As the user's, it is honoured even where the window manager
// holds the window focused already (i3, which then gives it the keyboard anew).
void askWindowManagerToFocus(xcb_connection_t *c, xcb_window_t window, xcb_window_t active) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = X11::atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // the user asks
    event.data.data32[1] = serverTime();
    event.data.data32[2] = active;
    xcb_send_event(c, 0, X11::root(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

// Hands the keyboard to `to`: through the window manager where it manages the
// window, so that it also names the window active and focuses it; elsewhere
// (no window manager, a window it does not manage) straight to the X server,
// with the server's time: a request at an older time than the last change of
// the focus (Qt's own, at the time of the last event Qt read) is dropped.
void handKeyboardTo(xcb_connection_t *c, const Holder &to, xcb_window_t from) {
    const bool pointerRoot = to.window == XCB_INPUT_FOCUS_POINTER_ROOT;
    if (!pointerRoot && (to.window == XCB_NONE || !windowExists(c, to.window))) {
        // Nothing held the keyboard, or what did is gone: nothing holds it now.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, serverTime());
    } else if (const xcb_window_t managed = managedWindowOf(c, to.window);
               managed != XCB_NONE && windowManagerSupports(c, "_NET_ACTIVE_WINDOW")) {
        askWindowManagerToFocus(c, managed, managedWindowOf(c, from));
    } else {
        xcb_set_input_focus(c, to.revertTo, to.window, serverTime());
    }
    xcb_flush(c);
}

// Whether the window takes the keyboard when it asks for it (on X11 the
// input field of its WM_HINTS, which the window manager follows).
void setAcceptsKeyboard(QWidget *window, bool accepts) {
    if (accepts)
        window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

// The program's window of that X id, if any.
QWindow *ownWindow(xcb_window_t id) {
    if (id == XCB_NONE)
        return nullptr;
    const auto windows = QGuiApplication::allWindows();
    for (QWindow *window : windows)
        if (window->handle() && xcb_window_t(window->winId()) == id)
            return window;
    return nullptr;
}

// The loans of the one window that borrows the keyboard, and where it goes
// back to. On X11 the lender is whoever had the X input focus, of any
// program; elsewhere the program's own windows are all there are.
struct Lending {
    QPointer<QWidget> borrower;
    int loans = 0;
    bool lenderNoted = false;
    Holder lender;
    QPointer<QWindow> ownLender;
};

Lending &lending() {
    static Lending current;
    return current;
}

// The loans that ended last, and whom the keyboard went back to.
Lending &lastLending() {
    static Lending last;
    return last;
}

// Who holds the keyboard as the borrower first asks for it. When that is no
// one or the borrower itself, the keyboard is still on its way back from the
// last loan (the window manager has yet to hand it on): it goes back to the
// same window again.
void noteLender(Lending &l, const Lending &last) {
    if (xcb_connection_t *c = X11::qtConnection()) {
        const Holder holder = inputFocus(c);
        const bool inTransit =
            holder.window == XCB_NONE || holder.window == xcb_window_t(l.borrower->winId());
        l.lender = inTransit ? last.lender : holder;
    } else {
        QWindow *holder = QGuiApplication::focusWindow();
        const bool inTransit = !holder || holder == l.borrower->windowHandle();
        l.ownLender = inTransit ? last.ownLender.data() : holder;
    }
    l.lenderNoted = true;
}

void giveBack(QWidget *window, const Lending &ended) {
    setAcceptsKeyboard(window, false);
    // Not winId(): the window may be on its way out, and must not be made anew.
    if (xcb_connection_t *c = X11::qtConnection()) {
        const auto id = xcb_window_t(window->internalWinId());
        if (id && inputFocus(c).window == id)
            handKeyboardTo(c, ended.lender, id);
    } else if (QWindow *handle = window->windowHandle();
               handle && QGuiApplication::focusWindow() == handle && ended.ownLender) {
        ended.ownLender->requestActivate();
    }
}

// When the window manager names active a window of the program that refuses
// the keyboard, while the keyboard is with another program's window, it is
// asked to focus that window instead.
class WindowManagerFocusWatch : public QAbstractNativeEventFilter {
public:
    explicit WindowManagerFocusWatch(xcb_connection_t *c)
        : m_connection(c), m_root(X11::root(c)), m_activeWindow(X11::atom(c, "_NET_ACTIVE_WINDOW")) {}

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (change->window == m_root && change->atom == m_activeWindow)
            passFocusOn();
        return false;
    }

private:
    // What the window manager names active now, not what it named as it sent the event.
    void passFocusOn() {
        const xcb_window_t active = rootWindowProperty(m_connection, "_NET_ACTIVE_WINDOW");
        const QWindow *window = ownWindow(active);
        if (!window || !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            return; // another program's window, or one of ours that takes the keyboard (a loan lives)
        const Holder holder = inputFocus(m_connection);
        const xcb_window_t managed = managedWindowOf(m_connection, holder.window);
        if (managed == XCB_NONE || ownWindow(holder.window))
            return;
        askWindowManagerToFocus(m_connection, managed, active);
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_activeWindow;
};

} // namespace

Loan::Loan(QWidget *window) : m_window(window) {
    Lending &l = lending();
    if (l.borrower != window) {
        if (l.borrower) {
            // Another window had it: that one's loans end here, and the
            // keyboard still goes back to where it was before either.
            setAcceptsKeyboard(l.borrower, false);
        } else {
            l = {};
        }
        l.borrower = window;
        l.loans = 0;
    }
    ++l.loans;
    setAcceptsKeyboard(window, true);
}

Loan::~Loan() {
    Lending &l = lending();
    if (!m_window || l.borrower != m_window || --l.loans > 0)
        return;
    lastLending() = l;
    l = {};
    giveBack(m_window, lastLending());
}

void Loan::request() {
    Lending &l = lending();
    if (!m_window || l.borrower != m_window)
        return;
    if (!l.lenderNoted)
        noteLender(l, lastLending());
    xcb_connection_t *c = X11::qtConnection();
    if (!c) {
        m_window->activateWindow();
        return;
    }
    // Qt's activation may not reach the window: i3 holds the window focused
    // already once it was clicked and then does nothing, and without a window
    // manager Qt's request carries the time of the last event Qt read.
    const auto id = xcb_window_t(m_window->winId());
    const Holder holder = inputFocus(c);
    if (holder.window != id)
        handKeyboardTo(c, Holder{id, XCB_INPUT_FOCUS_PARENT}, holder.window);
}

bool isLentTo(const QWidget *window) {
    const Lending &l = lending();
    return window && l.borrower == window && l.loans > 0;
}

void watchWindowManagerFocus() {
    static bool watching = false;
    xcb_connection_t *c = X11::qtConnection();
    if (watching || !c)
        return;
    watching = true;
    // Lives as long as the program: Qt's root window events (property changes among them) come to it.
    QCoreApplication::instance()->installNativeEventFilter(new WindowManagerFocusWatch(c));
}

} // namespace KeyboardFocus
