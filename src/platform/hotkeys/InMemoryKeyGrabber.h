#pragma once

#include "platform/hotkeys/KeyGrabber.h"

#include <vector>

namespace hotkeys {

// Hot keys without a display: combinations are claimed in a list, and tests
// press them or make them look taken by another program.
class InMemoryKeyGrabber final : public KeyGrabber {
public:
    OSStatus grab(const KeyCombo &combo) override;
    void ungrab(const KeyCombo &combo) override;

    // Presses a combination as the user would; the status the handlers returned,
    // or eventNotHandledErr when nothing has grabbed it.
    OSStatus press(const KeyCombo &combo) const;

    bool isGrabbed(const KeyCombo &combo) const;
    const std::vector<KeyCombo> &grabs() const { return m_grabs; }

    // Another program holds `combo`: grabbing it fails until released.
    void holdByOtherClient(const KeyCombo &combo);
    void releaseFromOtherClient(const KeyCombo &combo);

private:
    std::vector<KeyCombo> m_grabs;
    std::vector<KeyCombo> m_heldElsewhere;
};

} // namespace hotkeys
