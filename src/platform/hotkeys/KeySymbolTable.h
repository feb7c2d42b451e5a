#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace hotkeys {

// The symbols of every key of a keyboard, per group and shift level. A keymap
// of several layouts (us,fr) gives each key one group per layout, up to four;
// only the active group's symbols are on the keys. A key with fewer groups
// than the active one's number takes one of its own instead: by default it
// wraps around (group 3 of a two-group key is its group 1), or, as its keymap
// says, it keeps its last group or turns to a chosen one.
class KeySymbolTable {
public:
    // What a key does when the active group is beyond its own.
    enum class OutOfRange { wrap, clamp, redirect };

    struct Key {
        // The keysym of each level, per group; 0 where a level has none.
        std::vector<std::vector<std::uint32_t>> groups;
        OutOfRange outOfRange = OutOfRange::wrap;
        int redirectGroup = 0;
    };

    // A key as the XKB map describes it: `groupInfo` holds the number of
    // groups (low four bits), the out-of-range rule (top two bits) and the
    // group to redirect to (the two bits below them); `syms` holds `width`
    // levels for each group, one group after the other.
    static Key fromXkb(std::uint8_t groupInfo, std::uint8_t width, const std::uint32_t *syms);

    void setKey(std::uint8_t keycode, Key key);

    // The group of `keycode` whose symbols are on it while `activeGroup`
    // (counted from 0) is active; nothing for a key without groups.
    std::optional<int> groupOf(std::uint8_t keycode, int activeGroup) const;
    // The keymap's number of groups: the most that any key has.
    int groupCount() const;
    // Every keycode that carries `keysym` at any level while `activeGroup` is active, ascending.
    std::vector<std::uint8_t> keycodes(std::uint32_t keysym, int activeGroup) const;
    // The keys a shortcut on `keysym` stands on while `activeGroup` is active:
    // those that carry it in that group, else those that carry it in the first
    // group that has it (under us,ru the ru group has no S, and a shortcut on S
    // keeps the key of S in the us group); none when no group has it.
    std::vector<std::uint8_t> shortcutKeycodes(std::uint32_t keysym, int activeGroup) const;
    // Every keycode that carries `keysym` in any of its groups, ascending.
    std::vector<std::uint8_t> keycodesInAnyGroup(std::uint32_t keysym) const;
    // The keysym at `level` of `keycode` while `activeGroup` is active; nothing when there is none.
    std::optional<std::uint32_t> keysym(std::uint8_t keycode, int activeGroup, int level) const;

private:
    std::vector<Key> m_keys = std::vector<Key>(256);
};

} // namespace hotkeys
