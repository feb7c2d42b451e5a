#include "platform/events/XButtons.h"

#include <xcb/xcb.h>

namespace XButtons {

Qt::MouseButton qtButton(std::uint32_t xButton) {
    switch (xButton) {
    case 1:
        return Qt::LeftButton;
    case 2:
        return Qt::MiddleButton;
    case 3:
        return Qt::RightButton;
    case 8:
        return Qt::BackButton;
    case 9:
        return Qt::ForwardButton;
    default:
        if (xButton >= 10 && xButton <= 31)
            return Qt::MouseButton(Qt::ExtraButton3 << (xButton - 10));
        return Qt::NoButton;
    }
}

Qt::MouseButtons qtButtons(std::uint16_t coreState) {
    Qt::MouseButtons buttons;
    if (coreState & XCB_BUTTON_MASK_1)
        buttons |= Qt::LeftButton;
    if (coreState & XCB_BUTTON_MASK_2)
        buttons |= Qt::MiddleButton;
    if (coreState & XCB_BUTTON_MASK_3)
        buttons |= Qt::RightButton;
    return buttons;
}

Qt::KeyboardModifiers qtModifiers(std::uint32_t state) {
    Qt::KeyboardModifiers modifiers;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1)
        modifiers |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

} // namespace XButtons
