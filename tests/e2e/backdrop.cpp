// A desktop picture for the end-to-end tests: a window under every other one
// that covers the screen in one colour, with small squares of another. With
// --on-top it stands for a screen locker instead: mapped over every other one.
// Both are left alone by the window manager (override-redirect).
// Usage: e2e_backdrop [--on-top] <rrggbb> <square rrggbb> <x> <y> <side> [<x> <y> <side> ...]
// It prints "ready" once the window is painted, then runs until it is killed.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    const char *program = argv[0];
    const bool onTop = argc > 1 && std::string(argv[1]) == "--on-top";
    if (onTop) {
        --argc;
        ++argv;
    }
    if (argc < 6 || (argc - 3) % 3 != 0) {
        std::fprintf(stderr,
                     "usage: %s [--on-top] <rrggbb> <square rrggbb> <x> <y> <side> [<x> <y> <side> ...]\n",
                     program);
        return 2;
    }
    const uint32_t background = uint32_t(std::stoul(argv[1], nullptr, 16));
    const uint32_t square = uint32_t(std::stoul(argv[2], nullptr, 16));
    std::vector<xcb_rectangle_t> squares;
    for (int i = 3; i + 2 < argc; i += 3) {
        const auto side = uint16_t(std::atoi(argv[i + 2]));
        squares.push_back({int16_t(std::atoi(argv[i])), int16_t(std::atoi(argv[i + 1])), side, side});
    }

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {background, 1, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &square);
    xcb_map_window(c, window); // on top, as a new window is
    if (!onTop) {
        const uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    }
    xcb_flush(c);

    bool announced = false;
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_EXPOSE) {
            xcb_poly_fill_rectangle(c, window, gc, uint32_t(squares.size()), squares.data());
            xcb_flush(c);
            if (!announced) {
                std::printf("ready\n");
                std::fflush(stdout);
                announced = true;
            }
        }
        std::free(event);
    }
    return 0;
}
