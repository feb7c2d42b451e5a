#include "platform/X11.h"

#include <QGuiApplication>

namespace X11 {

xcb_connection_t *qtConnection() {
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

bool hasExtension(xcb_connection_t *connection, xcb_extension_t *extension) {
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const xcb_query_extension_reply_t *data = xcb_get_extension_data(connection, extension);
    return data && data->present;
}

} // namespace X11
