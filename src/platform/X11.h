#pragma once

#include <QRegion>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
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

// The atom named `name`, made when the server has none yet; XCB_ATOM_NONE
// when the server does not answer. Asked of the server once per connection.
xcb_atom_t atom(xcb_connection_t *connection, const char *name);
// The atoms named, in their order, asked together.
std::vector<xcb_atom_t> atoms(xcb_connection_t *connection, std::initializer_list<const char *> names);

// The window a property of type WINDOW holds (its first); XCB_WINDOW_NONE when
// it holds none (no reply, another type or format, no value).
xcb_window_t windowIn(const xcb_get_property_reply_t *property);

// The root window of the screen that $DISPLAY names.
xcb_window_t root(xcb_connection_t *connection);

// Adds `mask` to the events `connection` hears from `window`, keeping those it
// chose before (Qt's, on the root and on its own windows).
void addEventMask(xcb_connection_t *connection, xcb_window_t window, std::uint32_t mask);

// Whether the server offers `extension`. A request to an extension the server
// lacks closes the connection (on Qt's connection, that ends the program), so
// every first use of an extension asks this first.
bool hasExtension(xcb_connection_t *connection, xcb_extension_t *extension);

// Gives `window` an empty input shape, so that clicks go through it to what
// lies below: with SHAPE, else with XFixes; false when the server has neither.
bool passClicksThrough(xcb_connection_t *connection, xcb_window_t window);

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

// The rectangles of `region`, as requests that take a list of them want them.
std::vector<xcb_rectangle_t> rectangles(const QRegion &region);

} // namespace X11
