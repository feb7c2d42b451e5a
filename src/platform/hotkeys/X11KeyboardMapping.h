#pragma once

#include "platform/hotkeys/KeyboardMapping.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace hotkeys {

// The keyboard mapping of Qt's X connection: the keysyms each keycode carries
// in each keyboard group, the group in effect (the layout in use of a keymap
// with several, such as us,fr) and the modifier bit NumLock sets. It follows
// changes of the layout while the program runs (setxkbmap, a keyboard plugged
// in, a switch to another group): the core MappingNotify, the XKB
// new-keyboard and map notifications and an XKB state notification with a
// new group make the next read fetch the mapping or the group afresh, and
// changed() is emitted once for a burst of them, in a later turn of the main
// loop. The symbols come from the XKB map, group by group (Qt selects the XKB
// events on its connection); without XKB, from the core map, as one group.
class X11KeyboardMapping final : public QObject, public KeyboardMapping, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The one mapping, made on first use; null when the program does not run on X11.
    static X11KeyboardMapping *shared();
    ~X11KeyboardMapping() override;

    // Fetched again when a change made them stale.
    const KeySymbolTable &table() override;
    int activeGroup() override;
    // The keys a shortcut on `keysym` stands on now: those that carry it in the
    // active group, else in the first group that has it.
    std::vector<std::uint8_t> shortcutKeycodes(std::uint32_t keysym);
    // The modifier bit that NumLock sets (Mod2 on most keyboards); 0 when no key is NumLock.
    std::uint16_t numLockMask();

signals:
    // The mapping is not what it was; reads give the new one.
    void changed();

private:
    explicit X11KeyboardMapping(xcb_connection_t *connection);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    bool isMappingChange(const void *event) const;
    // Whether `event` is an XKB state notification that leaves another group active than the one read.
    bool isGroupChange(const void *event) const;
    void scheduleChanged();
    KeySymbolTable readXkbTable();
    KeySymbolTable readCoreTable();
    std::uint16_t readNumLockMask();

    xcb_connection_t *m_connection;
    std::uint8_t m_xkbFirstEvent = 0; // 0 when the server lacks XKB
    std::optional<KeySymbolTable> m_table;
    std::optional<int> m_group;
    std::optional<std::uint16_t> m_numLockMask;
    bool m_changeScheduled = false;
};

} // namespace hotkeys
