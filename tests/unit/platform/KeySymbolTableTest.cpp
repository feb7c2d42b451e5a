#include "platform/hotkeys/KeySymbolTable.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace hotkeys;
using Codes = std::vector<std::uint8_t>;

namespace {

// Four layouts on a few keys, as the X server describes a keymap of
// us,fr,de,dvorak: each letter key has one group per layout, the modifiers one
// group only, and one key ends after two groups.
constexpr std::uint8_t kAD01 = 24, kAD02 = 25, kAD06 = 29, kAC01 = 38, kAB01 = 52, kShift = 50, kSuper = 133,
                       kAD03 = 26;

KeySymbolTable fourLayouts() {
    KeySymbolTable table;
    table.setKey(kAD01, {{{XK_q, XK_Q}, {XK_a, XK_A}, {XK_q, XK_Q}, {XK_apostrophe, XK_quotedbl}}});
    table.setKey(kAD02, {{{XK_w, XK_W}, {XK_z, XK_Z}, {XK_w, XK_W}, {XK_comma, XK_less}}});
    table.setKey(kAD06, {{{XK_y, XK_Y}, {XK_y, XK_Y}, {XK_z, XK_Z}, {XK_f, XK_F}}});
    table.setKey(kAC01, {{{XK_a, XK_A}, {XK_q, XK_Q}, {XK_a, XK_A}, {XK_a, XK_A}}});
    table.setKey(kAB01, {{{XK_z, XK_Z}, {XK_w, XK_W}, {XK_y, XK_Y}, {XK_semicolon, XK_colon}}});
    table.setKey(kAD03, {{{XK_e, XK_E}, {XK_e, XK_E, XK_EuroSign}}}); // two groups, wrapping
    table.setKey(kShift, {{{XK_Shift_L}}});
    table.setKey(kSuper, {{{XK_Super_L}}});
    return table;
}

} // namespace

