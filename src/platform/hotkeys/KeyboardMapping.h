#pragma once

#include "platform/hotkeys/KeySymbolTable.h"

#include <memory>

namespace hotkeys {

// The symbols on the keyboard's keys and the group in effect (the layout in
// use of a keymap with several, such as us,ru), as the shortcut recorder
// reads them to name a pressed key.
class KeyboardMapping {
public:
    virtual ~KeyboardMapping() = default;

    // The symbols of every key, in every group.
    virtual const KeySymbolTable &table() = 0;
    // The group in effect, counted from 0.
    virtual int activeGroup() = 0;
};

// Symbols set by hand: tests give it the keymap and the group they need.
class InMemoryKeyboardMapping final : public KeyboardMapping {
public:
    const KeySymbolTable &table() override { return m_table; }
    int activeGroup() override { return m_activeGroup; }

    void setTable(KeySymbolTable table) { m_table = std::move(table); }
    void setActiveGroup(int group) { m_activeGroup = group; }

private:
    KeySymbolTable m_table;
    int m_activeGroup = 0;
};

// The active mapping: the one installed, else that of Qt's X connection; null
// when nothing is installed and the program does not run on X11.
KeyboardMapping *keyboardMapping();
// Makes `mapping` the active one. Tests install the in-memory twin; the program never does.
void installKeyboardMapping(std::unique_ptr<KeyboardMapping> mapping);
// The active mapping if it is the in-memory one.
InMemoryKeyboardMapping *inMemoryKeyboardMapping();

} // namespace hotkeys
