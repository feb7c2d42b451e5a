#pragma once

#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

namespace XInputConnection {

// A connection of the program's own to the display Qt uses, with XInput 2.2.
struct Opened {
    xcb_connection_t *connection;
    std::uint8_t xiOpcode; // the extension's major opcode, which its events carry
};

// Whether Qt runs on X11 (xcb) in a GUI application.
bool qtRunsOnXcb();

enum class Failure { notXcb, refused, noXInput };

// Opens the connection; nothing, with `failure` saying why, when Qt does not
// run on xcb, the display refuses the connection or lacks XInput 2.2.
std::optional<Opened> open(Failure *failure = nullptr);

// Selects the XInput 2 events of `mask` (XCB_INPUT_XI_EVENT_MASK_*) of the
// master devices on `window`, replacing what `connection` selected there
// before. Raw events are selected on the root, and reach every client that
// selects them, whoever holds a grab.
void selectMasterEvents(xcb_connection_t *connection, xcb_window_t window, std::uint32_t mask);

} // namespace XInputConnection
