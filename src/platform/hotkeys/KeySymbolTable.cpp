/*
 * Stores the groups of levels for each of 256 keycodes and works out, through groupOf(), which of
 * a key's groups is on it under the active group. keycodes(), keysym() and shortcutKeycodes()
 * (through keycodes()) all go through that step. keycodesInAnyGroup() alone skips it and looks at
 * every group. groupCount() is the longest group list of any key.
 */
#include "platform/hotkeys/KeySymbolTable.h"

#include <algorithm>

namespace hotkeys {

namespace {

bool carries(const std::vector<std::uint32_t> &levels, std::uint32_t keysym) {
    return std::find(levels.begin(), levels.end(), keysym) != levels.end();
}

} // namespace

// Group g's levels are syms[g*width] up to syms[(g+1)*width]. Example: groupInfo 0x92 gives two
// groups, the redirect rule (0x80) and redirect group 1. When both top bits (0xc0) are set, the
// key falls to wrap.
KeySymbolTable::Key KeySymbolTable::fromXkb(std::uint8_t groupInfo, std::uint8_t width,
                                            const std::uint32_t *syms) {
    Key key;
    const int groups = groupInfo & 0x0f;
    for (int group = 0; group < groups; ++group)
        key.groups.emplace_back(syms + group * width, syms + (group + 1) * width);
    switch (groupInfo & 0xc0) {
    case 0x40:
        key.outOfRange = OutOfRange::clamp;
        break;
    case 0x80:
        key.outOfRange = OutOfRange::redirect;
        key.redirectGroup = (groupInfo >> 4) & 0x03;
        break;
    default:
        key.outOfRange = OutOfRange::wrap;
        break;
    }
    return key;
}

void KeySymbolTable::setKey(std::uint8_t keycode, Key key) {
    m_keys[keycode] = std::move(key);
}

std::optional<int> KeySymbolTable::groupOf(std::uint8_t keycode, int activeGroup) const {
    const Key &key = m_keys[keycode];
    const int groups = int(key.groups.size());
    // A key never set has no groups, so it carries nothing in any group.
    if (groups == 0)
        return std::nullopt;
    if (activeGroup < groups)
        return activeGroup;
    switch (key.outOfRange) {
    case OutOfRange::clamp:
        return groups - 1;
    case OutOfRange::redirect:
        // A redirect target beyond the key's own groups falls back to its first group.
        return key.redirectGroup < groups ? key.redirectGroup : 0;
    case OutOfRange::wrap:
        break;
    }
    // Wrap: a key of two groups under active group 3 takes group 3 % 2 = 1.
    return activeGroup % groups;
}

std::vector<std::uint8_t> KeySymbolTable::keycodes(std::uint32_t keysym, int activeGroup) const {
    std::vector<std::uint8_t> result;
    for (int keycode = 0; keycode < int(m_keys.size()); ++keycode) {
        if (const auto group = groupOf(std::uint8_t(keycode), activeGroup);
            group && carries(m_keys[keycode].groups[*group], keysym))
            result.push_back(std::uint8_t(keycode));
    }
    return result;
}

int KeySymbolTable::groupCount() const {
    std::size_t most = 0;
    for (const Key &key : m_keys)
        most = std::max(most, key.groups.size());
    return int(most);
}

std::vector<std::uint8_t> KeySymbolTable::shortcutKeycodes(std::uint32_t keysym, int activeGroup) const {
    std::vector<std::uint8_t> result = keycodes(keysym, activeGroup);
    const int groups = groupCount();
    // Tries the groups from the first for as long as nothing is found, so the first group that has
    // the keysym wins; the active group may be tried again.
    for (int group = 0; result.empty() && group < groups; ++group)
        result = keycodes(keysym, group);
    return result;
}

std::vector<std::uint8_t> KeySymbolTable::keycodesInAnyGroup(std::uint32_t keysym) const {
    std::vector<std::uint8_t> result;
    for (int keycode = 0; keycode < int(m_keys.size()); ++keycode) {
        const auto &groups = m_keys[keycode].groups;
        if (std::any_of(groups.begin(), groups.end(),
                        [&](const auto &levels) { return carries(levels, keysym); }))
            result.push_back(std::uint8_t(keycode));
    }
    return result;
}

std::optional<std::uint32_t> KeySymbolTable::keysym(std::uint8_t keycode, int activeGroup, int level) const {
    const auto group = groupOf(keycode, activeGroup);
    if (!group || level < 0)
        return std::nullopt;
    const std::vector<std::uint32_t> &levels = m_keys[keycode].groups[*group];
    // A level past the key's width, or one holding 0, has no symbol.
    if (level >= int(levels.size()) || levels[level] == 0)
        return std::nullopt;
    return levels[level];
}

} // namespace hotkeys
