/*
 * Sets `window`'s WM_TRANSIENT_FOR to `owner`'s X id on Qt's connection and flushes at once; does
 * nothing without an X11 connection or with a null window.
 */
#include "platform/WindowStacking.h"

#include "platform/X11.h"

#include <QWidget>

namespace WindowStacking {

void keepAbove(QWidget *window, QWidget *owner) {
    xcb_connection_t *c = X11::qtConnection();
    if (!c || !window || !owner)
        return;
    const auto ownerId = xcb_window_t(owner->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(c);
}

} // namespace WindowStacking
