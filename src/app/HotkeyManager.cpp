/*
 * Registers each binding as a system-wide hot key under a fresh identifier, records its action and
 * binding under that identifier, and turns presses into notifications through one event handler.
 * Bindings refused because the layout lacks their key wait in m_waitingForAKey and are retried at
 * every keyboard change under the identifier their first try took. Refusals found at registration,
 * at a retry, or reported later by the refusal observer all go through reportRefusal.
 */
#include "app/HotkeyManager.h"

#include "model/Notifications.h"
#include "platform/Diagnostics.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

using namespace hotkeys;

namespace {

// The signature half of every hot key identifier this manager registers; the numeric half tells
// them apart.
constexpr const char *kSignature = "QRVL";

} // namespace

HotkeyManager &HotkeyManager::shared() {
    static HotkeyManager *manager = new HotkeyManager(); // lives as long as the process
    return *manager;
}

HotkeyManager::HotkeyManager() {
    // A later refusal is told with the action and keys stored for its identifier in
    // m_hotkeyBindings.
    m_refusals = observeHotKeyRefusals([this](EventHotKeyRef ref, EventHotKeyID hotKeyID, OSStatus status) {
        const auto binding = m_hotkeyBindings.find(hotKeyID.id);
        // Tests make several managers; each reports its own hot keys.
        if (std::find(m_hotkeyRefs.begin(), m_hotkeyRefs.end(), ref) != m_hotkeyRefs.end() &&
            binding != m_hotkeyBindings.end())
            reportRefusal(binding->second.action, binding->second, status);
    });
    m_keyboardChanges = observeKeyboardChanges([this] { registerThoseWaitingForAKey(); });
}

HotkeyManager::~HotkeyManager() {
    // The shared registrar is cleared when it is this manager, so HotkeyRegistrar::shared() never
    // hands out a destroyed object.
    if (&HotkeyRegistrar::shared() == this)
        HotkeyRegistrar::setShared(nullptr);
    unregisterAllHotkeys();
    stopListening();
}

void HotkeyManager::registerHotkeys(const HotkeyMap &bindings) {
    // Each call replaces the whole set, waiting bindings included.
    unregisterAllHotkeys();
    for (const auto &[action, config] : bindings)
        registerHotkey(action, config);
}

void HotkeyManager::registerHotkey(HotkeyAction action, const HotkeyConfig &config) {
    // Example: with the counter at 4 the binding is tried as identifier 4, and the counter becomes
    // 5 whether or not it succeeds.
    const EventHotKeyID hotKeyID{fourCharCodeValue(kSignature), m_hotkeyIDCounter};
    ++m_hotkeyIDCounter; // a refused registration uses up its identifier too
    OSStatus status = noErr;
    if (registerUnder(hotKeyID, action, config, &status))
        return;
    // Every failure is reported; only the no-key failure also waits, and others, such as a key
    // held by another program, are dropped.
    reportRefusal(action, config, status);
    // No key carries it in this layout; another layout may have one.
    if (status == eventHotKeyInvalidErr)
        m_waitingForAKey.push_back({hotKeyID, action, config, {}});
}

bool HotkeyManager::registerUnder(EventHotKeyID hotKeyID, HotkeyAction action, const HotkeyConfig &config,
                                  OSStatus *status) {
    EventHotKeyRef ref = nullptr;
    *status =
        RegisterEventHotKey(config.keyCode, config.modifiers, hotKeyID, GetApplicationEventTarget(), 0, &ref);
    if (*status != noErr || !ref)
        return false;
    // All three records are written only on success, so a press can never resolve to a refused
    // binding.
    m_hotkeyRefs.push_back(ref);
    m_hotkeyActions[hotKeyID.id] = action;
    m_hotkeyBindings[hotKeyID.id] = HotkeyConfig{config.keyCode, config.modifiers, action};
    return true;
}

void HotkeyManager::registerThoseWaitingForAKey() {
    // Silently, as the hot keys that moved with the layout are grabbed again;
    // one still without a key waits for the next change. One that another
    // program holds on its new key is said, once for that key, and waits as
    // a hot key that a switch leaves on a held key does.
    std::erase_if(m_waitingForAKey, [this](KeyWaiting &waiting) {
        OSStatus status = noErr;
        // Success removes the entry from the waiting list; it is now registered under its old
        // identifier.
        if (registerUnder(waiting.hotKeyID, waiting.action, waiting.config, &status))
            return true;
        // Still no key: kept without a word, as reportRefusal has told this binding already.
        if (status == eventHotKeyInvalidErr)
            return false;
        // Other statuses are told only when refusalsTold calls these keys news for this entry; the
        // entry stays either way.
        if (waiting.refusalsTold.isNews(hotKeyKeys(waiting.config.keyCode, waiting.config.modifiers)))
            reportRefusal(waiting.action, waiting.config, status);
        return false;
    });
}

