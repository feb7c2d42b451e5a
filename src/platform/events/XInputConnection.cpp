#include "platform/events/XInputConnection.h"

#include "platform/X11.h"

#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xinput.h>

namespace XInputConnection {

bool qtRunsOnXcb() {
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() == QLatin1String("xcb");
}

std::optional<Opened> open(Failure *failure) {
    auto fail = [failure](Failure why) -> std::optional<Opened> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    if (!qtRunsOnXcb())
        return fail(Failure::notXcb);
    // The display Qt uses: its own connection's, or $DISPLAY.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return fail(Failure::refused);
    }
    auto *version = X11::hasExtension(connection, &xcb_input_id)
                        ? xcb_input_xi_query_version_reply(
                              connection, xcb_input_xi_query_version(connection, 2, 2), nullptr)
                        : nullptr;
    const bool usable = version && (version->major_version > 2 ||
                                    (version->major_version == 2 && version->minor_version >= 2));
    std::free(version);
    if (!usable) {
        xcb_disconnect(connection);
        return fail(Failure::noXInput);
    }
    return Opened{connection, xcb_get_extension_data(connection, &xcb_input_id)->major_opcode};
}

void selectMasterEvents(xcb_connection_t *connection, xcb_window_t window, std::uint32_t mask) {
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    xcb_input_xi_select_events(connection, window, 1, &selection.head);
    xcb_flush(connection);
}

} // namespace XInputConnection
