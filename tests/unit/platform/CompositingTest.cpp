/*
 * Tests Compositing::overlayChangeIn, which reads an X event heard on a root window and reports
 * whether the server's own window there was shown, hidden or destroyed. Events are built as typed
 * XCB notify structs and copied into a generic event buffer, as the connection delivers them. Each
 * case runs under its name, so a failure says which one.
 */
#include "platform/Compositing.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// As a connection's setup gives them: ids of a client hold bits above the mask, the server's none.
constexpr std::uint32_t kIdMask = 0x1fffff;
// kOverlay has no bits above kIdMask and so counts as a server id; kClientWindow has bits above it
// and counts as a client's.
constexpr xcb_window_t kRoot = 0x50d, kOtherRoot = 0x50e, kOverlay = 0x3f, kClientWindow = 0x600007;

// An event as the connection hands it over: in a buffer of the generic event's size.
template <typename Event> xcb_generic_event_t generic(const Event &event) {
    // The copy below must fit in the buffer; a larger event struct would overrun it.
    static_assert(sizeof(Event) <= sizeof(xcb_generic_event_t));
    // Zero-initialising keeps the bytes past the event's own size defined.
    xcb_generic_event_t buffer{};
    std::memcpy(&buffer, &event, sizeof event);
    return buffer;
}

// A structure event of type `type` about `window`, heard on `event`.
template <typename Notify>
xcb_generic_event_t notify(std::uint8_t type, xcb_window_t event, xcb_window_t window) {
    // Value-initialised, so every field other than the three set here is zero.
    Notify e{};
    e.response_type = type;
    e.event = event;
    e.window = window;
    return generic(e);
}
xcb_generic_event_t mapNotify(xcb_window_t event, xcb_window_t window) {
    return notify<xcb_map_notify_event_t>(XCB_MAP_NOTIFY, event, window);
}
xcb_generic_event_t unmapNotify(xcb_window_t event, xcb_window_t window) {
    return notify<xcb_unmap_notify_event_t>(XCB_UNMAP_NOTIFY, event, window);
}
xcb_generic_event_t destroyNotify(xcb_window_t event, xcb_window_t window) {
    return notify<xcb_destroy_notify_event_t>(XCB_DESTROY_NOTIFY, event, window);
}
xcb_generic_event_t configureNotify(xcb_window_t event, xcb_window_t window) {
    return notify<xcb_configure_notify_event_t>(XCB_CONFIGURE_NOTIFY, event, window);
}
xcb_generic_event_t sent(xcb_generic_event_t e) {
    e.response_type |= 0x80; // as SendEvent marks it
    return e;
}

} // namespace

TEST(CompositingOverlay, TellsTheServersOwnWindowOnTheRootFromEveryOther) {
    using Change = Compositing::OverlayChange;
    // The two id rows bound the rule: kIdMask itself is still a server id, and kIdMask + 1 is
    // already a client's. A configure, another root, the window's own stream, the root itself, and
    // a sent event all give none.
    const struct Case {
        std::string name;
        xcb_generic_event_t event;
        Change expected;
    } cases[] = {
        {"the overlay mapped: the manager composites", mapNotify(kRoot, kOverlay), Change::shown},
        {"the overlay unmapped: it stepped aside", unmapNotify(kRoot, kOverlay), Change::hidden},
        {"the overlay destroyed with its manager", destroyNotify(kRoot, kOverlay), Change::gone},
        {"a client's window mapped on the root", mapNotify(kRoot, kClientWindow), Change::none},
        {"a client's window unmapped on the root", unmapNotify(kRoot, kClientWindow), Change::none},
        {"a client's window destroyed on the root", destroyNotify(kRoot, kClientWindow), Change::none},
        {"a client's window with the lowest id of its range", unmapNotify(kRoot, kIdMask + 1), Change::none},
        {"the highest id the server may give", unmapNotify(kRoot, kIdMask), Change::hidden},
        {"the overlay of another screen's root", unmapNotify(kOtherRoot, kOverlay), Change::none},
        {"heard on the window itself, not on the root", unmapNotify(kOverlay, kOverlay), Change::none},
        {"the root itself", unmapNotify(kRoot, kRoot), Change::none},
        {"the overlay moved", configureNotify(kRoot, kOverlay), Change::none},
        {"an unmap another client sent", sent(unmapNotify(kRoot, kOverlay)), Change::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // kRoot is the root being watched, so the kOtherRoot row must yield none.
        EXPECT_EQ(Compositing::overlayChangeIn(c.event, kRoot, kIdMask), c.expected);
    }
}
