/*
 * Keeps the program's registrar as a bare pointer that setShared stores without owning; shared()
 * gives a do-nothing registrar while the pointer is null.
 */
#include "model/HotkeyRegistrar.h"

namespace {

class NoHotkeys final : public HotkeyRegistrar {
public:
    void unregisterAllHotkeys() override {}
    void registerHotkeys(const HotkeyMap &) override {}
};

HotkeyRegistrar *&current() {
    static HotkeyRegistrar *registrar = nullptr;
    return registrar;
}

} // namespace

HotkeyRegistrar &HotkeyRegistrar::shared() {
    static NoHotkeys none;
    return current() ? *current() : none;
}

void HotkeyRegistrar::setShared(HotkeyRegistrar *registrar) {
    current() = registrar;
}
