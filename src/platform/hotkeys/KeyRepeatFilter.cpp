/*
 * Keeps a state per X keycode, updated by each press() and release(), so that press() can tell a
 * repeat from a new press.
 */
#include "platform/hotkeys/KeyRepeatFilter.h"

namespace hotkeys {

bool KeyRepeatFilter::press(std::uint8_t keycode, std::uint32_t time) {
    KeyState &key = m_keys[keycode];
    const bool pairedWithRelease = key.released && key.releaseTime == time;
    // Unsigned difference, so the server clock wrapping around does no harm.
    const bool stillRepeating = key.held && std::uint32_t(time - key.lastPress) < kStaleHoldMs;
    // Example: a held key pressed at 1000 and again at 1030 with no release is a repeat; pressed
    // again at 3000, it is new.
    const bool repeat = pairedWithRelease || stillRepeating;
    key.held = true;
    key.lastPress = time;
    key.released = false;
    return !repeat;
}

void KeyRepeatFilter::release(std::uint8_t keycode, std::uint32_t time) {
    KeyState &key = m_keys[keycode];
    key.held = false;
    key.released = true;
    key.releaseTime = time;
}

} // namespace hotkeys
