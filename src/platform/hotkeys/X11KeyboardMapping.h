#pragma once

#include "platform/hotkeys/KeySymbolTable.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace hotkeys {

// The keyboard mapping of Qt's X connection: the keysyms each keycode carries
// in the active keyboard group (the layout in use of a keymap with several,
// such as us,fr) and the modifier bit NumLock sets. It follows changes of the
// layout while the program runs (setxkbmap, a keyboard plugged in, a switch
// to another group): the core MappingNotify, the XKB new-keyboard and map
// notifications and an XKB state notification with a new group make the next
// read fetch the mapping or the group afresh, and changed() is emitted once
// for a burst of them, in a later turn of the main loop. The symbols come
// from the XKB map, group by group (Qt selects the XKB events on its
// connection); without XKB, from the core map, as one group.
class X11KeyboardMapping final : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The one mapping, made on first use; null when the program does not run on X11.
    static X11KeyboardMapping *shared();
    ~X11KeyboardMapping() override;

    // Every keycode that carries `keysym` in the active group, at any level, each once.
    std::vector<std::uint8_t> keycodes(std::uint32_t keysym);
    // The keysym at `level` of `keycode` (0 unshifted, 1 shifted) in the
    // active group; nothing when there is none.
    std::optional<std::uint32_t> keysym(std::uint8_t keycode, int level);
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
    // The key-symbol table and the active group, fetched again when a change made them stale.
    const KeySymbolTable &table();
    int activeGroup();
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
