#pragma once

#include "platform/hotkeys/CarbonHotkeys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace hotkeys {

// A key combination in the stored form: virtual key code and modifier mask.
struct KeyCombo {
    UInt32 keyCode = 0;
    UInt32 modifiers = 0;
    bool operator==(const KeyCombo &) const = default;
};

// The system side of the hot keys: claims a combination for the whole desktop
// and reports its presses. One backend is active per process (see grabber()).
class KeyGrabber {
public:
    using PressHandler = std::function<OSStatus(const KeyCombo &)>;
    using MappingChangeHandler = std::function<void()>;

    virtual ~KeyGrabber() = default;

    // Claims the combination on the keys that carry its symbol in the current
    // keyboard layout: in the group in effect, of a keymap with several, else
    // in the first group that has it. noErr, eventHotKeyExistsErr when another
    // client holds the combination, eventHotKeyInvalidErr when no group has
    // such a key.
    virtual OSStatus grab(const KeyCombo &combo) = 0;
    // Releases the keys the combination was grabbed on; nothing when it is not grabbed.
    virtual void ungrab(const KeyCombo &combo) = 0;
    // The keys (X keycodes) that the combination stands on under the current
    // layout, as grab() would claim them; none when no key carries its symbol.
    virtual std::vector<std::uint8_t> keysOf(const KeyCombo &combo) = 0;
    // Whether the combination is grabbed on exactly the keys that carry its
    // symbol now; after a change of the layout its grab may stand elsewhere.
    virtual bool isGrabbedOnCurrentKeys(const KeyCombo &combo) = 0;

    void setPressHandler(PressHandler handler) { m_pressHandler = std::move(handler); }
    // Hears that the keyboard layout changed, once for a burst of changes:
    // grabs made before stand on keys that may no longer carry their symbols.
    void setMappingChangeHandler(MappingChangeHandler handler) {
        m_mappingChangeHandler = std::move(handler);
    }

protected:
    // Hands a press of a grabbed combination to the hot-key registry; returns its status.
    OSStatus deliverPress(const KeyCombo &combo) const {
        return m_pressHandler ? m_pressHandler(combo) : eventNotHandledErr;
    }
    void deliverMappingChange() const {
        if (m_mappingChangeHandler)
            m_mappingChangeHandler();
    }

private:
    PressHandler m_pressHandler;
    MappingChangeHandler m_mappingChangeHandler;
};

class InMemoryKeyGrabber;

// The active backend: the one installed, else the X11 one. Without an X11
// connection and nothing installed there is none, and the process ends.
KeyGrabber &grabber();
// Makes `backend` the active one, before any hot key is registered. Tests
// install the in-memory twin; the program never does.
void installGrabber(std::unique_ptr<KeyGrabber> backend);
// The active backend if it is the in-memory one.
InMemoryKeyGrabber *inMemoryGrabber();

} // namespace hotkeys
