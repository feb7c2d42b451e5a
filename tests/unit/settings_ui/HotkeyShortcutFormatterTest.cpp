/*
 * Table-driven checks of HotkeyShortcutFormatter. label() turns a key code and modifier mask into
 * text: the modifiers come first, always in the order Super, Shift, Alt, Ctrl, and then a key name
 * or Key(n) for codes without one. carbonModifiers() maps Qt modifier flags to that mask and takes
 * only Meta, Shift, Alt and Control into account.
 */
#include "settings_ui/HotkeyShortcutFormatter.h"

#include <gtest/gtest.h>

namespace {

// One expected label for a key code and modifier mask pair.
struct LabelCase {
    std::uint32_t keyCode;
    std::uint32_t modifiers;
    const char *label;
};

// Masks are written both as named constants and as raw numbers; the expected labels show which
// named bits each raw number holds, e.g. 0x300 reads as Super+Shift. The largest uint32 still
// prints as a plain number.
const LabelCase kLabels[] = {
    {1, cmdKey | shiftKey, "Super+Shift+S"}, // the default of Toggle Annotation
    {0, 0x300, "Super+Shift+A"},
    {36, 0x1B00, "Super+Shift+Alt+Ctrl+Return"},
    {49, 0x1100, "Super+Ctrl+Space"},
    {0, controlKey | optionKey, "Alt+Ctrl+A"}, // fixed order, whatever the bit order
    {48, 0, "Tab"},
    {48, 0x400, "Tab"}, // other bits are ignored
    {10, 0, "Key(10)"},
    {52, 0, "Key(52)"},
    {53, 0, "Esc"},
    {51, 0, "Backspace"},
    {122, cmdKey, "Super+Key(122)"},
    {114, controlKey, "Ctrl+Insert"},
    {113, controlKey, "Ctrl+Key(113)"},
    {4294967295u, shiftKey, "Shift+Key(4294967295)"},
    {22, 0, "6"},
    {23, 0, "5"},
    {39, 0, "'"},
    {42, 0, "\\"},
    {50, 0, "`"},
    {27, 0, "-"},
    {46, optionKey, "Alt+M"},
};

} // namespace

TEST(HotkeyShortcutFormatter, LabelsNameModifiersInFixedOrderThenTheKey) {
    for (const LabelCase &c : kLabels) {
        // The action stays undo in every case; only the key code and the modifiers vary.
        const HotkeyConfig config{c.keyCode, c.modifiers, HotkeyAction::undo};
        EXPECT_EQ(HotkeyShortcutFormatter::label(config), QString::fromUtf8(c.label))
            << "key " << c.keyCode << " modifiers " << c.modifiers;
    }
}

TEST(HotkeyShortcutFormatter, EveryKeyOfTheLayoutTableHasAName) {
    // 53 named codes: 0-9, 11-51, 53 and Insert's 114; 10 and 52 have none.
    int named = 0;
    // Codes 0 to 199 cover every named code with room above it; a code printing as Key(n) must be
    // one of the listed gaps.
    for (std::uint32_t code = 0; code < 200; ++code) {
        const QString text = HotkeyShortcutFormatter::label(HotkeyConfig{code, 0, HotkeyAction::undo});
        if (!text.startsWith("Key("))
            ++named;
        else
            EXPECT_TRUE(code == 10 || code == 52 || (code > 53 && code != 114)) << code;
    }
    // 10 codes (0-9) + 41 (11-51) + 53 + 114 = 53 named codes.
    EXPECT_EQ(named, 53);
}

TEST(HotkeyShortcutFormatter, ModifierMasksComeFromTheFourModifiersOnly) {
    const struct {
        Qt::KeyboardModifiers flags;
        std::uint32_t mask;
    } cases[] = {
        {Qt::NoModifier, 0},
        {Qt::KeypadModifier, 0}, // arrow and keypad keys carry it
        {Qt::GroupSwitchModifier, 0},
        {Qt::MetaModifier, cmdKey},
        {Qt::ShiftModifier, shiftKey},
        {Qt::AltModifier, optionKey},
        {Qt::ControlModifier, controlKey},
        {Qt::MetaModifier | Qt::ShiftModifier, 0x300},
        {Qt::MetaModifier | Qt::AltModifier | Qt::KeypadModifier, 0x900},
        {Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, 0x1B00},
    };
    // Keypad and group-switch flags add nothing, so Meta with Alt gives the same 0x900 with or
    // without the keypad flag.
    for (const auto &c : cases)
        EXPECT_EQ(HotkeyShortcutFormatter::carbonModifiers(c.flags), c.mask) << c.flags.toInt();
}