TEST(KeySymbolTable, ALetterIsOnTheKeyThatCarriesItInTheActiveGroupOnly) {
    const KeySymbolTable table = fourLayouts();
    const struct {
        std::uint32_t keysym;
        int group;
        Codes keycodes;
    } cases[] = {
        {XK_w, 0, {kAD02}},
        {XK_w, 1, {kAB01}},
        {XK_w, 2, {kAD02}},
        {XK_w, 3, {}},
        {XK_z, 0, {kAB01}},
        {XK_z, 1, {kAD02}},
        {XK_z, 2, {kAD06}},
        {XK_z, 3, {}},
        {XK_y, 0, {kAD06}},
        {XK_y, 1, {kAD06}},
        {XK_y, 2, {kAB01}},
        {XK_y, 3, {}},
        {XK_Q, 0, {kAD01}},
        {XK_Q, 1, {kAC01}}, // shifted levels count as well
        {XK_a, 3, {kAC01}},
        {XK_comma, 3, {kAD02}},
        {XK_Shift_L, 3, {kShift}}, // a one-group key is the same in every group
        {XK_e, 3, {kAD03}},
        {XK_EuroSign, 3, {kAD03}}, // group 3 of a two-group key wraps to its group 1
        {XK_EuroSign, 2, {}},
        {XK_x, 0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(table.keycodes(c.keysym, c.group), c.keycodes)
            << "keysym " << c.keysym << " group " << c.group;
}

TEST(KeySymbolTable, KeysymsAreReadInTheActiveGroup) {
    const KeySymbolTable table = fourLayouts();
    const struct {
        std::uint8_t keycode;
        int group, level;
        std::optional<std::uint32_t> keysym;
    } cases[] = {
        {kAD02, 0, 0, XK_w},
        {kAD02, 0, 1, XK_W},
        {kAD02, 1, 0, XK_z},
        {kAD02, 3, 1, XK_less},
        {kSuper, 2, 0, XK_Super_L},
        {kSuper, 0, 1, std::nullopt}, // no shifted level
        {kAD03, 1, 2, XK_EuroSign},
        {kAD03, 2, 2, std::nullopt}, // group 3 wraps to group 1, which has two levels
        {kAD03, 0, -1, std::nullopt},
        {9, 0, 0, std::nullopt}, // a key without symbols
    };
    for (const auto &c : cases)
        EXPECT_EQ(table.keysym(c.keycode, c.group, c.level), c.keysym)
            << "keycode " << int(c.keycode) << " group " << c.group << " level " << c.level;
}

TEST(KeySymbolTable, XkbGroupInfoSaysWhatAKeyDoesBeyondItsGroups) {
    // Two groups, w W then z Z, under each out-of-range rule the server can send.
    const std::uint32_t syms[] = {XK_w, XK_W, XK_z, XK_Z};
    const struct {
        std::uint8_t groupInfo;
        std::optional<int> groupWhileThirdIsActive, groupWhileFourthIsActive;
    } cases[] = {
        {0x02, 0, 1}, // wrap into range
        {0x42, 1, 1}, // clamp to the last group
        {0x82, 0, 0}, // redirect to group 1
        {0x92, 1, 1}, // redirect to group 2
        {0xb2, 0, 0}, // redirect to group 4, which the key lacks: group 1
    };
    for (const auto &c : cases) {
        KeySymbolTable table;
        table.setKey(kAD02, KeySymbolTable::fromXkb(c.groupInfo, 2, syms));
        EXPECT_EQ(table.groupOf(kAD02, 0), 0) << int(c.groupInfo);
        EXPECT_EQ(table.groupOf(kAD02, 1), 1) << int(c.groupInfo);
        EXPECT_EQ(table.groupOf(kAD02, 2), c.groupWhileThirdIsActive) << int(c.groupInfo);
        EXPECT_EQ(table.groupOf(kAD02, 3), c.groupWhileFourthIsActive) << int(c.groupInfo);
        EXPECT_EQ(table.keysym(kAD02, 1, 1), XK_Z) << int(c.groupInfo);
    }

    KeySymbolTable table;
    table.setKey(kAD02, KeySymbolTable::fromXkb(0x00, 0, syms));
    EXPECT_EQ(table.groupOf(kAD02, 0), std::nullopt) << "a key without groups carries nothing";
    EXPECT_TRUE(table.keycodes(XK_w, 0).empty());
}

TEST(KeySymbolTable, NumLockIsFoundInAnyGroup) {
    KeySymbolTable table = fourLayouts();
    table.setKey(77, {{{XK_Escape}, {XK_Num_Lock}}}); // an odd keymap: NumLock only in group 2
    EXPECT_EQ(table.keycodesInAnyGroup(XK_Num_Lock), Codes{77});
    EXPECT_EQ(table.keycodesInAnyGroup(XK_w), (Codes{kAD02, kAB01}));
    EXPECT_TRUE(table.keycodes(XK_Num_Lock, 0).empty());
}

namespace {

// A few keys of us, ru and de, each layout's symbols apart, so that a test
// can put them in the groups of a keymap in any order (us,ru or ru,us,de).
enum Layout { us, ru, de };
constexpr std::uint8_t kAC02 = 39, kAB09 = 60, kAB10 = 61, kAD11 = 34, kFK05 = 71;

KeySymbolTable keymap(const std::vector<Layout> &layouts) {
    const struct {
        std::uint8_t keycode;
        std::vector<std::uint32_t> levels[3]; // in us, ru and de
    } keys[] = {
        {kAC02, {{XK_s, XK_S}, {XK_Cyrillic_yeru, XK_Cyrillic_YERU}, {XK_s, XK_S}}},
        {kAD06, {{XK_y, XK_Y}, {XK_Cyrillic_en, XK_Cyrillic_EN}, {XK_z, XK_Z}}},
        {kAB01, {{XK_z, XK_Z}, {XK_Cyrillic_ya, XK_Cyrillic_YA}, {XK_y, XK_Y}}},
        {kAB09, {{XK_period, XK_greater}, {XK_Cyrillic_yu, XK_Cyrillic_YU}, {XK_period, XK_colon}}},
        {kAB10, {{XK_slash, XK_question}, {XK_period, XK_comma}, {XK_minus, XK_underscore}}},
        {kAD11,
         {{XK_bracketleft, XK_braceleft}, {XK_Cyrillic_ha, XK_Cyrillic_HA}, {XK_udiaeresis, XK_Udiaeresis}}},
    };
    KeySymbolTable table;
    for (const auto &key : keys) {
        KeySymbolTable::Key groups;
        for (Layout layout : layouts)
            groups.groups.push_back(key.levels[layout]);
        table.setKey(key.keycode, groups);
    }
    table.setKey(kFK05, {{{XK_F5}}}); // one group, the same in every layout
    return table;
}

} // namespace

TEST(KeySymbolTable, AShortcutStandsOnTheKeyOfItsSymbolInTheActiveGroupElseInTheFirstGroupThatHasIt) {
    const struct {
        std::vector<Layout> layouts;
        int group;
        std::uint32_t keysym;
        Codes keycodes;
    } cases[] = {
        // us,ru: in ru a shortcut on a Latin letter keeps its us key.
        {{us, ru}, 0, XK_s, {kAC02}},
        {{us, ru}, 1, XK_s, {kAC02}},
        {{us, ru}, 1, XK_z, {kAB01}},
        {{us, ru}, 1, XK_bracketleft, {kAD11}},
        {{us, ru}, 1, XK_period, {kAB10}}, // ru has a period of its own
        {{us, ru}, 0, XK_period, {kAB09}},
        {{us, ru}, 1, XK_F5, {kFK05}},
        // ru,us: the first group lacks the letter, the second has it.
        {{ru, us}, 0, XK_s, {kAC02}},
        {{ru, us}, 0, XK_y, {kAD06}},
        {{ru, us}, 1, XK_y, {kAD06}},
        // ru,us,de: the first group that has the letter gives its key, not a later one.
        {{ru, us, de}, 0, XK_z, {kAB01}},
        {{ru, us, de}, 0, XK_y, {kAD06}},
        {{ru, us, de}, 2, XK_z, {kAD06}},           // de has z: its own key
        {{ru, us, de}, 2, XK_bracketleft, {kAD11}}, // de lacks [: us, the first group with it
        {{ru, us, de}, 0, XK_udiaeresis, {kAD11}},  // only de has it
        {{ru, us, de}, 1, XK_udiaeresis, {kAD11}},
        // No group has it: no key.
        {{us, ru}, 1, XK_x, {}},
        {{ru, us, de}, 0, XK_eacute, {}},
        {{ru}, 0, XK_s, {}},
    };
    for (const auto &c : cases) {
        const KeySymbolTable table = keymap(c.layouts);
        EXPECT_EQ(table.shortcutKeycodes(c.keysym, c.group), c.keycodes)
            << "keysym " << c.keysym << " group " << c.group << " of " << c.layouts.size();
    }
    EXPECT_EQ(keymap({ru, us, de}).groupCount(), 3);
    EXPECT_EQ(KeySymbolTable().groupCount(), 0);
}
