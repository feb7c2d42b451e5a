#pragma once

#include <Qt>
#include <cstdint>

// What X reports of pointer buttons and modifier keys, in Qt's terms, mapped
// as Qt's own X connection maps them.
namespace XButtons {

// Qt's button for an X button number; nothing for the wheel (4 to 7), whose
// presses are not clicks.
Qt::MouseButton qtButton(std::uint32_t xButton);
// The buttons held in a core event's state.
Qt::MouseButtons qtButtons(std::uint16_t coreState);
// The modifiers in a core or XInput event's state.
Qt::KeyboardModifiers qtModifiers(std::uint32_t state);

} // namespace XButtons
