#include "platform/hotkeys/X11KeyboardMapping.h"

#include "platform/MainQueue.h"
#include "platform/X11.h"

#include <QCoreApplication>
#include <QPointer>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// The XKB header names a field `explicit`, a word C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace hotkeys {

X11KeyboardMapping *X11KeyboardMapping::shared() {
    // Owned by the application, so it goes with Qt's connection.
    static QPointer<X11KeyboardMapping> mapping;
    if (!mapping) {
        if (xcb_connection_t *connection = X11::qtConnection())
            mapping = new X11KeyboardMapping(connection);
    }
    return mapping;
}

X11KeyboardMapping::X11KeyboardMapping(xcb_connection_t *connection)
    : QObject(QCoreApplication::instance()), m_connection(connection) {
    if (X11::hasExtension(connection, &xcb_xkb_id))
        m_xkbFirstEvent = xcb_get_extension_data(connection, &xcb_xkb_id)->first_event;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyboardMapping::~X11KeyboardMapping() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

bool X11KeyboardMapping::isMappingChange(const void *message) const {
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const std::uint8_t type = event->response_type & ~0x80;
    if (type == XCB_MAPPING_NOTIFY)
        return static_cast<const xcb_mapping_notify_event_t *>(message)->request != XCB_MAPPING_POINTER;
    if (m_xkbFirstEvent && type == m_xkbFirstEvent) {
        // Every XKB event carries its kind in the same byte.
        const std::uint8_t kind = static_cast<const xcb_xkb_map_notify_event_t *>(message)->xkbType;
        return kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY;
    }
    return false;
}

bool X11KeyboardMapping::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t" || !isMappingChange(message))
        return false;
    // The next read fetches the new mapping, whether or not changed() has gone out yet.
    if (m_symbols) {
        xcb_key_symbols_free(m_symbols);
        m_symbols = nullptr;
    }
    m_numLockMask.reset();
    // setxkbmap sends several notifications: one changed() for them all.
    if (!m_changeScheduled) {
        m_changeScheduled = true;
        MainQueue::async(this, [this] {
            m_changeScheduled = false;
            emit changed();
        });
    }
    return false; // Qt follows the mapping for its own key events too
}

_XCBKeySymbols *X11KeyboardMapping::symbols() {
    if (!m_symbols)
        m_symbols = xcb_key_symbols_alloc(m_connection);
    return m_symbols;
}

std::vector<std::uint8_t> X11KeyboardMapping::keycodes(std::uint32_t keysym) {
    std::vector<std::uint8_t> result;
    if (xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols(), keysym)) {
        for (const xcb_keycode_t *c = codes; *c != XCB_NO_SYMBOL; ++c) {
            if (std::find(result.begin(), result.end(), *c) == result.end())
                result.push_back(*c);
        }
        std::free(codes);
    }
    return result;
}

std::optional<std::uint32_t> X11KeyboardMapping::keysym(std::uint8_t keycode, int level) {
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols(), keycode, level);
    if (keysym == XCB_NO_SYMBOL)
        return std::nullopt;
    return keysym;
}

std::uint16_t X11KeyboardMapping::numLockMask() {
    if (!m_numLockMask)
        m_numLockMask = readNumLockMask();
    return *m_numLockMask;
}

std::uint16_t X11KeyboardMapping::readNumLockMask() {
    const std::vector<std::uint8_t> numLockCodes = keycodes(XK_Num_Lock);
    auto *reply =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    std::uint16_t mask = 0;
    if (reply) {
        const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = map[modifier * perModifier + i];
                if (code != XCB_NO_SYMBOL &&
                    std::find(numLockCodes.begin(), numLockCodes.end(), code) != numLockCodes.end())
                    mask |= std::uint16_t(1u << modifier);
            }
        }
    }
    std::free(reply);
    return mask;
}

} // namespace hotkeys
