#pragma once

#include <xcb/xcb.h>

// What every part of the program that talks to the X server itself shares.
namespace X11 {

// Qt's own connection to the X server; null on any other platform.
xcb_connection_t *qtConnection();

// Whether the server offers `extension`. A request to an extension the server
// lacks closes the connection (on Qt's connection, that ends the program), so
// every first use of an extension asks this first.
bool hasExtension(xcb_connection_t *connection, xcb_extension_t *extension);

} // namespace X11
