#pragma once

#include "model/Hotkeys.h"

#include <QString>
#include <Qt>
#include <cstdint>

// Text of a stored binding for the Shortcuts tab, and the stored modifier mask
// of a key event's modifiers. Pure functions.
namespace HotkeyShortcutFormatter {

// The modifiers in the fixed order Super, Shift, Alt, Ctrl (each followed by
// "+"), then the key's name: "Super+Shift+S".
QString label(const HotkeyConfig &config);

// The modifier mask of a key event: Meta (Super on X11) gives cmdKey, Shift
// shiftKey, Alt optionKey, Control controlKey; every other flag (keypad, group
// switch) is ignored, and left and right keys are alike.
std::uint32_t carbonModifiers(Qt::KeyboardModifiers modifiers);

} // namespace HotkeyShortcutFormatter
