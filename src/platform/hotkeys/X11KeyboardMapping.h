#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace hotkeys {

// The keyboard mapping of Qt's X connection: the keysyms each keycode carries
// and the modifier bit NumLock sets. It follows changes of the layout while
// the program runs (setxkbmap, a keyboard plugged in): the core MappingNotify
// and the XKB new-keyboard and map notifications make the next read fetch the
// mapping afresh, and changed() is emitted once for a burst of them, in a
// later turn of the main loop. Core requests only; XKB events are recognised
// when the server has the extension (Qt selects them on its connection).
class X11KeyboardMapping final : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The one mapping, made on first use; null when the program does not run on X11.
    static X11KeyboardMapping *shared();
    ~X11KeyboardMapping() override;

    // Every keycode that carries `keysym`, at any level, each once.
    std::vector<std::uint8_t> keycodes(std::uint32_t keysym);
    // The keysym at `level` of `keycode` (0 unshifted, 1 shifted); nothing when there is none.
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
    // The key-symbol table, fetched again when a change made it stale.
    _XCBKeySymbols *symbols();
    std::uint16_t readNumLockMask();

    xcb_connection_t *m_connection;
    std::uint8_t m_xkbFirstEvent = 0; // 0 when the server lacks XKB
    _XCBKeySymbols *m_symbols = nullptr;
    std::optional<std::uint16_t> m_numLockMask;
    bool m_changeScheduled = false;
};

} // namespace hotkeys
