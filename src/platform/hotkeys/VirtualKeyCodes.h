#pragma once

#include <cstdint>
#include <optional>

// Bindings store keys as virtual key codes of the US ANSI layout (0 is A,
// 1 is S, 122 is F1 ...). This one table turns them into X keysyms and back,
// for the hot-key grabs and for the shortcut recorder.
namespace VirtualKeyCodes {

// The X keysym of a virtual key code; nothing for a code the table lacks.
std::optional<std::uint32_t> keysym(std::uint32_t virtualKeyCode);

// The virtual key code of an X keysym; upper-case letters give their key too.
std::optional<std::uint32_t> virtualKeyCode(std::uint32_t keysym);

} // namespace VirtualKeyCodes
