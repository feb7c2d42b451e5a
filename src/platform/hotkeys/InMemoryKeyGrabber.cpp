#include "platform/hotkeys/InMemoryKeyGrabber.h"

#include "platform/hotkeys/VirtualKeyCodes.h"

#include <algorithm>

namespace hotkeys {

namespace {
template <typename T> bool contains(const std::vector<T> &list, const T &item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}
} // namespace

OSStatus InMemoryKeyGrabber::grab(const KeyCombo &combo) {
    if (!VirtualKeyCodes::keysym(combo.keyCode) || contains(m_missingKeyCodes, combo.keyCode))
        return eventHotKeyInvalidErr;
    if (contains(m_heldElsewhere, combo) || contains(m_grabs, combo))
        return eventHotKeyExistsErr;
    m_grabs.push_back(combo);
    for (const auto &observer : m_grabObservers)
        (*observer)(combo);
    return noErr;
}

Cancellable InMemoryKeyGrabber::observeGrabs(std::function<void(const KeyCombo &)> observer) {
    return keepObserver(m_grabObservers, std::move(observer));
}

void InMemoryKeyGrabber::ungrab(const KeyCombo &combo) {
    std::erase(m_grabs, combo);
    std::erase(m_staleGrabs, combo);
}

bool InMemoryKeyGrabber::isGrabbedOnCurrentKeys(const KeyCombo &combo) {
    return isGrabbed(combo) && !contains(m_staleGrabs, combo);
}

OSStatus InMemoryKeyGrabber::press(const KeyCombo &combo) const {
    if (!isGrabbed(combo) || contains(m_staleGrabs, combo))
        return eventNotHandledErr;
    return deliverPress(combo);
}

bool InMemoryKeyGrabber::isGrabbed(const KeyCombo &combo) const {
    return contains(m_grabs, combo);
}

void InMemoryKeyGrabber::holdByOtherClient(const KeyCombo &combo) {
    if (!contains(m_heldElsewhere, combo))
        m_heldElsewhere.push_back(combo);
}

void InMemoryKeyGrabber::releaseFromOtherClient(const KeyCombo &combo) {
    std::erase(m_heldElsewhere, combo);
}

void InMemoryKeyGrabber::changeKeyboardMapping(const std::vector<UInt32> &movedKeyCodes,
                                               const std::vector<UInt32> &missingKeyCodes) {
    m_missingKeyCodes = missingKeyCodes;
    for (const KeyCombo &combo : m_grabs) {
        const bool moved = contains(movedKeyCodes, combo.keyCode) || contains(missingKeyCodes, combo.keyCode);
        if (moved && !contains(m_staleGrabs, combo))
            m_staleGrabs.push_back(combo);
    }
    deliverMappingChange();
}

} // namespace hotkeys
