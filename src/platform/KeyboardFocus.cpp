#include "platform/KeyboardFocus.h"

#include "platform/X11.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>

namespace KeyboardFocus {

namespace {

// The X server's time now (Qt reads it from a property change of its own, a
// round trip): a focus change at an older time than the last one is dropped.
// Qt offers it as a resource of a screen, not of the whole platform.
xcb_timestamp_t serverTime() {
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    QScreen *screen = QGuiApplication::primaryScreen();
    void *time = native && screen ? native->nativeResourceForScreen("gettimestamp", screen) : nullptr;
    return time ? xcb_timestamp_t(quintptr(time)) : xcb_timestamp_t(XCB_CURRENT_TIME);
}

// Who holds the keyboard: the X input focus and where it goes should its
// window go. `window` is a window, XCB_NONE (the keyboard goes nowhere) or
// XCB_INPUT_FOCUS_POINTER_ROOT (it goes to the window under the pointer).
struct Holder {
    xcb_window_t window = XCB_NONE;
    std::uint8_t revertTo = XCB_INPUT_FOCUS_NONE;
};

// The X input focus as the server has it.
Holder inputFocus(xcb_connection_t *c) {
    const X11::Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply ? Holder{reply->focus, reply->revert_to} : Holder{};
}

// Whether the window is viewable: mapped, and every window it lies in too.
// The error for a window that is gone is taken here, not left for Qt to report.
bool isViewable(xcb_connection_t *c, xcb_window_t window) {
    xcb_generic_error_t *error = nullptr;
    const X11::Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error));
    free(error);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Where X itself sends the keyboard when the window that holds it stops
// being viewable: as its revert mode says, to its closest viewable ancestor
// (which then reverts to nothing), to the window under the pointer, or
// nowhere. To the window under the pointer when the window is gone.
Holder revertedFrom(xcb_connection_t *c, const Holder &holder) {
    constexpr Holder pointerRoot{XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT};
    switch (holder.revertTo) {
    case XCB_INPUT_FOCUS_NONE:
        return Holder{};
    case XCB_INPUT_FOCUS_PARENT:
        for (xcb_window_t window = holder.window;;) {
            xcb_generic_error_t *error = nullptr;
            const X11::Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, window), &error));
            free(error);
            if (!tree || tree->parent == XCB_NONE)
                return pointerRoot;
            window = tree->parent;
            if (isViewable(c, window))
                return Holder{window, XCB_INPUT_FOCUS_NONE};
        }
    default:
        return pointerRoot;
    }
}

// Hands the keyboard to `to` straight through the X server, with the server's
// time: a request at an older time than the last change of the focus (Qt's
// own, at the time of the last event Qt read) would be dropped. A window that
// is no longer viewable cannot take it (the slides minimised meanwhile): it
// goes where X would have sent it from there. Answers who got it. The window
// manager is not asked: it left the borrower alone, and never saw the
// keyboard leave the window it focused, so it is not asked to focus it again.
Holder handKeyboardTo(xcb_connection_t *c, Holder to) {
    if (to.window != XCB_NONE && to.window != XCB_INPUT_FOCUS_POINTER_ROOT && !isViewable(c, to.window))
        to = revertedFrom(c, to);
    xcb_set_input_focus(c, to.revertTo, to.window, serverTime());
    xcb_flush(c);
    return to;
}

// Takes the keyboard for `window`, the window manager none the wiser: under a
// keyboard grab of the program's own, the focus leaves the window it focused
// with a FocusOut of mode NotifyWhileGrabbed, which window managers leave
// alone. One that hears of the loss may restack that window (xfwm4 moves a
// full-screen window out of its layer) above the drawing and the pointer, and
// where the focus follows the mouse, focus it again a moment later.
void takeKeyboard(xcb_connection_t *c, xcb_window_t window) {
    if (!isViewable(c, window))
        return; // X refuses the keyboard to a window that does not show
    // An open menu of the program's holds the keyboard already; a grab would end its hold.
    bool held = false;
    if (!QApplication::activePopupWidget()) {
        const X11::Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
            c,
            xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    }
    handKeyboardTo(c, Holder{window, XCB_INPUT_FOCUS_PARENT});
    if (held)
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
}

// Whether the window takes the keyboard when it asks for it: Qt activates no
// window that refuses it.
void setAcceptsKeyboard(QWidget *window, bool accepts) {
    if (accepts)
        window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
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

// Who holds the keyboard as the borrower first asks for it: of this loan
// only, never one from before. When that is no one or the borrower itself,
// there is no lender to give it back to.
void noteLender(Lending &l) {
    if (xcb_connection_t *c = X11::qtConnection()) {
        const Holder holder = inputFocus(c);
        if (holder.window != xcb_window_t(l.borrower->winId()))
            l.lender = holder;
    } else if (QWindow *holder = QGuiApplication::focusWindow(); holder != l.borrower->windowHandle()) {
        l.ownLender = holder;
    }
    l.lenderNoted = true;
}

// The program's own window with this X id, if it is one.
QWindow *ownWindow(xcb_window_t id) {
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->handle() && xcb_window_t(window->winId()) == id)
            return window;
    }
    return nullptr;
}

void giveBack(QWidget *window, const Lending &ended) {
    setAcceptsKeyboard(window, false);
    // Not winId(): the window may be on its way out, and must not be made anew.
    if (xcb_connection_t *c = X11::qtConnection()) {
        const auto id = xcb_window_t(window->internalWinId());
        if (!id || inputFocus(c).window != id)
            return;
        // Without a lender, the keyboard goes where X sends it when its window goes.
        const Holder to = handKeyboardTo(
            c, ended.lender.window != XCB_NONE
                   ? ended.lender
                   : Holder{XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT});
        // Qt acts on the loss of the X input focus only a while after it
        // hears of it, in case the focus comes back, and then, the program
        // gone inactive, closes every menu: a click on the toolbar meanwhile
        // would open one that closes at once. Qt is told now, before the
        // events it has queued already (that click, say) reach their windows.
        if (QWindow *handle = window->windowHandle(); handle && QGuiApplication::focusWindow() == handle)
            QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
                ownWindow(to.window), Qt::ActiveWindowFocusReason);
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
    const Lending ended = l;
    l = {};
    giveBack(m_window, ended);
}

void Loan::request() {
    Lending &l = lending();
    if (!m_window || l.borrower != m_window)
        return;
    if (!l.lenderNoted)
        noteLender(l);
    xcb_connection_t *c = X11::qtConnection();
    if (!c) {
        m_window->activateWindow();
        return;
    }
    // The window manager leaves the window alone: it takes the keyboard itself.
    const auto id = xcb_window_t(m_window->winId());
    if (inputFocus(c).window != id)
        takeKeyboard(c, id);
}

bool isLentTo(const QWidget *window) {
    const Lending &l = lending();
    return window && l.borrower == window && l.loans > 0;
}

} // namespace KeyboardFocus
