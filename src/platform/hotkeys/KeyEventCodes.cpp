#include "platform/hotkeys/KeyEventCodes.h"

#include "platform/hotkeys/KeyboardMapping.h"
#include "platform/hotkeys/VirtualKeyCodes.h"

#include <QKeyEvent>
#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <utility>

namespace VirtualKeyCodes {

namespace {

// The virtual key code that names `keycode` while `activeGroup` is in effect:
// of its labels, group by group from the first and the unshifted before the
// shifted in each, the first with a code whose shortcut stands on this very
// key in that group (as the grabber places it: in the group in effect if it
// has the symbol, else in the first group that has it). So a key records by
// its Latin letter under a group without one; ю of us,ru records nothing
// while ru is in effect, as its us period stands on ru's period key there;
// and the ; key of gr records as Q, which stays on it in us too.
std::optional<std::uint32_t> codeStandingOn(const hotkeys::KeySymbolTable &table, std::uint8_t keycode,
                                            int activeGroup) {
    const int groups = table.groupCount();
    for (int group = 0; group < groups; ++group) {
        for (int level = 0; level < 2; ++level) {
            const auto label = table.keysym(keycode, group, level);
            const auto code = label ? virtualKeyCode(*label) : std::nullopt;
            if (!code)
                continue;
            const std::vector<std::uint8_t> keys = table.shortcutKeycodes(*keysym(*code), activeGroup);
            if (std::find(keys.begin(), keys.end(), keycode) != keys.end())
                return code;
        }
    }
    return std::nullopt;
}

// Keys that only change what other keys do: modifiers, locks, and the keys
// that shift, latch or switch the level or the keyboard group.
bool isModifierKeysym(std::uint32_t keysym) {
    return (keysym >= XK_ISO_Lock && keysym <= XK_ISO_Last_Group_Lock) ||
           (keysym >= XK_ISO_Level5_Shift && keysym <= XK_ISO_Level5_Lock) ||
           (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_Mode_switch ||
           keysym == XK_Num_Lock || keysym == XK_Scroll_Lock;
}

} // namespace

std::optional<std::uint32_t> keysymForQtKey(int key, bool keypad) {
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return XK_KP_0 + std::uint32_t(key - Qt::Key_0);
        static const std::array<std::pair<int, std::uint32_t>, 7> kKeypad{{
            {Qt::Key_Period, XK_KP_Decimal},
            {Qt::Key_Asterisk, XK_KP_Multiply},
            {Qt::Key_Plus, XK_KP_Add},
            {Qt::Key_Slash, XK_KP_Divide},
            {Qt::Key_Enter, XK_KP_Enter},
            {Qt::Key_Minus, XK_KP_Subtract},
            {Qt::Key_Equal, XK_KP_Equal},
        }};
        for (const auto &[qtKey, keysym] : kKeypad) {
            if (qtKey == key)
                return keysym;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + std::uint32_t(key - Qt::Key_A);
    if (key > Qt::Key_Space && key < 0x7f)
        return std::uint32_t(key); // printable ASCII keys are their own keysyms
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + std::uint32_t(key - Qt::Key_F1);
    static const std::array<std::pair<int, std::uint32_t>, 19> kNamed{{
        {Qt::Key_Space, XK_space},   {Qt::Key_Return, XK_Return}, {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Tab, XK_Tab},       {Qt::Key_Backtab, XK_Tab},   {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Escape, XK_Escape}, {Qt::Key_Delete, XK_Delete}, {Qt::Key_Insert, XK_Insert},
        {Qt::Key_Help, XK_Help},     {Qt::Key_Home, XK_Home},     {Qt::Key_End, XK_End},
        {Qt::Key_PageUp, XK_Prior},  {Qt::Key_PageDown, XK_Next}, {Qt::Key_Left, XK_Left},
        {Qt::Key_Right, XK_Right},   {Qt::Key_Up, XK_Up},         {Qt::Key_Down, XK_Down},
        {Qt::Key_Clear, XK_Clear},
    }};
    for (const auto &[qtKey, keysym] : kNamed) {
        if (qtKey == key)
            return keysym;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> fromKeyEvent(const QKeyEvent &event) {
    hotkeys::KeyboardMapping *mapping = hotkeys::keyboardMapping();
    const std::uint32_t scanCode = event.nativeScanCode();
    if (mapping && scanCode > 0 && scanCode < 256) {
        const hotkeys::KeySymbolTable &table = mapping->table();
        const auto keycode = std::uint8_t(scanCode);
        const int activeGroup = mapping->activeGroup();
        // A key of the keymap: one that no shortcut can stand on is unusable.
        if (table.keysym(keycode, activeGroup, 0))
            return codeStandingOn(table, keycode, activeGroup);
    }
    if (const auto keysym = keysymForQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier)))
        return virtualKeyCode(*keysym);
    return std::nullopt;
}

bool isModifierKey(const QKeyEvent &event) {
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        // Qt has no key of its own for most group keys (the layout-switch key
        // of us,ru sends ISO_Next_Group); the symbol the key sent tells.
        return isModifierKeysym(event.nativeVirtualKey());
    }
}

} // namespace VirtualKeyCodes
