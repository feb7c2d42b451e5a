/*
 * Keeps an installed mapping in a function-local owner; keyboardMapping() prefers it over the
 * shared X11 one, and inMemoryKeyboardMapping() casts it.
 */
#include "platform/hotkeys/KeyboardMapping.h"

#include "platform/hotkeys/X11KeyboardMapping.h"

namespace hotkeys {

namespace {

std::unique_ptr<KeyboardMapping> &installedMapping() {
    static std::unique_ptr<KeyboardMapping> mapping;
    return mapping;
}

} // namespace

KeyboardMapping *keyboardMapping() {
    if (const auto &installed = installedMapping())
        return installed.get();
    return X11KeyboardMapping::shared();
}

void installKeyboardMapping(std::unique_ptr<KeyboardMapping> mapping) {
    installedMapping() = std::move(mapping);
}

InMemoryKeyboardMapping *inMemoryKeyboardMapping() {
    // Null when nothing is installed or when the installed mapping is of another type.
    return dynamic_cast<InMemoryKeyboardMapping *>(installedMapping().get());
}

} // namespace hotkeys
