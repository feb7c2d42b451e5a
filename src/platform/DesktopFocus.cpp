/*
 * Asks the X server, over Qt's own XCB connection, which window is active on the root and where
 * the pointer is, then, for an active window that is not ignored, its size and its origin on the
 * root. Every request of an exchange is sent before any reply is awaited, so each pair costs one
 * round trip. An error reply, such as from a window that vanished in between, is freed and read as
 * no answer.
 */
#include "platform/DesktopFocus.h"

#include "platform/X11.h"

#include <algorithm>
#include <cstdlib>

namespace DesktopFocus {

namespace {

using X11::Reply;

// Frees the error and wraps the raw reply; the callers test the result for presence, so a failed
// request reads as no answer.
template <typename T> Reply<T> reply(T *r, xcb_generic_error_t *error) {
    std::free(error); // a window that went meanwhile: no answer, no harm
    return Reply<T>(r);
}

// The origin comes from translating the window's (0, 0) to the root, since geometry x/y are
// relative to the parent frame; both requests are sent before either reply is read, and a zero
// width or height gives nothing.
std::optional<QRect> windowOnRoot(xcb_connection_t *c, xcb_window_t root, xcb_window_t window) {
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto placeCookie = xcb_translate_coordinates(c, window, root, 0, 0);
    xcb_generic_error_t *error = nullptr;
    const auto geometry = reply(xcb_get_geometry_reply(c, geometryCookie, &error), error);
    // Cleared so the already freed pointer is never handed to the next reply.
    error = nullptr;
    const auto place = reply(xcb_translate_coordinates_reply(c, placeCookie, &error), error);
    if (!geometry || !place || geometry->width == 0 || geometry->height == 0)
        return std::nullopt;
    return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
}

} // namespace

std::optional<State> read(const std::vector<std::uint32_t> &ignoredWindows) {
    xcb_connection_t *c = X11::qtConnection();
    if (!c)
        return std::nullopt;
    xcb_screen_t *screen = X11::screen(c, X11::displayScreenNumber());
    if (!screen)
        return std::nullopt;
    const xcb_window_t root = screen->root;
    const xcb_atom_t atom = X11::atom(c, "_NET_ACTIVE_WINDOW");
    // A length of one reads a single window id.
    const auto activeCookie = xcb_get_property(c, 0, root, atom, XCB_ATOM_WINDOW, 0, 1);
    const auto pointerCookie = xcb_query_pointer(c, root);

    State state;
    xcb_generic_error_t *error = nullptr;
    const xcb_window_t active =
        X11::windowIn(reply(xcb_get_property_reply(c, activeCookie, &error), error).get());
    error = nullptr;
    // When same_screen is false the coordinates do not belong to this root, so the pointer stays
    // empty.
    if (const auto pointer = reply(xcb_query_pointer_reply(c, pointerCookie, &error), error);
        pointer && pointer->same_screen)
        state.pointer = QPoint(pointer->root_x, pointer->root_y);
    // No active window, or the root itself: only the pointer is reported, focusedWindow empty and
    // ignoredWindowFocused false.
    if (active == XCB_WINDOW_NONE || active == root)
        return state;
    state.ignoredWindowFocused =
        std::find(ignoredWindows.begin(), ignoredWindows.end(), active) != ignoredWindows.end();
    // An ignored window is never measured; focusedWindow stays empty.
    if (!state.ignoredWindowFocused)
        state.focusedWindow = windowOnRoot(c, root, active);
    return state;
}

} // namespace DesktopFocus
