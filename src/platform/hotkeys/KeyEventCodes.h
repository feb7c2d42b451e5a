#pragma once

#include <Qt>
#include <cstdint>
#include <optional>

class QKeyEvent;

namespace VirtualKeyCodes {

// The virtual key code of a key press. On X11 it comes from the X keycode
// (the key's unshifted keysym in the group in effect, so Shift+1 is the 1
// key; under a group without Latin letters, the key's Latin letter from the
// first group that has one); elsewhere, and for events without a native code,
// from Qt's key. Nothing for a key that has no virtual key code (a media key,
// a modifier).
std::optional<std::uint32_t> fromKeyEvent(const QKeyEvent &event);

// Whether the press is of a key that only changes what other keys do: Shift,
// Ctrl, Alt, Super, AltGr, a lock, or a key that switches or shifts the
// keyboard group (the layout-switch key).
bool isModifierKey(const QKeyEvent &event);

// The X keysym of a Qt key: letters in lower case, keypad keys when `keypad`.
std::optional<std::uint32_t> keysymForQtKey(int key, bool keypad = false);

} // namespace VirtualKeyCodes
