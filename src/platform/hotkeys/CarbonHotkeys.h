#pragma once

#include "platform/Cancellable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// System-wide hot keys in the shape of the classic event-manager calls:
// register a key combination under an identity, install a handler for
// hot-key events on the application target, read the identity back from the
// event. The statuses and constants keep their classic values, so stored
// bindings and printed statuses mean the same everywhere. Main thread only.
namespace hotkeys {

using OSStatus = std::int32_t;
using OSType = std::uint32_t;
using UInt32 = std::uint32_t;
using OptionBits = std::uint32_t;
using EventParamName = OSType;
using EventParamType = OSType;

// Modifier masks: command (Super on X11), shift, option (Alt), control.
inline constexpr UInt32 cmdKey = 0x100;
inline constexpr UInt32 shiftKey = 0x200;
inline constexpr UInt32 optionKey = 0x800;
inline constexpr UInt32 controlKey = 0x1000;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventHotKeyExistsErr = -9878;
inline constexpr OSStatus eventHotKeyInvalidErr = -9879;

// Packs up to four bytes of `text`, the first into the highest byte used:
// "QRVL" gives 0x5152564C, "abc" gives 0x616263, "" gives 0.
constexpr UInt32 fourCharCodeValue(std::string_view text) {
    UInt32 value = 0;
    for (std::size_t i = 0; i < text.size() && i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(text[i]);
    return value;
}

inline constexpr OSType kEventClassKeyboard = fourCharCodeValue("keyb");
inline constexpr UInt32 kEventHotKeyPressed = 5;
inline constexpr UInt32 kEventHotKeyReleased = 6;
inline constexpr EventParamName kEventParamDirectObject = fourCharCodeValue("----");
inline constexpr EventParamType typeEventHotKeyID = fourCharCodeValue("hkid");

struct EventHotKeyID {
    OSType signature = 0;
    UInt32 id = 0;
};

struct EventTypeSpec {
    OSType eventClass = 0;
    UInt32 eventKind = 0;
};

struct OpaqueEventHotKeyRef;
struct OpaqueEventHandlerRef;
struct OpaqueEventTargetRef;
struct OpaqueEventRef;
struct OpaqueEventHandlerCallRef;
using EventHotKeyRef = OpaqueEventHotKeyRef *;
using EventHandlerRef = OpaqueEventHandlerRef *;
using EventTargetRef = OpaqueEventTargetRef *;
using EventRef = OpaqueEventRef *;
using EventHandlerCallRef = OpaqueEventHandlerCallRef *;

using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef nextHandler, EventRef event, void *userData);

// The target that receives hot-key events of this process.
EventTargetRef GetApplicationEventTarget();

// Claims `keyCode` with `modifiers` (the stored masks cmdKey, shiftKey,
// optionKey, controlKey) for the whole desktop. eventHotKeyExistsErr when
// another program, or this one, already holds the combination.
OSStatus RegisterEventHotKey(UInt32 keyCode, UInt32 modifiers, EventHotKeyID hotKeyID, EventTargetRef target,
                             OptionBits options, EventHotKeyRef *outRef);
OSStatus UnregisterEventHotKey(EventHotKeyRef hotKey);

// Handlers installed later run first; one that returns eventNotHandledErr
// passes the event on to the next.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerProcPtr handler, UInt32 numTypes,
                             const EventTypeSpec *list, void *userData, EventHandlerRef *outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);

// Reads the hot-key identity (kEventParamDirectObject, typeEventHotKeyID) of a hot-key event.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType *outActualType, std::size_t bufferSize, std::size_t *outActualSize,
                           void *outData);

// How many hot keys this process holds (for tests and diagnostics).
std::size_t registeredHotKeyCount();

// A hot key stands on the key that carries its symbol in the current keyboard
// layout (in the group in effect, else in the first group that has it: under
// us,ru a letter keeps its us key while ru is in effect). When the layout
// changes, every registered hot key whose symbol moved is grabbed again, under
// the same reference and identity, on the key that carries it now. One that
// another client holds there, or that no key carries, keeps its registration
// without a key (it is tried again at each later change), and each observer
// hears of the refusal with the status a registration would have got: once
// for each key held (once for the want of a key), however often the layout
// switches back to it, until the hot key was grabbed on that key again.
using HotKeyRefusalObserver =
    std::function<void(EventHotKeyRef hotKey, EventHotKeyID hotKeyID, OSStatus status)>;
[[nodiscard]] Cancellable observeHotKeyRefusals(HotKeyRefusalObserver observer);

// The keys (X keycodes) that a hot key on `keyCode` with `modifiers` stands on
// under the current layout, as a registration would claim them; none when no
// key carries its symbol. Two refusals on the same keys are one.
std::vector<std::uint8_t> hotKeyKeys(UInt32 keyCode, UInt32 modifiers);

// The keys on which a hot key was said to be refused: a refusal is said once
// for each key held (an empty list stands for the want of a key), however
// often the layout switches back to that key, until a grab there succeeds.
class RefusalsTold {
public:
    // Whether a refusal on `keys` is news; from now on it is not.
    bool isNews(const std::vector<std::uint8_t> &keys);
    // A grab on `keys` succeeded: they are free, and a later refusal there is news again.
    void forget(const std::vector<std::uint8_t> &keys) { std::erase(m_told, keys); }

private:
    std::vector<std::vector<std::uint8_t>> m_told;
};

// Each observer hears that the keyboard layout changed (a new keymap, another
// group), once the registered hot keys that moved are grabbed again: a
// combination refused for want of a key may have one now.
[[nodiscard]] Cancellable observeKeyboardChanges(std::function<void()> observer);

} // namespace hotkeys
