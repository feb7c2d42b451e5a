#pragma once

#include "platform/Cancellable.h"
#include "platform/hotkeys/KeyGrabber.h"

#include <functional>
#include <memory>
#include <vector>

namespace hotkeys {

// Hot keys without a display: combinations are claimed in a list, and tests
// press them, make them look taken by another program or move their keys to
// other places with a change of the keyboard layout.
class InMemoryKeyGrabber final : public KeyGrabber {
public:
    OSStatus grab(const KeyCombo &combo) override;
    void ungrab(const KeyCombo &combo) override;
    bool isGrabbedOnCurrentKeys(const KeyCombo &combo) override;

    // Presses the key that carries the combination's symbol now, as the user
    // would; the status the handlers returned, or eventNotHandledErr when
    // nothing has grabbed that key.
    OSStatus press(const KeyCombo &combo) const;

    bool isGrabbed(const KeyCombo &combo) const;
    const std::vector<KeyCombo> &grabs() const { return m_grabs; }

    // Calls `observer` at each grab it accepts, at that moment, until cancelled.
    [[nodiscard]] Cancellable observeGrabs(std::function<void(const KeyCombo &)> observer);

    // Another program holds `combo`: grabbing it fails until released.
    void holdByOtherClient(const KeyCombo &combo);
    void releaseFromOtherClient(const KeyCombo &combo);

    // The keyboard layout changed, as a switch with setxkbmap or to another
    // group does: the symbols of `movedKeyCodes` (virtual key codes) are on
    // other keys now, and those of `missingKeyCodes` on none (a keymap of a
    // Cyrillic layout alone has no W), so grabs made for either stand on keys
    // that no longer carry them, and the missing ones cannot be grabbed until
    // a later change.
    void changeKeyboardMapping(const std::vector<UInt32> &movedKeyCodes,
                               const std::vector<UInt32> &missingKeyCodes = {});

private:
    std::vector<KeyCombo> m_grabs;
    std::vector<KeyCombo> m_staleGrabs; // grabbed before their keys moved
    std::vector<KeyCombo> m_heldElsewhere;
    std::vector<UInt32> m_missingKeyCodes; // no key carries their symbols in the current layout
    std::vector<std::shared_ptr<std::function<void(const KeyCombo &)>>> m_grabObservers;
};

} // namespace hotkeys
