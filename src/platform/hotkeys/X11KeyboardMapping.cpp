/*
 * Reads the keyboard mapping of Qt's X connection and caches three things, each filled on first
 * read: the keysym table, the active group and the NumLock modifier bit. A native event filter
 * sees every xcb event. A mapping change drops all three caches, while a group change overwrites
 * only the cached group, and either one queues a single changed() for the main loop. The table
 * comes from the XKB map when the extension was found at construction, else from the core map. The
 * NumLock bit is derived from the table, so reading it reads the table first.
 */
#include "platform/hotkeys/X11KeyboardMapping.h"

#include "platform/MainQueue.h"
#include "platform/X11.h"

#include <QCoreApplication>
#include <QPointer>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
// The XKB header names a field `explicit`, a word C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace hotkeys {

X11KeyboardMapping *X11KeyboardMapping::shared() {
    // Owned by the application, so it goes with Qt's connection.
    static QPointer<X11KeyboardMapping> mapping;
    // The QPointer goes null once the application deletes the mapping, so a later call builds a
    // fresh one; when there is no X connection nothing is made and null is returned.
    if (!mapping) {
        if (xcb_connection_t *connection = X11::qtConnection())
            mapping = new X11KeyboardMapping(connection);
    }
    return mapping;
}

X11KeyboardMapping::X11KeyboardMapping(xcb_connection_t *connection)
    : QObject(QCoreApplication::instance()), m_connection(connection) {
    // m_xkbFirstEvent stays 0 without XKB, and every XKB branch below tests it before anything
    // else.
    if (X11::hasExtension(connection, &xcb_xkb_id))
        m_xkbFirstEvent = xcb_get_extension_data(connection, &xcb_xkb_id)->first_event;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyboardMapping::~X11KeyboardMapping() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11KeyboardMapping::isMappingChange(const void *message) const {
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks an event sent by another client through SendEvent; masking it treats
    // such events like the server's own.
    const std::uint8_t type = event->response_type & ~0x80;
    // Keyboard and modifier remaps count as a change; a remap of pointer buttons does not.
    if (type == XCB_MAPPING_NOTIFY)
        return static_cast<const xcb_mapping_notify_event_t *>(message)->request != XCB_MAPPING_POINTER;
    // All XKB events share the extension's single event code and differ only in their kind byte.
    if (m_xkbFirstEvent && type == m_xkbFirstEvent) {
        // Every XKB event carries its kind in the same byte.
        const std::uint8_t kind = static_cast<const xcb_xkb_map_notify_event_t *>(message)->xkbType;
        return kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY;
    }
    return false;
}

bool X11KeyboardMapping::isGroupChange(const void *message) const {
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if (!m_xkbFirstEvent || (event->response_type & ~0x80) != m_xkbFirstEvent)
        return false;
    const auto *state = static_cast<const xcb_xkb_state_notify_event_t *>(message);
    // Modifier changes come by the hundred; only a new group matters, and only
    // once the group was read: before that, the first read gets the new one.
    return state->xkbType == XCB_XKB_STATE_NOTIFY && (state->changed & XCB_XKB_STATE_PART_GROUP_STATE) &&
           m_group && *m_group != state->group;
}

bool X11KeyboardMapping::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    // Qt on xcb labels its native events with this name; anything else is passed on untouched.
    if (eventType != "xcb_generic_event_t")
        return false;
    if (isMappingChange(message)) {
        // The next read fetches the new mapping, whether or not changed() has gone out yet.
        m_table.reset();
        // The group and the NumLock bit are dropped with the table, so each is read again against
        // the new map.
        m_group.reset();
        m_numLockMask.reset();
        scheduleChanged();
    } else if (isGroupChange(message)) {
        // Only the group moves; the table and the NumLock bit do not depend on it and stay cached.
        m_group = static_cast<const xcb_xkb_state_notify_event_t *>(message)->group;
        scheduleChanged();
    }
    return false; // Qt follows the mapping for its own key events too
}

void X11KeyboardMapping::scheduleChanged() {
    // setxkbmap sends several notifications: one changed() for them all.
    if (m_changeScheduled)
        return;
    m_changeScheduled = true;
    // The flag is cleared before emitting, so any change that comes after this point gets its own
    // changed().
    MainQueue::async(this, [this] {
        m_changeScheduled = false;
        emit changed();
    });
}

const KeySymbolTable &X11KeyboardMapping::table() {
    // The choice is made once, at construction: with XKB, groups are kept apart; without it, the
    // core map is read.
    if (!m_table)
        m_table = m_xkbFirstEvent ? readXkbTable() : readCoreTable();
    return *m_table;
}

