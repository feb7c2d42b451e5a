/*
 * Grabs hot keys on the root window of every screen through Qt's XCB connection and sees their
 * presses through a native event filter. grab() turns a combination into a Grab: the keys that
 * carry its keysym under the current mapping, its X modifier mask and the lock variants. It then
 * records that Grab in m_grabs. The filter matches root key events against m_grabs and hands only
 * first presses to deliverPress(). Layout changes reach the owner through the mapping's changed
 * signal.
 */
#include "platform/hotkeys/X11KeyGrabber.h"

#include "platform/X11.h"
#include "platform/hotkeys/VirtualKeyCodes.h"
#include "platform/hotkeys/X11KeyboardMapping.h"

#include <QCoreApplication>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace hotkeys {

namespace {

// The X protocol's BadAccess error code, which a grab gets when another client already holds that
// key and modifier state.
constexpr std::uint8_t kBadAccess = 10;
// Only Shift, Control, Mod1 and Mod4 take part in matching an event; the other state bits are
// ignored.
constexpr std::uint16_t kModifierBits =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Maps the stored modifier flags to X masks; any other flags are dropped.
std::uint16_t xModifiers(UInt32 carbon) {
    std::uint16_t mods = 0;
    if (carbon & cmdKey)
        mods |= XCB_MOD_MASK_4; // Super
    if (carbon & shiftKey)
        mods |= XCB_MOD_MASK_SHIFT;
    if (carbon & optionKey)
        mods |= XCB_MOD_MASK_1; // Alt
    if (carbon & controlKey)
        mods |= XCB_MOD_MASK_CONTROL;
    return mods;
}

} // namespace

std::unique_ptr<X11KeyGrabber> X11KeyGrabber::create() {
    // Key grabs are core requests: no extension to ask for.
    xcb_connection_t *connection = X11::qtConnection();
    X11KeyboardMapping *mapping = X11KeyboardMapping::shared();
    // Returns null without Qt's X connection or a keyboard mapping.
    if (!connection || !mapping)
        return nullptr;
    std::vector<std::uint32_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        roots.push_back(it.data->root);
    return std::unique_ptr<X11KeyGrabber>(new X11KeyGrabber(connection, std::move(roots), mapping));
}

X11KeyGrabber::X11KeyGrabber(xcb_connection_t *connection, std::vector<std::uint32_t> roots,
                             X11KeyboardMapping *mapping)
    : m_connection(connection), m_roots(std::move(roots)), m_mapping(mapping) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_mappingChanges =
        QObject::connect(mapping, &X11KeyboardMapping::changed, [this] { deliverMappingChange(); });
}

