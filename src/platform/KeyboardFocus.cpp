#include "platform/KeyboardFocus.h"

#include "platform/X11.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace KeyboardFocus {

namespace {

// A root window property that holds one window, XCB_NONE when it is missing.
xcb_window_t rootWindowProperty(xcb_connection_t *c, const char *name, bool *present = nullptr) {
    xcb_window_t value = XCB_NONE;
    auto *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, X11::root(c), X11::atom(c, name), XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (present)
        *present = reply && reply->type == XCB_ATOM_WINDOW;
    if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) == 4)
        std::memcpy(&value, xcb_get_property_value(reply), 4);
    free(reply);
    return value;
}

// The X input focus: a window, or XCB_NONE for none (or "the window under the pointer").
xcb_window_t inputFocus(xcb_connection_t *c) {
    auto *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t focus = reply ? reply->focus : XCB_NONE;
    free(reply);
    return focus == XCB_INPUT_FOCUS_POINTER_ROOT ? XCB_NONE : focus;
}

// The window that has the keyboard, as the window manager names it (the
// client window, not its frame); the X input focus without a window manager
// that keeps _NET_ACTIVE_WINDOW.
xcb_window_t keyboardHolder(xcb_connection_t *c) {
    bool kept = false;
    const xcb_window_t active = rootWindowProperty(c, "_NET_ACTIVE_WINDOW", &kept);
    return kept ? active : inputFocus(c);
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

// Hands the keyboard to `window`: through the window manager, which also
// brings the window up where it keeps one; a request of the user's own (a
// pager's, in EWMH's words), since the user had it there. Without a window
// manager, straight to the X server.
void handKeyboardTo(xcb_connection_t *c, xcb_window_t window, xcb_window_t from) {
    if (window == XCB_NONE || !windowExists(c, window)) {
        // Nothing held the keyboard, or what did is gone: nothing holds it now.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    } else if (windowManagerSupports(c, "_NET_ACTIVE_WINDOW")) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = X11::atom(c, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // the user asks
        event.data.data32[1] = XCB_CURRENT_TIME;
        event.data.data32[2] = from;
        xcb_send_event(c, 0, X11::root(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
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

// The loans of the one window that borrows the keyboard, and where it goes
// back to. On X11 the lender is a window of any program; elsewhere the
// program's own windows are all there are.
struct Lending {
    QPointer<QWidget> borrower;
    int loans = 0;
    bool lenderNoted = false;
    xcb_window_t lender = XCB_NONE;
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
        const xcb_window_t holder = keyboardHolder(c);
        const bool inTransit = holder == XCB_NONE || holder == xcb_window_t(l.borrower->winId());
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
        if (id && inputFocus(c) == id)
            handKeyboardTo(c, ended.lender, id);
    } else if (QWindow *handle = window->windowHandle();
               handle && QGuiApplication::focusWindow() == handle && ended.ownLender) {
        ended.ownLender->requestActivate();
    }
}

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
    m_window->activateWindow();
}

bool isLentTo(const QWidget *window) {
    const Lending &l = lending();
    return window && l.borrower == window && l.loans > 0;
}

} // namespace KeyboardFocus
