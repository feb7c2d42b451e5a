#include "platform/hotkeys/CarbonHotkeys.h"

#include "platform/hotkeys/InMemoryKeyGrabber.h"
#include "platform/hotkeys/KeyGrabber.h"
#include "platform/hotkeys/X11KeyGrabber.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace hotkeys {

struct OpaqueEventTargetRef {};

struct OpaqueEventHotKeyRef {
    KeyCombo combo;
    EventHotKeyID hotKeyID;
    EventTargetRef target;
    RefusalsTold refusalsTold;
};

struct OpaqueEventHandlerRef {
    EventTargetRef target;
    EventHandlerProcPtr proc;
    std::vector<EventTypeSpec> types;
    void *userData;
    bool active = true;

    bool handles(OSType eventClass, UInt32 kind) const {
        return std::any_of(types.begin(), types.end(), [&](const EventTypeSpec &t) {
            return t.eventClass == eventClass && t.eventKind == kind;
        });
    }
};

struct OpaqueEventRef {
    OSType eventClass;
    UInt32 kind;
    EventHotKeyID hotKeyID;
};

namespace {

struct Registry {
    OpaqueEventTargetRef applicationTarget;
    std::vector<std::unique_ptr<OpaqueEventHotKeyRef>> hotKeys;
    std::vector<std::shared_ptr<OpaqueEventHandlerRef>> handlers; // newest first
    std::vector<std::shared_ptr<HotKeyRefusalObserver>> refusalObservers;
    std::vector<std::shared_ptr<std::function<void()>>> keyboardObservers;
};

Registry &registry() {
    static Registry r;
    return r;
}

OSStatus dispatchPress(const KeyCombo &combo) {
    Registry &r = registry();
    const auto hotKey =
        std::find_if(r.hotKeys.begin(), r.hotKeys.end(), [&](const auto &h) { return h->combo == combo; });
    if (hotKey == r.hotKeys.end())
        return eventNotHandledErr;
    OpaqueEventRef event{kEventClassKeyboard, kEventHotKeyPressed, (*hotKey)->hotKeyID};
    const EventTargetRef target = (*hotKey)->target;
    const auto handlers = r.handlers; // a handler may install or remove handlers
    for (const auto &handler : handlers) {
        if (!handler->active || handler->target != target || !handler->handles(event.eventClass, event.kind))
            continue;
        const OSStatus status = handler->proc(nullptr, &event, handler->userData);
        if (status != eventNotHandledErr)
            return status;
    }
    return eventNotHandledErr;
}

// The keyboard layout changed: each hot key whose symbol moved to other keys
// is grabbed again there.
void regrabHotKeys() {
    Registry &r = registry();
    KeyGrabber &keys = grabber();
    // Hot keys that stayed on their keys are left alone: a press that comes
    // while a key is released and grabbed again goes elsewhere, and X reports
    // a new keyboard each time the user types on another one.
    std::vector<OpaqueEventHotKeyRef *> moved;
    for (const auto &hotKey : r.hotKeys) {
        if (!keys.isGrabbedOnCurrentKeys(hotKey->combo))
            moved.push_back(hotKey.get());
    }
    // All are released before any is grabbed: two hot keys may trade keys (W
    // and Z between us and fr), and releasing one's old key after the other
    // was grabbed there would take the new grab with it.
    for (OpaqueEventHotKeyRef *hotKey : moved)
        keys.ungrab(hotKey->combo);
    std::vector<std::pair<OpaqueEventHotKeyRef *, OSStatus>> refusals;
    for (OpaqueEventHotKeyRef *hotKey : moved) {
        const std::vector<std::uint8_t> keysNow = keys.keysOf(hotKey->combo);
        const OSStatus status = keys.grab(hotKey->combo);
        // Not told at each change: switching back and forth between two
        // layouts would say it at every switch into the one with a held key.
        if (status == noErr)
            hotKey->refusalsTold.forget(keysNow);
        else if (hotKey->refusalsTold.isNews(keysNow))
            refusals.emplace_back(hotKey, status);
    }
    // An observer may unregister hot keys or stop observing: neither is reported to afterwards.
    const auto observers = r.refusalObservers;
    const auto contains = [](const auto &list, const auto *item) {
        return std::any_of(list.begin(), list.end(), [&](const auto &entry) { return entry.get() == item; });
    };
    for (const auto &[hotKey, status] : refusals) {
        for (const auto &observer : observers) {
            if (contains(r.hotKeys, hotKey) && contains(r.refusalObservers, observer.get()))
                (*observer)(hotKey, hotKey->hotKeyID, status);
        }
    }
    const auto keyboardObservers = r.keyboardObservers;
    for (const auto &observer : keyboardObservers) {
        if (contains(r.keyboardObservers, observer.get()))
            (*observer)();
    }
}

std::unique_ptr<KeyGrabber> &activeGrabber() {
    static std::unique_ptr<KeyGrabber> backend;
    return backend;
}

} // namespace

