/*
 * Tests HotkeyConfig, which pairs a key code, a modifier mask and an action. It covers the
 * defaults table, the two migrations that rewrite stored legacy masks and former default keys into
 * the current form, and JSON coding, which must reject anything that is not a complete, valid
 * config. legacyCommand and legacyShift are the older modifier bits that migration rewrites.
 */
#include "model/Hotkeys.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t legacyCommand = 0x100000, legacyShift = 0x20000;

TEST(Hotkeys, DefaultsBindSixActionsWithCommandShift) {
    const HotkeyMap &d = HotkeyConfig::defaults();
    ASSERT_EQ(d.size(), 6u);
    const std::pair<HotkeyAction, std::uint32_t> expected[] = {
        {HotkeyAction::toggleAnnotation, 1}, {HotkeyAction::toggleWhiteboard, 13},
        {HotkeyAction::toggleCursorHalo, 4}, {HotkeyAction::toggleSpotlight, 37},
        {HotkeyAction::toggleZoom, 7},       {HotkeyAction::clearAnnotations, 8}};
    for (const auto &[action, key] : expected)
        EXPECT_EQ(d.at(action), (HotkeyConfig{key, 768, action}));
    // undo and redo have no default binding.
    EXPECT_FALSE(d.contains(HotkeyAction::undo));
    EXPECT_FALSE(d.contains(HotkeyAction::redo));
}

TEST(Hotkeys, MigrateLegacyModifiers) {
    struct Case {
        std::uint32_t in, out;
    } cases[] = {
        {0x300, 0x300},
        {0, 0},
        {legacyCommand | legacyShift, 0x300},
        {0x1E0000, 0x1B00},
        {0x20100, 0x200}, // the Carbon command bit is lost in a mixed mask
        {0x80000, optionKey},
        {0x40000 | 0x1, controlKey}, // stray bits are dropped once event flags are present
        {0x1 | 0x300, 0x1 | 0x300},  // without event flags everything passes
    };
    // Each case is checked on its own, and the input mask is streamed in hex on failure, so a
    // broken row is named by its input.
    for (const auto &c : cases)
        EXPECT_EQ(HotkeyConfig::migrateLegacyModifiers(c.in), c.out) << std::hex << c.in;
}

TEST(Hotkeys, MigrateLegacyConfigMovesFormerDefaultKeysOnlyWithCommandShift) {
    using A = HotkeyAction;
    // A former default key moves only when its mask migrates to 0x300 and its action matches: 15
    // with a stray legacyShift migrates to 0x200 and keeps its key, and 26 under toggleAnnotation
    // stays put.
    struct Case {
        HotkeyConfig in;
        A action;
        HotkeyConfig out;
    } cases[] = {
        {{15, legacyCommand | legacyShift, A::toggleZoom}, A::toggleZoom, {7, 0x300, A::toggleZoom}},
        {{15, 0x100, A::toggleZoom}, A::toggleZoom, {15, 0x100, A::toggleZoom}},
        {{15, legacyShift | 0x300, A::toggleZoom}, A::toggleZoom, {15, 0x200, A::toggleZoom}},
        {{26, 0x300, A::toggleSpotlight}, A::toggleSpotlight, {37, 0x300, A::toggleSpotlight}},
        {{12, 0x300, A::toggleCursorHalo}, A::toggleCursorHalo, {4, 0x300, A::toggleCursorHalo}},
        {{26, 0x300, A::toggleAnnotation}, A::toggleAnnotation, {26, 0x300, A::toggleAnnotation}},
        {{5, 0x300, A::undo}, A::redo, {5, 0x300, A::redo}}, // the result carries the given action
    };
    for (const auto &c : cases)
        EXPECT_EQ(HotkeyConfig::migrateLegacyConfig(c.in, c.action), c.out)
            << c.in.keyCode << " " << rawValue(c.action).toStdString();
}

TEST(Hotkeys, ConfigCodingNeedsAllThreeMembers) {
    // Each row is parsed into one object; QJsonDocument::fromJson gives an empty object on
    // malformed text, which then fails for lack of members.
    const auto decode = [](const char *text) {
        return HotkeyConfig::fromJson(QJsonDocument::fromJson(text).object());
    };
    EXPECT_FALSE(decode(R"({"keyCode":1,"modifiers":768})"));
    EXPECT_FALSE(decode(R"({"keyCode":1,"modifiers":768,"action":"Toggle"})"));
    // keyCode must be a whole number in the uint32 range: -1, 2^32, 1.5 and the string "1" all
    // fail, while 4294967295 below decodes.
    EXPECT_FALSE(decode(R"({"keyCode":-1,"modifiers":768,"action":"undo"})"));
    EXPECT_FALSE(decode(R"({"keyCode":4294967296,"modifiers":768,"action":"undo"})"));
    EXPECT_FALSE(decode(R"({"keyCode":1.5,"modifiers":768,"action":"undo"})"));
    EXPECT_FALSE(decode(R"({"keyCode":"1","modifiers":768,"action":"undo"})"));
    // Unknown members such as "x" are ignored.
    EXPECT_EQ(decode(R"({"keyCode":1,"modifiers":768,"action":"toggleAnnotation","x":0})"),
              HotkeyConfig::defaults().at(HotkeyAction::toggleAnnotation));
    EXPECT_EQ(decode(R"({"keyCode":4294967295,"modifiers":0,"action":"redo"})"),
              (HotkeyConfig{4294967295u, 0, HotkeyAction::redo}));

    const HotkeyConfig c{37, 0x1B00, HotkeyAction::toggleSpotlight};
    // toJson output feeds fromJson unchanged, here with 0x1B00, a mask the legacy migration
    // produces.
    EXPECT_EQ(HotkeyConfig::fromJson(c.toJson()), c);
}

} // namespace
