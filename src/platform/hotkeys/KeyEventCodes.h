#pragma once

#include <Qt>
#include <cstdint>
#include <optional>

class QKeyEvent;

namespace VirtualKeyCodes {

// The virtual key code of a key press. On X11 it comes from the X keycode
// (the key's unshifted keysym), so Shift+1 is the 1 key; elsewhere, and for
// events without a native code, from Qt's key. Nothing for a key that has no
// virtual key code (a media key, a modifier).
std::optional<std::uint32_t> fromKeyEvent(const QKeyEvent &event);

// The X keysym of a Qt key: letters in lower case, keypad keys when `keypad`.
std::optional<std::uint32_t> keysymForQtKey(int key, bool keypad = false);

} // namespace VirtualKeyCodes
