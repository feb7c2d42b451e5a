// Another X client for the end-to-end tests: grabs Super+Shift+<letter> on the
// root window (or a bare letter), as a rival program holding a shortcut would.
//   grab_key <letter> hold     grab, print "grabbed" and keep the grab until killed
//   grab_key <keycode> hold    the same on a key given by its keycode (two or
//                              three digits), for a key without a Latin letter
//   grab_key <letters> try     for each letter in turn: grab, print "grabbed" or
//                              "refused" on a line of its own and release; exit 0
//                              when every one was grabbed, else 1
// A third argument "capslock" grabs the combinations with CapsLock on instead;
// "plain" grabs the bare letters, without any modifier. A letter is grabbed on
// the key that carries it in the keyboard's first group (under us,fr the us
// key), else on the first key that carries it at all.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The core map's first two columns hold the first group's two levels.
xcb_keycode_t keyFor(xcb_connection_t *connection, xcb_key_symbols_t *symbols, xcb_keysym_t letter) {
    const xcb_setup_t *setup = xcb_get_setup(connection);
    for (int code = setup->min_keycode; code <= setup->max_keycode; ++code) {
        for (int column = 0; column < 2; ++column) {
            if (xcb_key_symbols_get_keysym(symbols, xcb_keycode_t(code), column) == letter)
                return xcb_keycode_t(code);
        }
    }
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, letter);
    const xcb_keycode_t code = codes ? codes[0] : xcb_keycode_t(XCB_NO_SYMBOL);
    std::free(codes);
    return code;
}

} // namespace

int main(int argc, char **argv) {
    const bool capsLock = argc == 4 && std::strcmp(argv[3], "capslock") == 0;
    const bool plain = argc == 4 && std::strcmp(argv[3], "plain") == 0;
    const bool hold = argc >= 3 && std::strcmp(argv[2], "hold") == 0;
    const std::size_t length = argc >= 2 ? std::strlen(argv[1]) : 0;
    const bool byKeycode = hold && length >= 2 && length <= 3 && std::strspn(argv[1], "0123456789") == length;
    if (argc < 3 || argc > 4 || (argc == 4 && !capsLock && !plain) || length == 0 ||
        (hold && length != 1 && !byKeycode) || (!hold && std::strcmp(argv[2], "try") != 0)) {
        std::fprintf(stderr, "usage: grab_key <letter>|<keycode> hold [capslock|plain] | "
                             "grab_key <letters> try [capslock|plain]\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "grab_key: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    const uint16_t modifiers =
        plain ? 0 : uint16_t(XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT | (capsLock ? XCB_MOD_MASK_LOCK : 0));
    bool all = true;
    for (const char *letter = argv[1]; *letter; ++letter) {
        const xcb_keycode_t code = byKeycode ? xcb_keycode_t(std::atoi(argv[1]))
                                             : keyFor(connection, symbols, xcb_keysym_t(*letter));
        if (code == XCB_NO_SYMBOL) {
            std::fprintf(stderr, "grab_key: no key for %c\n", *letter);
            return 2;
        }
        xcb_generic_error_t *error =
            xcb_request_check(connection, xcb_grab_key_checked(connection, 0, root, modifiers, code,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const bool grabbed = error == nullptr;
        std::free(error);
        all = all && grabbed;
        std::printf("%s\n", grabbed ? "grabbed" : "refused");
        std::fflush(stdout);
        if (hold) {
            std::signal(SIGTERM, [](int) { _exit(0); });
            while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
                std::free(event);
            return 0;
        }
        xcb_ungrab_key(connection, code, root, modifiers);
    }
    xcb_disconnect(connection);
    return all ? 0 : 1;
}
