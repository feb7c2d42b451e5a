#pragma once

#include <QPoint>
#include <QRect>
#include <optional>
#include <vector>

// Where the user works at this moment, as the X server tells it: the window
// that holds the keyboard focus and the pointer. Read when asked; nothing is
// followed between questions.
namespace DesktopFocus {

struct State {
    // The focused window's area in root pixels: none when no window holds the
    // focus, the window has gone, or it is one of the ignored ones.
    std::optional<QRect> focusedWindow;
    bool ignoredWindowFocused = false; // the focus is on one of the ignored windows
    std::optional<QPoint> pointer;     // root pixels
};

// The window named by _NET_ACTIVE_WINDOW, placed on the root (a window manager
// reparents clients into frames), and the pointer. The pointer and the
// focused window's name come in one exchange with the server, the window's
// place and size in a second. None without an X11 connection.
std::optional<State> read(const std::vector<std::uint32_t> &ignoredWindows);

} // namespace DesktopFocus
