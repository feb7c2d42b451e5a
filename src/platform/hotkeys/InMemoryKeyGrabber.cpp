#include "platform/hotkeys/InMemoryKeyGrabber.h"

#include "platform/hotkeys/VirtualKeyCodes.h"

#include <algorithm>

namespace hotkeys {

namespace {
template <typename T> bool contains(const std::vector<T> &list, const T &item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}
} // namespace

const InMemoryKeyGrabber::Grab *InMemoryKeyGrabber::grabOf(const KeyCombo &combo) const {
    const auto it =
        std::find_if(m_grabs.begin(), m_grabs.end(), [&](const Grab &g) { return g.combo == combo; });
    return it == m_grabs.end() ? nullptr : &*it;
}

std::vector<std::uint8_t> InMemoryKeyGrabber::keysOf(const KeyCombo &combo) {
    const auto keysym = VirtualKeyCodes::keysym(combo.keyCode);
    if (!keysym)
        return {};
    if (m_keymap)
        return m_keymap->table.shortcutKeycodes(*keysym, m_keymap->activeGroup);
    if (contains(m_missingKeyCodes, combo.keyCode))
        return {};
    return {std::uint8_t(combo.keyCode)};
}

OSStatus InMemoryKeyGrabber::grab(const KeyCombo &combo) {
    std::vector<std::uint8_t> keys = keysOf(combo);
    if (keys.empty())
        return eventHotKeyInvalidErr;
    const bool keyHeld = std::any_of(keys.begin(), keys.end(), [&](std::uint8_t key) {
        return contains(m_keysHeldElsewhere, HeldKey{key, combo.modifiers});
    });
    if (keyHeld || contains(m_heldElsewhere, combo) || grabOf(combo))
        return eventHotKeyExistsErr;
    m_grabs.push_back({combo, std::move(keys)});
    for (const auto &observer : m_grabObservers)
        (*observer)(combo);
    return noErr;
}

Cancellable InMemoryKeyGrabber::observeGrabs(std::function<void(const KeyCombo &)> observer) {
    return keepObserver(m_grabObservers, std::move(observer));
}

void InMemoryKeyGrabber::ungrab(const KeyCombo &combo) {
    std::erase_if(m_grabs, [&](const Grab &g) { return g.combo == combo; });
}

bool InMemoryKeyGrabber::isGrabbedOnCurrentKeys(const KeyCombo &combo) {
    const Grab *grab = grabOf(combo);
    return grab && !grab->stale && grab->keys == keysOf(combo);
}

OSStatus InMemoryKeyGrabber::press(const KeyCombo &combo) {
    const std::vector<std::uint8_t> keys = keysOf(combo);
    return keys.empty() ? eventNotHandledErr : pressKey(keys.front(), combo.modifiers);
}

OSStatus InMemoryKeyGrabber::pressKey(std::uint8_t keycode, UInt32 modifiers) const {
    const auto grab = std::find_if(m_grabs.begin(), m_grabs.end(), [&](const Grab &g) {
        return !g.stale && g.combo.modifiers == modifiers && contains(g.keys, keycode);
    });
    return grab == m_grabs.end() ? eventNotHandledErr : deliverPress(grab->combo);
}

bool InMemoryKeyGrabber::isGrabbed(const KeyCombo &combo) const {
    return grabOf(combo) != nullptr;
}

std::vector<KeyCombo> InMemoryKeyGrabber::grabs() const {
    std::vector<KeyCombo> combos;
    for (const Grab &grab : m_grabs)
        combos.push_back(grab.combo);
    return combos;
}

void InMemoryKeyGrabber::holdByOtherClient(const KeyCombo &combo) {
    if (!contains(m_heldElsewhere, combo))
        m_heldElsewhere.push_back(combo);
}

void InMemoryKeyGrabber::releaseFromOtherClient(const KeyCombo &combo) {
    std::erase(m_heldElsewhere, combo);
}

void InMemoryKeyGrabber::holdKeyByOtherClient(std::uint8_t keycode, UInt32 modifiers) {
    if (!contains(m_keysHeldElsewhere, HeldKey{keycode, modifiers}))
        m_keysHeldElsewhere.push_back({keycode, modifiers});
}

void InMemoryKeyGrabber::releaseKeyFromOtherClient(std::uint8_t keycode, UInt32 modifiers) {
    std::erase(m_keysHeldElsewhere, HeldKey{keycode, modifiers});
}

void InMemoryKeyGrabber::changeKeyboardMapping(const std::vector<UInt32> &movedKeyCodes,
                                               const std::vector<UInt32> &missingKeyCodes) {
    m_missingKeyCodes = missingKeyCodes;
    for (Grab &grab : m_grabs) {
        if (contains(movedKeyCodes, grab.combo.keyCode) || contains(missingKeyCodes, grab.combo.keyCode))
            grab.stale = true;
    }
    deliverMappingChange();
}

void InMemoryKeyGrabber::setKeymap(KeySymbolTable table, int activeGroup) {
    m_keymap = Keymap{std::move(table), activeGroup};
    deliverMappingChange();
}

} // namespace hotkeys
