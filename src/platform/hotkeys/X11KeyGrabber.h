#pragma once

#include "platform/hotkeys/KeyGrabber.h"
#include "platform/hotkeys/KeyRepeatFilter.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace hotkeys {

class X11KeyboardMapping;

// Passive key grabs on the root window of Qt's own X connection. A grab is
// made for every lock state (none, CapsLock, NumLock, both), since X matches
// modifiers exactly; presses come back through Qt's native event filter, and
// a held key counts as one press however long the keyboard repeats it. A
// combination stands on the keys that carry its symbol when it is grabbed; a
// change of the keyboard layout is passed on to the registry, which grabs
// again what moved.
class X11KeyGrabber final : public KeyGrabber, public QAbstractNativeEventFilter {
public:
    // Null unless Qt runs on xcb.
    static std::unique_ptr<X11KeyGrabber> create();
    ~X11KeyGrabber() override;

    OSStatus grab(const KeyCombo &combo) override;
    void ungrab(const KeyCombo &combo) override;
    std::vector<std::uint8_t> keysOf(const KeyCombo &combo) override;
    bool isGrabbedOnCurrentKeys(const KeyCombo &combo) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    // What was grabbed, kept as it was sent: the mapping may change afterwards.
    struct Grab {
        KeyCombo combo;
        std::vector<std::uint8_t> keycodes;
        std::uint16_t modifiers;
        std::vector<std::uint16_t> lockVariants;
    };

    X11KeyGrabber(xcb_connection_t *connection, std::vector<std::uint32_t> roots,
                  X11KeyboardMapping *mapping);
    std::vector<std::uint16_t> lockVariants() const;
    // The keys and lock states `combo` takes under the current mapping.
    Grab grabFor(const KeyCombo &combo) const;
    void ungrabKeys(const Grab &grab);

    xcb_connection_t *m_connection;
    std::vector<std::uint32_t> m_roots;
    X11KeyboardMapping *m_mapping; // owned by the application, as the connection is
    QMetaObject::Connection m_mappingChanges;
    std::vector<Grab> m_grabs;
    KeyRepeatFilter m_repeats;
};

} // namespace hotkeys