void HotkeyManager::reportRefusal(HotkeyAction action, const HotkeyConfig &config, OSStatus status) {
    // A keymap without the key may come back at every change of the layout.
    if (status == eventHotKeyInvalidErr) {
        // m_reportedWithoutAKey is not cleared by unregisterAllHotkeys, so registering the same
        // binding again stays silent.
        const HotkeyConfig binding{config.keyCode, config.modifiers, action};
        if (std::find(m_reportedWithoutAKey.begin(), m_reportedWithoutAKey.end(), binding) !=
            m_reportedWithoutAKey.end())
            return;
        m_reportedWithoutAKey.push_back(binding);
    }
    Diagnostics::printLine(
        QStringLiteral("Failed to register hotkey for %1: %2").arg(displayName(action)).arg(status));
}

void HotkeyManager::unregisterAllHotkeys() {
    // Waiting entries have no handle, so only registered hot keys are unregistered.
    for (EventHotKeyRef ref : m_hotkeyRefs)
        UnregisterEventHotKey(ref);
    m_hotkeyRefs.clear();
    m_hotkeyActions.clear();
    m_hotkeyBindings.clear();
    m_waitingForAKey.clear();
}

void HotkeyManager::startListening() {
    if (m_eventHandlerRef)
        return;
    const EventTypeSpec eventType{kEventClassKeyboard, kEventHotKeyPressed};
    // A lambda without captures converts to the plain function pointer the API takes; the manager
    // rides along as userData.
    const auto callback = [](EventHandlerCallRef, EventRef event, void *userData) -> OSStatus {
        return handleEvent(event, userData);
    };
    const OSStatus status =
        InstallEventHandler(GetApplicationEventTarget(), callback, 1, &eventType, this, &m_eventHandlerRef);
    if (status != noErr)
        Diagnostics::printLine(QStringLiteral("Failed to install event handler: %1").arg(status));
}

void HotkeyManager::stopListening() {
    if (!m_eventHandlerRef)
        return;
    RemoveEventHandler(m_eventHandlerRef);
    m_eventHandlerRef = nullptr;
}

OSStatus HotkeyManager::handleEvent(EventRef event, void *userData) {
    if (!event || !userData)
        return eventNotHandledErr;
    auto *manager = static_cast<HotkeyManager *>(userData);
    EventHotKeyID hotKeyID{0, 0};
    const OSStatus status = GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr,
                                              sizeof(EventHotKeyID), nullptr, &hotKeyID);
    // An unknown identifier or a failed read is still answered with noErr.
    if (status == noErr) {
        const auto it = manager->m_hotkeyActions.find(hotKeyID.id);
        if (it != manager->m_hotkeyActions.end()) {
            const HotkeyAction action = it->second;
            // The action is copied out of the map and handled in a later turn of the main loop,
            // not inside the handler.
            MainQueue::async(manager, [manager, action] { manager->handleHotkeyAction(action); });
        }
    }
    return noErr;
}

void HotkeyManager::handleHotkeyAction(HotkeyAction action) {
    NotificationCenter::defaultCenter().post(notificationName(action));
}

const QString &HotkeyManager::notificationName(HotkeyAction action) {
    switch (action) {
    case HotkeyAction::toggleAnnotation:
        return Notifications::toggleAnnotation;
    case HotkeyAction::toggleWhiteboard:
        return Notifications::toggleWhiteboard;
    case HotkeyAction::toggleCursorHalo:
        return Notifications::toggleCursorHalo;
    case HotkeyAction::toggleSpotlight:
        return Notifications::toggleSpotlight;
    case HotkeyAction::toggleZoom:
        return Notifications::toggleZoom;
    case HotkeyAction::clearAnnotations:
        return Notifications::clearAnnotations;
    case HotkeyAction::undo:
        return Notifications::undoAnnotation;
    case HotkeyAction::redo:
        return Notifications::redoAnnotation;
    }
    // Reached only for a value outside the listed actions.
    return Notifications::toggleAnnotation;
}
