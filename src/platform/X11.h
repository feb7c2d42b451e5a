#pragma once

#include <QRegion>
#include <QString>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

// What every part of the program that talks to the X server itself shares.
namespace X11 {

// Qt's own connection to the X server; null on any other platform.
xcb_connection_t *qtConnection();

// Owns a reply of xcb, which is freed with free().
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Whether `event` (an xcb event) tells that `window` was given another parent:
// a window manager framed it, framed it anew after a restart, or let it go.
bool isReparentOf(const void *event, xcb_window_t window);

// The atom named `name`, made when the server has none yet; XCB_ATOM_NONE
// when the server does not answer.
xcb_atom_t atom(xcb_connection_t *connection, const char *name);

// The root window of the screen that $DISPLAY names.
xcb_window_t root(xcb_connection_t *connection);

// Whether the server offers `extension`. A request to an extension the server
// lacks closes the connection (on Qt's connection, that ends the program), so
// every first use of an extension asks this first.
bool hasExtension(xcb_connection_t *connection, xcb_extension_t *extension);

// Gives `window` an empty input shape, so that clicks go through it to what
// lies below: with SHAPE, else with XFixes; false when the server has neither.
bool passClicksThrough(xcb_connection_t *connection, xcb_window_t window);

// The ancestors of `window` below the root, its parent first: the frames a
// window manager put it in; empty for a child of the root, nothing when the window is gone.
std::optional<std::vector<xcb_window_t>> ancestorsBelowRoot(xcb_connection_t *connection,
                                                            xcb_window_t window);

// A display name taken apart as a connection reads it: ":0.1" is screen 1 of
// server 0 on this machine. A local server has no host, whichever way it was
// written (":0", "unix:0").
struct DisplayName {
    QString host;
    int server = 0;
    int screen = 0;
};
// Nothing when `name` is not a display name.
std::optional<DisplayName> parseDisplayName(const QString &name);

// The screen that $DISPLAY names (":0.1" is screen 1), as a connection to it
// picks it; the first screen when the server has no such screen.
int displayScreenNumber();
xcb_screen_t *screen(xcb_connection_t *connection, int number);

// The child of the root that holds `window` (the window manager's frame
// around it, or the window itself when it has none); XCB_NONE when the window is gone.
xcb_window_t topLevelOf(xcb_connection_t *connection, xcb_window_t window);

// The rectangles of `region`, as requests that take a list of them want them.
std::vector<xcb_rectangle_t> rectangles(const QRegion &region);

} // namespace X11
