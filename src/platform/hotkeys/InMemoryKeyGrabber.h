#pragma once

#include "platform/Cancellable.h"
#include "platform/hotkeys/KeyGrabber.h"
#include "platform/hotkeys/KeySymbolTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hotkeys {

// Hot keys without a display: combinations are claimed in a list, and tests
// press them, make them look taken by another program or move their keys to
// other places with a change of the keyboard layout. Without a keymap each
// virtual key code stands for a key of its own, which changeKeyboardMapping()
// moves or takes away; with one (setKeymap()), a combination stands on the
// keys that carry its symbol, as on X11, and other programs hold keys.
class InMemoryKeyGrabber final : public KeyGrabber {
public:
    OSStatus grab(const KeyCombo &combo) override;
    void ungrab(const KeyCombo &combo) override;
    std::vector<std::uint8_t> keysOf(const KeyCombo &combo) override;
    bool isGrabbedOnCurrentKeys(const KeyCombo &combo) override;

    // Presses the key that carries the combination's symbol now, as the user
    // would; the status the handlers returned, or eventNotHandledErr when
    // nothing has grabbed that key.
    OSStatus press(const KeyCombo &combo);
    // Presses `keycode` of the keymap with `modifiers` (the stored masks) held.
    OSStatus pressKey(std::uint8_t keycode, UInt32 modifiers) const;

    bool isGrabbed(const KeyCombo &combo) const;
    std::vector<KeyCombo> grabs() const;

    // Calls `observer` at each grab it accepts, at that moment, until cancelled.
    [[nodiscard]] Cancellable observeGrabs(std::function<void(const KeyCombo &)> observer);

    // Another program holds `combo`, wherever it stands: grabbing it fails until released.
    void holdByOtherClient(const KeyCombo &combo);
    void releaseFromOtherClient(const KeyCombo &combo);
    // Another program holds `keycode` with `modifiers`: a combination that stands on it cannot be grabbed.
    void holdKeyByOtherClient(std::uint8_t keycode, UInt32 modifiers);
    void releaseKeyFromOtherClient(std::uint8_t keycode, UInt32 modifiers);

    // The keyboard layout changed, as a switch with setxkbmap or to another
    // group does: the symbols of `movedKeyCodes` (virtual key codes) are on
    // other keys now, and those of `missingKeyCodes` on none (a keymap of a
    // Cyrillic layout alone has no W), so grabs made for either stand on keys
    // that no longer carry them, and the missing ones cannot be grabbed until
    // a later change.
    void changeKeyboardMapping(const std::vector<UInt32> &movedKeyCodes,
                               const std::vector<UInt32> &missingKeyCodes = {});
    // The keyboard is `table` with `activeGroup` in effect from now on (a new
    // keymap or a switch of group), and the change is told as on X11.
    void setKeymap(KeySymbolTable table, int activeGroup);
    // Back to a key per virtual key code, without a word to anyone.
    void clearKeymap() { m_keymap.reset(); }

private:
    struct Grab {
        KeyCombo combo;
        std::vector<std::uint8_t> keys;
        bool stale = false; // its keys moved without a keymap to say where
    };
    struct HeldKey {
        std::uint8_t keycode;
        UInt32 modifiers;
        bool operator==(const HeldKey &) const = default;
    };
    struct Keymap {
        KeySymbolTable table;
        int activeGroup;
    };

    const Grab *grabOf(const KeyCombo &combo) const;

    std::vector<Grab> m_grabs;
    std::vector<KeyCombo> m_heldElsewhere;
    std::vector<HeldKey> m_keysHeldElsewhere;
    std::vector<UInt32> m_missingKeyCodes; // no key carries their symbols in the current layout
    std::optional<Keymap> m_keymap;
    std::vector<std::shared_ptr<std::function<void(const KeyCombo &)>>> m_grabObservers;
};

} // namespace hotkeys
