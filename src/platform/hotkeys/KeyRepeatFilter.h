#pragma once

#include <array>
#include <cstdint>

namespace hotkeys {

// Tells the first press of a held key from the presses the keyboard's
// auto-repeat adds, so that a hot key acts once however long it is held.
// X reports a repeat in one of two ways: by default as a release followed by a
// press with the same timestamp; with detectable auto-repeat as presses without
// releases in between. Both are recognised here; times are X server
// timestamps in milliseconds.
class KeyRepeatFilter {
public:
    // Whether this press starts a new physical press (false for a repeat).
    bool press(std::uint8_t keycode, std::uint32_t time);
    void release(std::uint8_t keycode, std::uint32_t time);

    // A key reported as held that has not repeated for this long was released
    // without us seeing it (another client grabbed the keyboard meanwhile).
    static constexpr std::uint32_t kStaleHoldMs = 1500;

private:
    struct KeyState {
        bool held = false;
        std::uint32_t lastPress = 0;
        bool released = false;         // a release was seen...
        std::uint32_t releaseTime = 0; // ...at this time
    };
    std::array<KeyState, 256> m_keys{};
};

} // namespace hotkeys
