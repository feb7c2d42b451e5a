#pragma once

#include "platform/hotkeys/KeyGrabber.h"
#include "platform/hotkeys/KeyRepeatFilter.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace hotkeys {

// Passive key grabs on the root window of Qt's own X connection. A grab is
// made for every lock state (none, CapsLock, NumLock, both), since X matches
// modifiers exactly; presses come back through Qt's native event filter, and
// a held key counts as one press however long the keyboard repeats it.
class X11KeyGrabber final : public KeyGrabber, public QAbstractNativeEventFilter {
public:
    // Null unless Qt runs on xcb.
    static std::unique_ptr<X11KeyGrabber> create();
    ~X11KeyGrabber() override;

    OSStatus grab(const KeyCombo &combo) override;
    void ungrab(const KeyCombo &combo) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        KeyCombo combo;
        std::vector<std::uint8_t> keycodes;
        std::uint16_t modifiers;
    };

    X11KeyGrabber(xcb_connection_t *connection, std::vector<std::uint32_t> roots);
    std::uint16_t findNumLockMask() const;
    std::vector<std::uint16_t> lockVariants() const;
    void ungrabKeys(const std::vector<std::uint8_t> &keycodes, std::uint16_t modifiers);

    xcb_connection_t *m_connection;
    std::vector<std::uint32_t> m_roots;
    _XCBKeySymbols *m_symbols;
    std::uint16_t m_numLockMask;
    std::vector<Grab> m_grabs;
    KeyRepeatFilter m_repeats;
};

} // namespace hotkeys
