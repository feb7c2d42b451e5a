#pragma once

#include "model/Hotkeys.h"

// What the settings window needs of the global hot keys: to release them all
// while a shortcut is recorded, and to claim a table again. The shell's
// hot-key manager provides it and makes itself the program's one at launch.
class HotkeyRegistrar {
public:
    virtual ~HotkeyRegistrar() = default;

    virtual void unregisterAllHotkeys() = 0;
    // Unregisters everything, then registers every entry of `bindings`.
    virtual void registerHotkeys(const HotkeyMap &bindings) = 0;

    // The program's registrar; one that does nothing until the shell sets its own.
    static HotkeyRegistrar &shared();
    // nullptr restores the one that does nothing.
    static void setShared(HotkeyRegistrar *registrar);
};
