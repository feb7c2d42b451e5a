#include "platform/hotkeys/KeyEventCodes.h"

#include "platform/hotkeys/VirtualKeyCodes.h"
#include "platform/hotkeys/X11KeyboardMapping.h"

#include <QKeyEvent>
#include <X11/keysym.h>
#include <array>
#include <utility>

namespace VirtualKeyCodes {

namespace {

// The keysym at `level` of an X keycode (0 unshifted, 1 shifted), from the
// current keyboard mapping of Qt's connection: a key is named by its label
// under the layout in use now.
std::optional<std::uint32_t> keysymAt(std::uint32_t keycode, int level) {
    if (keycode == 0 || keycode > 255)
        return std::nullopt;
    hotkeys::X11KeyboardMapping *mapping = hotkeys::X11KeyboardMapping::shared();
    if (!mapping)
        return std::nullopt;
    return mapping->keysym(std::uint8_t(keycode), level);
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
    // A key is named by its unshifted symbol; the number pad's keys name their
    // digits one level up (KP_End, then KP_1).
    if (const auto keysym = keysymAt(event.nativeScanCode(), 0)) {
        if (const auto code = virtualKeyCode(*keysym))
            return code;
        if (const auto shifted = keysymAt(event.nativeScanCode(), 1))
            return virtualKeyCode(*shifted);
        return std::nullopt;
    }
    if (const auto keysym = keysymForQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier)))
        return virtualKeyCode(*keysym);
    return std::nullopt;
}

} // namespace VirtualKeyCodes
