// Another program's window for the end-to-end tests, as a slides viewer would
// be: an ordinary window that takes the keyboard and tells which keys reach it.
// Usage: e2e_key_counter <title>
// It prints "ready <id>" once the window is mapped, then one line per key
// pressed while it has the keyboard, "key <keysym in hex>" (the unshifted
// symbol: "key ff53" for Right, "key 61" for a), one line per mouse button
// pressed on it, "click <button> <x> <y>" (in the window's pixels), and "focus
// in" or "focus out" as it gains or loses the keyboard. It runs until it is killed.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

void say(const char *line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <title>\n", argv[0]);
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "e2e_key_counter: cannot open the display\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                                                        XCB_EVENT_MASK_FOCUS_CHANGE |
                                                        XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 200, 150, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const size_t titleLength = std::strlen(argv[1]);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(titleLength), argv[1]);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8,
                        uint32_t(titleLength), argv[1]);
    const char wmClass[] = "keycounter\0KeyCounter";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    // WM_HINTS: flags (InputHint) and input true; the window manager gives it the keyboard.
    const uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_map_window(c, window);
    xcb_flush(c);

    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            std::printf("ready %u\n", window);
            std::fflush(stdout);
            break;
        case XCB_KEY_PRESS: {
            const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
            std::printf("key %x\n", unsigned(xcb_key_symbols_get_keysym(symbols, press->detail, 0)));
            std::fflush(stdout);
            break;
        }
        case XCB_BUTTON_PRESS: {
            const auto *press = reinterpret_cast<xcb_button_press_event_t *>(event);
            std::printf("click %u %d %d\n", unsigned(press->detail), press->event_x, press->event_y);
            std::fflush(stdout);
            break;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            // Only the focus itself: not the passing moves of a grab starting
            // or ending (a global shortcut held by another client), nor the pointer's.
            const auto *focus = reinterpret_cast<xcb_focus_in_event_t *>(event);
            const bool grabPassing =
                focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB;
            if (!grabPassing && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
                say((event->response_type & 0x7f) == XCB_FOCUS_IN ? "focus in\n" : "focus out\n");
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    return 0;
}
