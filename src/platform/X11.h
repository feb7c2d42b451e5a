#pragma once

#include <QRegion>
#include <vector>
#include <xcb/xcb.h>

// What every part of the program that talks to the X server itself shares.
namespace X11 {

// Qt's own connection to the X server; null on any other platform.
xcb_connection_t *qtConnection();

// Whether the server offers `extension`. A request to an extension the server
// lacks closes the connection (on Qt's connection, that ends the program), so
// every first use of an extension asks this first.
bool hasExtension(xcb_connection_t *connection, xcb_extension_t *extension);

// The rectangles of `region`, as requests that take a list of them want them.
std::vector<xcb_rectangle_t> rectangles(const QRegion &region);

} // namespace X11