KeyGrabber &grabber() {
    auto &backend = activeGrabber();
    if (!backend) {
        backend = X11KeyGrabber::create();
        if (!backend)
            qFatal("Global hot keys need Qt's X11 connection; tests install the in-memory grabber");
        backend->setPressHandler(dispatchPress);
        backend->setMappingChangeHandler(regrabHotKeys);
    }
    return *backend;
}

void installGrabber(std::unique_ptr<KeyGrabber> backend) {
    backend->setPressHandler(dispatchPress);
    backend->setMappingChangeHandler(regrabHotKeys);
    activeGrabber() = std::move(backend);
}

InMemoryKeyGrabber *inMemoryGrabber() {
    return dynamic_cast<InMemoryKeyGrabber *>(&grabber());
}

EventTargetRef GetApplicationEventTarget() {
    return &registry().applicationTarget;
}

OSStatus RegisterEventHotKey(UInt32 keyCode, UInt32 modifiers, EventHotKeyID hotKeyID, EventTargetRef target,
                             OptionBits /*options*/, EventHotKeyRef *outRef) {
    if (!outRef || !target)
        return paramErr;
    *outRef = nullptr;
    Registry &r = registry();
    const KeyCombo combo{keyCode, modifiers};
    if (std::any_of(r.hotKeys.begin(), r.hotKeys.end(), [&](const auto &h) { return h->combo == combo; }))
        return eventHotKeyExistsErr;
    if (const OSStatus status = grabber().grab(combo); status != noErr)
        return status;
    r.hotKeys.push_back(
        std::make_unique<OpaqueEventHotKeyRef>(OpaqueEventHotKeyRef{combo, hotKeyID, target, {}}));
    *outRef = r.hotKeys.back().get();
    return noErr;
}

OSStatus UnregisterEventHotKey(EventHotKeyRef hotKey) {
    Registry &r = registry();
    const auto it =
        std::find_if(r.hotKeys.begin(), r.hotKeys.end(), [&](const auto &h) { return h.get() == hotKey; });
    if (it == r.hotKeys.end())
        return paramErr;
    grabber().ungrab((*it)->combo);
    r.hotKeys.erase(it);
    return noErr;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerProcPtr handler, UInt32 numTypes,
                             const EventTypeSpec *list, void *userData, EventHandlerRef *outRef) {
    if (!target || !handler || (numTypes > 0 && !list))
        return paramErr;
    auto record = std::make_shared<OpaqueEventHandlerRef>(
        OpaqueEventHandlerRef{target, handler, std::vector<EventTypeSpec>(list, list + numTypes), userData});
    Registry &r = registry();
    r.handlers.insert(r.handlers.begin(), record);
    if (outRef)
        *outRef = record.get();
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
    Registry &r = registry();
    const auto it =
        std::find_if(r.handlers.begin(), r.handlers.end(), [&](const auto &h) { return h.get() == handler; });
    if (it == r.handlers.end())
        return paramErr;
    (*it)->active = false;
    r.handlers.erase(it);
    return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType *outActualType, std::size_t bufferSize, std::size_t *outActualSize,
                           void *outData) {
    if (!event)
        return paramErr;
    if (name != kEventParamDirectObject || desiredType != typeEventHotKeyID ||
        event->eventClass != kEventClassKeyboard)
        return eventParameterNotFoundErr;
    if (!outData || bufferSize < sizeof(EventHotKeyID))
        return paramErr;
    std::memcpy(outData, &event->hotKeyID, sizeof(EventHotKeyID));
    if (outActualType)
        *outActualType = typeEventHotKeyID;
    if (outActualSize)
        *outActualSize = sizeof(EventHotKeyID);
    return noErr;
}

bool RefusalsTold::isNews(const std::vector<std::uint8_t> &keys) {
    if (std::find(m_told.begin(), m_told.end(), keys) != m_told.end())
        return false;
    m_told.push_back(keys);
    return true;
}

std::vector<std::uint8_t> hotKeyKeys(UInt32 keyCode, UInt32 modifiers) {
    return grabber().keysOf({keyCode, modifiers});
}

std::size_t registeredHotKeyCount() {
    return registry().hotKeys.size();
}

Cancellable observeHotKeyRefusals(HotKeyRefusalObserver observer) {
    return keepObserver(registry().refusalObservers, std::move(observer));
}

Cancellable observeKeyboardChanges(std::function<void()> observer) {
    return keepObserver(registry().keyboardObservers, std::move(observer));
}

} // namespace hotkeys