int X11KeyboardMapping::activeGroup() {
    // It defaults to group 0, which also stands when there is no XKB or the state request fails;
    // the cached value is what isGroupChange compares against later.
    if (!m_group) {
        m_group = 0;
        if (m_xkbFirstEvent) {
            const X11::Reply<xcb_xkb_get_state_reply_t> state(xcb_xkb_get_state_reply(
                m_connection, xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD), nullptr));
            if (state)
                m_group = state->group;
        }
    }
    return *m_group;
}

KeySymbolTable X11KeyboardMapping::readXkbTable() {
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // With the usual keycode range 8 to 255 this gives 248 keys, which fits the one byte the
    // request takes for the count.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const X11::Reply<xcb_xkb_get_map_reply_t> reply(xcb_xkb_get_map_reply(
        m_connection,
        xcb_xkb_get_map(m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_MAP_PART_KEY_SYMS, 0, 0, 0,
                        setup->min_keycode, std::uint8_t(count), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
        nullptr));
    KeySymbolTable table;
    // A failed request yields an empty table, which table() caches like any other until the next
    // mapping change.
    if (!reply)
        return table;
    xcb_xkb_get_map_map_t map{};
    // The reply's counts locate each section of the variable-length map; only the key symbols were
    // asked for.
    xcb_xkb_get_map_map_unpack(xcb_xkb_get_map_map(reply.get()), reply->nTypes, reply->nKeySyms,
                               reply->nKeyActions, reply->totalActions, reply->totalKeyBehaviors,
                               reply->virtualMods, reply->totalKeyExplicit, reply->totalModMapKeys,
                               reply->totalVModMapKeys, reply->present, &map);
    xcb_xkb_key_sym_map_iterator_t key = xcb_xkb_get_map_map_syms_rtrn_iterator(reply.get(), &map);
    // Entries come in keycode order, so entry i belongs to keycode firstKeySym + i.
    for (int i = 0; key.rem > 0; ++i, xcb_xkb_key_sym_map_next(&key)) {
        const xcb_xkb_key_sym_map_t *entry = key.data;
        // A key announces groups times width symbols; one that sends fewer is read as it came.
        if (xcb_xkb_key_sym_map_syms_length(entry) < (entry->groupInfo & 0x0f) * entry->width)
            continue;
        table.setKey(
            std::uint8_t(reply->firstKeySym + i),
            KeySymbolTable::fromXkb(entry->groupInfo, entry->width, xcb_xkb_key_sym_map_syms(entry)));
    }
    return table;
}

KeySymbolTable X11KeyboardMapping::readCoreTable() {
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const X11::Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count)),
        nullptr));
    KeySymbolTable table;
    if (!reply)
        return table;
    // Without XKB there are no groups to tell apart: every column is one of the key's levels.
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perKey = reply->keysyms_per_keycode;
    // The bound stops at the last full row. For example, with 7 keysyms per keycode, key i takes
    // symbols 7i to 7i+6.
    for (int i = 0; i < count && (i + 1) * perKey <= xcb_get_keyboard_mapping_keysyms_length(reply.get());
         ++i)
        table.setKey(std::uint8_t(setup->min_keycode + i), {{{syms + i * perKey, syms + (i + 1) * perKey}}});
    return table;
}

std::vector<std::uint8_t> X11KeyboardMapping::shortcutKeycodes(std::uint32_t keysym) {
    // The group is read first; on first use either call may go to the server.
    const int group = activeGroup();
    return table().shortcutKeycodes(keysym, group);
}

std::uint16_t X11KeyboardMapping::numLockMask() {
    if (!m_numLockMask)
        m_numLockMask = readNumLockMask();
    return *m_numLockMask;
}

std::uint16_t X11KeyboardMapping::readNumLockMask() {
    // The modifier map names keys, whichever group is active.
    const std::vector<std::uint8_t> numLockCodes = table().keycodesInAnyGroup(XK_Num_Lock);
    auto *reply =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    std::uint16_t mask = 0;
    if (reply) {
        const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        // The eight core modifiers are Shift, Lock, Control and Mod1 to Mod5, and row index equals
        // bit index. A NumLock keycode found in row 4 (Mod2) gives a mask of 0x10.
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = map[modifier * perModifier + i];
                // Rows shorter than keycodes_per_modifier are padded with zero entries, which are
                // skipped.
                if (code != XCB_NO_SYMBOL &&
                    std::find(numLockCodes.begin(), numLockCodes.end(), code) != numLockCodes.end())
                    mask |= std::uint16_t(1u << modifier);
            }
        }
    }
    // xcb replies are allocated with malloc and belong to the caller; if the request failed, reply
    // is null and free does nothing.
    std::free(reply);
    return mask;
}

} // namespace hotkeys