X11KeyGrabber::~X11KeyGrabber() {
    QObject::disconnect(m_mappingChanges);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::vector<std::uint16_t> X11KeyGrabber::lockVariants() const {
    // An X grab matches only the exact modifier state, so each combination is also grabbed with
    // Caps Lock, and with Num Lock when the keymap has it. Example: with Num Lock on Mod2, Ctrl+A
    // is grabbed as Ctrl, Ctrl+Lock, Ctrl+Mod2 and Ctrl+Lock+Mod2.
    std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (const std::uint16_t numLock = m_mapping->numLockMask()) {
        variants.push_back(numLock);
        variants.push_back(std::uint16_t(numLock | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

X11KeyGrabber::Grab X11KeyGrabber::grabFor(const KeyCombo &combo) const {
    const auto keysym = VirtualKeyCodes::keysym(combo.keyCode);
    // An unknown code, or a keysym on no key, gives no keycodes, which grab() reports as invalid.
    return Grab{combo, keysym ? m_mapping->shortcutKeycodes(*keysym) : std::vector<std::uint8_t>{},
                xModifiers(combo.modifiers), lockVariants()};
}

OSStatus X11KeyGrabber::grab(const KeyCombo &combo) {
    Grab grab = grabFor(combo);
    if (grab.keycodes.empty())
        return eventHotKeyInvalidErr;

    // Send every grab first and check them afterwards: one round trip instead of one per variant.
    std::vector<xcb_void_cookie_t> cookies;
    // Sends roots × keys × variants requests: two screens, one key and four variants make eight.
    for (std::uint32_t root : m_roots) {
        for (std::uint8_t keycode : grab.keycodes) {
            for (std::uint16_t lock : grab.lockVariants) {
                cookies.push_back(xcb_grab_key_checked(m_connection, 0, root,
                                                       std::uint16_t(grab.modifiers | lock), keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
    }
    OSStatus status = noErr;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            // Only the first failure sets the status, but every reply is still checked and freed.
            if (status == noErr)
                status = error->error_code == kBadAccess ? eventHotKeyExistsErr : eventHotKeyInvalidErr;
            std::free(error);
        }
    }
    if (status != noErr) {
        // Ungrabbing only touches this client's grabs, so undoing every variant is safe.
        ungrabKeys(grab);
        return status;
    }
    // The Grab keeps the keys and variants of this moment, which isGrabbedOnCurrentKeys() compares
    // with the current ones.
    m_grabs.push_back(std::move(grab));
    return noErr;
}

void X11KeyGrabber::ungrabKeys(const Grab &grab) {
    for (std::uint32_t root : m_roots) {
        for (std::uint8_t keycode : grab.keycodes) {
            for (std::uint16_t lock : grab.lockVariants)
                xcb_ungrab_key(m_connection, keycode, root, std::uint16_t(grab.modifiers | lock));
        }
    }
    // The ungrab requests are unchecked, so the flush sends them at once.
    xcb_flush(m_connection);
}

void X11KeyGrabber::ungrab(const KeyCombo &combo) {
    const auto it =
        std::find_if(m_grabs.begin(), m_grabs.end(), [&](const Grab &g) { return g.combo == combo; });
    if (it == m_grabs.end())
        return;
    ungrabKeys(*it);
    m_grabs.erase(it);
}

std::vector<std::uint8_t> X11KeyGrabber::keysOf(const KeyCombo &combo) {
    return grabFor(combo).keycodes;
}

bool X11KeyGrabber::isGrabbedOnCurrentKeys(const KeyCombo &combo) {
    const auto it =
        std::find_if(m_grabs.begin(), m_grabs.end(), [&](const Grab &g) { return g.combo == combo; });
    if (it == m_grabs.end())
        return false;
    const Grab current = grabFor(combo);
    // False once a layout change moves the keysym to other keys or a Num Lock change alters the
    // variants.
    return it->keycodes == current.keycodes && it->lockVariants == current.lockVariants;
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is cleared to read the type.
    const std::uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Events on other windows are left to Qt.
    if (std::find(m_roots.begin(), m_roots.end(), key->event) == m_roots.end())
        return false;
    // Every press and release on the root comes from one of our grabs; the
    // repeat filter sees them all, whatever modifiers are down by then.
    bool firstPress = false;
    if (type == XCB_KEY_PRESS)
        firstPress = m_repeats.press(key->detail, key->time);
    else
        m_repeats.release(key->detail, key->time);
    // Caps Lock lies outside kModifierBits and Num Lock's mask is cleared, so a press matches the
    // grab's plain modifiers in any lock state.
    const std::uint16_t modifiers = key->state & kModifierBits & ~m_mapping->numLockMask();
    const auto grab = std::find_if(m_grabs.begin(), m_grabs.end(), [&](const Grab &g) {
        return g.modifiers == modifiers &&
               std::find(g.keycodes.begin(), g.keycodes.end(), key->detail) != g.keycodes.end();
    });
    if (grab == m_grabs.end())
        return false;
    if (firstPress)
        deliverPress(grab->combo);
    // A matched release or repeated press is swallowed without delivery.
    return true;
}

} // namespace hotkeys
