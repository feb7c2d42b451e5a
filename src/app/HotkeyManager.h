#pragma once

#include "model/HotkeyRegistrar.h"
#include "model/Hotkeys.h"
#include "platform/hotkeys/CarbonHotkeys.h"

#include <QObject>
#include <cstdint>
#include <map>
#include <vector>

// Makes the bound shortcuts work system-wide: one hot key per binding, one
// event handler for their presses, and each press posted as the action's
// notification in a later turn of the main loop. The hot keys follow the
// keyboard layout by themselves (a letter that the group in effect lacks
// stays on its key in the first group that has it); one that a layout switch
// leaves on a key another program holds is reported as a refused registration
// is, once for that key. A binding refused because no group of the layout has
// its key (a letter under a Cyrillic layout alone) is reported once in a run,
// and waits: the first later layout that has the key free gets it registered
// under the identifier its refused attempt took, silently. While another
// program holds its key there, the refusal line says so, once for that key,
// and the binding waits for a later change.
class HotkeyManager : public QObject, public HotkeyRegistrar {
    Q_OBJECT

public:
    // The program's manager, created on first use and kept for the process.
    static HotkeyManager &shared();

    // The program uses shared(); tests make their own. Destroying one releases
    // its hot keys and its handler.
    HotkeyManager();
    ~HotkeyManager() override;

    const std::vector<hotkeys::EventHotKeyRef> &hotkeyRefs() const { return m_hotkeyRefs; }
    std::uint32_t hotkeyIDCounter() const { return m_hotkeyIDCounter; }
    const std::map<std::uint32_t, HotkeyAction> &hotkeyActions() const { return m_hotkeyActions; }
    hotkeys::EventHandlerRef eventHandlerRef() const { return m_eventHandlerRef; }

    // Unregisters everything, then registers every entry of `bindings`.
    void registerHotkeys(const HotkeyMap &bindings) override;
    // Registers one hot key under a fresh identifier; a refusal prints one line.
    void registerHotkey(HotkeyAction action, const HotkeyConfig &config);
    // Also forgets the bindings that wait for a layout with their key free.
    void unregisterAllHotkeys() override;

    // Installs the press handler once; stopListening() removes it.
    void startListening();
    void stopListening();

    // The notification each action posts.
    static const QString &notificationName(HotkeyAction action);

private:
    // A binding refused for want of a key, with the identifier its attempt
    // took, and the keys on which another program was said to hold it.
    struct KeyWaiting {
        hotkeys::EventHotKeyID hotKeyID;
        HotkeyAction action;
        HotkeyConfig config;
        hotkeys::RefusalsTold refusalsTold;
    };

    // Whether the hot key was registered; its handle and action recorded when it was.
    bool registerUnder(hotkeys::EventHotKeyID hotKeyID, HotkeyAction action, const HotkeyConfig &config,
                       hotkeys::OSStatus *status);
    void registerThoseWaitingForAKey();
    void handleHotkeyAction(HotkeyAction action);
    // Prints the refusal line, but only once in a run for a binding whose key the layout lacks.
    void reportRefusal(HotkeyAction action, const HotkeyConfig &config, hotkeys::OSStatus status);
    static hotkeys::OSStatus handleEvent(hotkeys::EventRef event, void *userData);

    std::vector<hotkeys::EventHotKeyRef> m_hotkeyRefs;
    std::uint32_t m_hotkeyIDCounter = 1; // never reset: identifiers are not reused
    std::map<std::uint32_t, HotkeyAction> m_hotkeyActions;
    std::map<std::uint32_t, HotkeyConfig> m_hotkeyBindings; // each with the action it was registered for
    hotkeys::EventHandlerRef m_eventHandlerRef = nullptr;
    std::vector<KeyWaiting> m_waitingForAKey;
    std::vector<HotkeyConfig> m_reportedWithoutAKey; // never forgotten: said once in a run
    Cancellable m_refusals;
    Cancellable m_keyboardChanges;
};
