// Answers the end-to-end tests' questions about the X display, one line each,
// so that a poll costs no process start: the harness runs it as a coprocess.
// Commands (one per line) and their one-line answers:
//   wm                      "1" when a window manager has set _NET_SUPPORTING_WM_CHECK, else "0"
//   root-child <text>       "1" when a child of the root is named or classed exactly <text>, else "0"
//   named <title>           the id of the first window (depth first) titled exactly <title>, or "-"
//   classed <instance>      the id of the first window (depth first) whose WM_CLASS instance is
//                           exactly <instance>, or "-"
//   info <id>               "<x> <y> <w> <h> <map state> <override>" (x, y on the root; map state
//                           IsViewable, IsUnviewable or IsUnMapped; override yes or no), or "-"
//   tray-icon <panel>       the id (0x...) of the first window below <panel> whose class is
//                           "quorrivel" "Quorrivel", or "-"
//   tray-icons <panel>      how many windows below <panel> are of that class
//   menu-open               "1" when a viewable child of the root of instance "quorrivel" is named
//                           "Quorrivel" (one of the program's menus), else "0"
//   child <parent> <id>     "1" when <id> is a child of <parent>, a window below the root (a frame), else "0"
//   active                  the root's _NET_ACTIVE_WINDOW as a number, or "-"
//   full-screen <id>        "1" when the window's _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN, else "0"
//   same-client <id> <id>   "1" when one client made both windows, else "0"
//   compositing             "1" when a compositing manager holds the screen's _NET_WM_CM_S0, else "0"
//   redirected <id>         "1" when the child of the root that holds <id> is redirected (a
//                           compositing manager keeps its picture off screen and shows it), "0"
//                           when it is drawn on the screen itself, "-" when there is no such
//                           viewable window
//   focus                   the X input focus as a number (0 for none, 1 for the pointer's root)
//   focus-revert            where the focus reverts should its window stop being viewable: parent,
//                           pointer-root or none
//   pixels <x> <y> ...      "<r> <g> <b>" for each point, separated by ";", all read at once, or "-"
//   keys <keycode> ...      presses the keys in order and releases them in reverse through XTEST, as
//                           a keyboard would (xdotool locks group 1 around each key whose symbol
//                           it finds there, so the program would see the group switch to and fro);
//                           "1" once the server has them, "-" when it lacks XTEST
//   group                   the keyboard group in effect (XKB, counted from 0), or "-"
//   raise-top <id>          restacks the child of the root that holds <id> (its frame) above every
//                           sibling, override-redirect ones too, as a window manager raises a
//                           frame of its own; "1" once the server has done it, "-" when there is
//                           no such window. Where a window manager runs, the frame is
//                           override-redirect for the moment, so that the request reaches the
//                           server rather than the window manager.
//   stacked-above <a> <b>   "1" when the child of the root that holds <a> lies above the one that
//                           holds <b>, else "0"
//   windows-of <id>         the windows of the client that made <id> that a task bar, a pager or a
//                           window switcher could list: each one the window manager lists in
//                           _NET_CLIENT_LIST, and each mapped one whose parent is not the client's
//                           own; as "<id> <kind> <skip> <title>" joined by ";", where <kind> is
//                           managed (listed), override (override-redirect) or other (say, embedded
//                           in a tray), and <skip> holds T and P for the skip-taskbar and
//                           skip-pager states ("-" for neither)
//   covers-of <id>          the viewable children of the root made by the client that made <id>
//                           that cover a quarter of the screen or more (an overlay, its click
//                           catcher; not a menu or the halo), as "<id> <w>x<h>" joined by ";", or "-"
// Ids may be given in decimal or 0x hexadecimal. It is a plain xcb client, so
// that it starts in a few milliseconds; it ends when its input does.
#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
// The XKB header names a field `explicit`, a word C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_connection_t *c;
const xcb_setup_t *setup;
xcb_screen_t *screen;

xcb_atom_t atom(const char *name) {
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

xcb_atom_t NET_WM_NAME, UTF8_STRING, NET_SUPPORTING_WM_CHECK, NET_ACTIVE_WINDOW, NET_CLIENT_LIST,
    NET_WM_STATE, NET_WM_STATE_SKIP_TASKBAR, NET_WM_STATE_SKIP_PAGER, NET_WM_STATE_FULLSCREEN, NET_WM_CM_S0;

// The bytes of a property, empty when it is missing or the window is gone.
std::string property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 4096), nullptr);
    std::string value;
    if (r && r->type != XCB_ATOM_NONE)
        value.assign(static_cast<const char *>(xcb_get_property_value(r)),
                     size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return value;
}

// The window's title as xwininfo shows it: _NET_WM_NAME, else WM_NAME.
std::string name(xcb_window_t w) {
    std::string n = property(w, NET_WM_NAME, UTF8_STRING);
    return n.empty() ? property(w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY) : n;
}

// WM_CLASS as its two strings, instance and class.
std::pair<std::string, std::string> wmClass(xcb_window_t w) {
    const std::string v = property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const size_t end = v.find('\0');
    if (end == std::string::npos)
        return {v, ""};
    std::string second = v.substr(end + 1);
    if (!second.empty() && second.back() == '\0')
        second.pop_back();
    return {v.substr(0, end), second};
}

std::vector<xcb_window_t> children(xcb_window_t w) {
    std::vector<xcb_window_t> list;
    xcb_query_tree_reply_t *r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (r) {
        const xcb_window_t *kids = xcb_query_tree_children(r);
        list.assign(kids, kids + xcb_query_tree_children_length(r));
    }
    std::free(r);
    return list;
}

// The child of the root that holds `w` (or is it), XCB_NONE when it is gone.
xcb_window_t rootChild(xcb_window_t w) {
    for (;;) {
        xcb_query_tree_reply_t *r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!r)
            return XCB_NONE;
        const xcb_window_t parent = r->parent;
        std::free(r);
        if (parent == screen->root)
            return w;
        if (parent == XCB_NONE)
            return XCB_NONE;
        w = parent;
    }
}

// Only a redirected window's picture can be named: a window drawn on the
// screen itself has none of its own.
std::string redirected(xcb_window_t w) {
    const xcb_window_t top = rootChild(w);
    xcb_get_window_attributes_reply_t *a =
        top ? xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr) : nullptr;
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (!viewable)
        return "-";
    free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr));
    const xcb_pixmap_t picture = xcb_generate_id(c);
    xcb_generic_error_t *error =
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, top, picture));
    const bool named = !error;
    std::free(error);
    if (named)
        xcb_free_pixmap(c, picture);
    return named ? "1" : "0";
}

bool raiseToTop(xcb_window_t w) {
    w = rootChild(w);
    if (w == XCB_NONE)
        return false;
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!a)
        return false;
    const uint32_t wasOverride = a->override_redirect;
    std::free(a);
    // Where no window manager runs, nothing redirects the request.
    const bool redirected =
        !wasOverride && !property(screen->root, NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW).empty();
    const uint32_t on = 1, top = XCB_STACK_MODE_ABOVE;
    if (redirected)
        xcb_change_window_attributes(c, w, XCB_CW_OVERRIDE_REDIRECT, &on);
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &top);
    if (redirected)
        xcb_change_window_attributes(c, w, XCB_CW_OVERRIDE_REDIRECT, &wasOverride);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the server has done it
    return true;
}

bool parseId(const std::string &text, uint32_t &id) {
    char *end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0')
        return false;
    id = uint32_t(v);
    return true;
}

const char *mapState(uint8_t state) {
    switch (state) {
    case XCB_MAP_STATE_VIEWABLE:
        return "IsViewable";
    case XCB_MAP_STATE_UNVIEWABLE:
        return "IsUnviewable";
    default:
        return "IsUnMapped";
    }
}

// As xwininfo reports it: the upper-left corner is the border's, on the root.
std::string info(xcb_window_t w) {
    auto attributesCookie = xcb_get_window_attributes(c, w);
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    const int16_t border = g ? -int16_t(g->border_width) : 0;
    xcb_translate_coordinates_reply_t *t =
        g ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, border, border),
                                            nullptr)
          : nullptr;
    xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    std::string answer = "-";
    if (a && g && t) {
        char line[128];
        std::snprintf(line, sizeof line, "%d %d %u %u %s %s", t->dst_x, t->dst_y, g->width, g->height,
                      mapState(a->map_state), a->override_redirect ? "yes" : "no");
        answer = line;
    }
    std::free(a);
    std::free(g);
    std::free(t);
    return answer;
}

// The first window below <w>, depth first, titled exactly <title>.
xcb_window_t findNamed(xcb_window_t w, const std::string &title) {
    for (xcb_window_t kid : children(w)) {
        if (name(kid) == title)
            return kid;
        if (xcb_window_t found = findNamed(kid, title))
            return found;
    }
    return 0;
}

xcb_window_t findClassed(xcb_window_t w, const std::string &instance) {
    for (xcb_window_t kid : children(w)) {
        if (wmClass(kid).first == instance)
            return kid;
        if (xcb_window_t found = findClassed(kid, instance))
            return found;
    }
    return 0;
}

xcb_window_t findTrayIcon(xcb_window_t w) {
    for (xcb_window_t kid : children(w)) {
        const auto cls = wmClass(kid);
        if (cls.first == "quorrivel" && cls.second == "Quorrivel")
            return kid;
        if (xcb_window_t found = findTrayIcon(kid))
            return found;
    }
    return 0;
}

int countTrayIcons(xcb_window_t w) {
    int count = 0;
    for (xcb_window_t kid : children(w)) {
        const auto cls = wmClass(kid);
        count += cls.first == "quorrivel" && cls.second == "Quorrivel" ? 1 : countTrayIcons(kid);
    }
    return count;
}

bool viewable(xcb_window_t w) {
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool yes = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return yes;
}

// The 32-bit values of a property (atoms or windows).
std::vector<uint32_t> values(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    const std::string bytes = property(w, prop, type);
    std::vector<uint32_t> list(bytes.size() / 4);
    if (!list.empty())
        std::memcpy(list.data(), bytes.data(), list.size() * 4);
    return list;
}

xcb_window_t parentOf(xcb_window_t w) {
    xcb_query_tree_reply_t *r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    const xcb_window_t parent = r ? r->parent : 0;
    std::free(r);
    return parent;
}

void descendants(xcb_window_t w, std::vector<xcb_window_t> &all) {
    for (xcb_window_t kid : children(w)) {
        all.push_back(kid);
        descendants(kid, all);
    }
}

std::string coversOf(xcb_window_t sample) {
    const uint32_t mask = setup->resource_id_mask;
    const unsigned screenArea = unsigned(screen->width_in_pixels) * screen->height_in_pixels;
    std::string answer;
    for (xcb_window_t kid : children(screen->root)) {
        if ((kid & ~mask) != (sample & ~mask) || !viewable(kid))
            continue;
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kid), nullptr);
        if (g && 4u * g->width * g->height >= screenArea) {
            char line[64];
            std::snprintf(line, sizeof line, "%s0x%x %ux%u", answer.empty() ? "" : ";", kid, g->width,
                          g->height);
            answer += line;
        }
        std::free(g);
    }
    return answer.empty() ? "-" : answer;
}

std::string windowsOf(xcb_window_t sample) {
    const uint32_t mask = setup->resource_id_mask;
    const auto ours = [&](xcb_window_t w) { return w && (w & ~mask) == (sample & ~mask); };
    const std::vector<uint32_t> listed = values(screen->root, NET_CLIENT_LIST, XCB_ATOM_WINDOW);
    const auto isListed = [&](xcb_window_t w) {
        return std::find(listed.begin(), listed.end(), w) != listed.end();
    };
    std::vector<xcb_window_t> all;
    descendants(screen->root, all);
    std::string answer;
    for (xcb_window_t w : all) {
        if (!ours(w) || (!isListed(w) && (!viewable(w) || ours(parentOf(w)))))
            continue;
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        if (!a)
            continue; // gone meanwhile, as a click mark goes after half a second
        const bool override = a->override_redirect;
        std::free(a);
        const std::vector<uint32_t> states = values(w, NET_WM_STATE, XCB_ATOM_ATOM);
        const auto has = [&](xcb_atom_t s) {
            return std::find(states.begin(), states.end(), s) != states.end();
        };
        std::string skip = std::string(has(NET_WM_STATE_SKIP_TASKBAR) ? "T" : "") +
                           (has(NET_WM_STATE_SKIP_PAGER) ? "P" : "");
        answer += (answer.empty() ? "" : ";") + std::to_string(w) + " " +
                  (isListed(w) ? "managed"
                   : override  ? "override"
                               : "other") +
                  " " + (skip.empty() ? "-" : skip) + " " + name(w);
    }
    return answer.empty() ? "-" : answer;
}

// The colours at the points, all from one image of their bounding box.
std::string pixels(const std::vector<int> &xy) {
    if (xy.empty() || xy.size() % 2)
        return "-";
    int left = 65535, top = 65535, right = -1, bottom = -1;
    for (size_t i = 0; i < xy.size(); i += 2) {
        if (xy[i] < 0 || xy[i + 1] < 0 || xy[i] >= screen->width_in_pixels ||
            xy[i + 1] >= screen->height_in_pixels)
            return "-";
        left = std::min(left, xy[i]);
        right = std::max(right, xy[i]);
        top = std::min(top, xy[i + 1]);
        bottom = std::max(bottom, xy[i + 1]);
    }
    const xcb_visualtype_t *visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
    int bpp = 0, pad = 32;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth) {
            bpp = f.data->bits_per_pixel;
            pad = f.data->scanline_pad;
        }
    if (!visual || (bpp != 32 && bpp != 24 && bpp != 16))
        return "-";
    const int width = right - left + 1, height = bottom - top + 1;
    xcb_get_image_reply_t *image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(left),
                                          int16_t(top), uint16_t(width), uint16_t(height), ~0u),
                            nullptr);
    if (!image)
        return "-";
    const uint8_t *data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    const int bytes = bpp / 8, stride = (width * bpp + pad - 1) / pad * (pad / 8);
    const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const auto channel = [](uint32_t pixel, uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & (1u << shift)))
            ++shift;
        return mask ? unsigned(((pixel & mask) >> shift) * 255 / (mask >> shift)) : 0u;
    };
    std::string answer;
    for (size_t i = 0; i < xy.size(); i += 2) {
        const int at = (xy[i + 1] - top) * stride + (xy[i] - left) * bytes;
        if (at + bytes > length) {
            std::free(image);
            return "-";
        }
        uint32_t pixel = 0;
        for (int b = 0; b < bytes; ++b)
            pixel |= msbFirst ? uint32_t(data[at + b]) << (8 * (bytes - 1 - b))
                              : uint32_t(data[at + b]) << (8 * b);
        char rgb[40];
        std::snprintf(rgb, sizeof rgb, "%s%u %u %u", answer.empty() ? "" : ";",
                      channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
                      channel(pixel, visual->blue_mask));
        answer += rgb;
    }
    std::free(image);
    return answer;
}

// XTEST's FakeInput, sent by hand: its header is not installed, the request is plain.
xcb_extension_t xtest = {"XTEST", 0};

bool fakeKey(uint8_t type, uint8_t keycode) {
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint8_t type, detail;
        uint16_t pad0;
        uint32_t time, root;
        uint8_t pad1[8];
        int16_t rootX, rootY;
        uint8_t pad2[7];
        uint8_t deviceId;
    } request{};
    static_assert(sizeof request == 36);
    request.type = type;
    request.detail = keycode;
    struct iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    const xcb_protocol_request_t info{2, &xtest, 2 /* FakeInput */, 1};
    const xcb_void_cookie_t cookie{xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &info)};
    xcb_generic_error_t *error = xcb_request_check(c, cookie);
    std::free(error);
    return error == nullptr;
}

std::string keys(const std::string &list) {
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xtest);
    if (!extension || !extension->present)
        return "-";
    std::vector<uint8_t> codes;
    const char *p = list.c_str();
    while (*p) {
        char *end = nullptr;
        const long code = std::strtol(p, &end, 10);
        if (end == p || code < 8 || code > 255)
            return "?";
        codes.push_back(uint8_t(code));
        p = end;
        while (*p == ' ')
            ++p;
    }
    if (codes.empty())
        return "?";
    bool sent = true;
    for (uint8_t code : codes)
        sent = fakeKey(XCB_KEY_PRESS, code) && sent;
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        sent = fakeKey(XCB_KEY_RELEASE, *code) && sent;
    return sent ? "1" : "-";
}

std::string group() {
    xcb_xkb_use_extension_reply_t *use =
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported)
        return "-";
    xcb_xkb_get_state_reply_t *state =
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    const std::string answer = state ? std::to_string(state->group) : "-";
    std::free(state);
    return answer;
}

std::string answer(const std::string &line) {
    const size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    uint32_t id = 0, other = 0;
    if (command == "wm") {
        const std::string v = property(screen->root, NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        return v.size() >= 4 ? "1" : "0";
    }
    if (command == "root-child") {
        for (xcb_window_t kid : children(screen->root)) {
            const auto cls = wmClass(kid);
            if (name(kid) == rest || cls.first == rest || cls.second == rest)
                return "1";
        }
        return "0";
    }
    if (command == "named") {
        const xcb_window_t found = findNamed(screen->root, rest);
        return found ? std::to_string(found) : "-";
    }
    if (command == "classed") {
        const xcb_window_t found = findClassed(screen->root, rest);
        return found ? std::to_string(found) : "-";
    }
    if (command == "info")
        return parseId(rest, id) ? info(id) : "?";
    if (command == "stacked-above") {
        const size_t gap = rest.find(' ');
        if (gap == std::string::npos || !parseId(rest.substr(0, gap), id) ||
            !parseId(rest.substr(gap + 1), other))
            return "?";
        const std::vector<xcb_window_t> stack = children(screen->root); // from the bottom up
        const auto a = std::find(stack.begin(), stack.end(), rootChild(id));
        const auto b = std::find(stack.begin(), stack.end(), rootChild(other));
        return a != stack.end() && b != stack.end() && a > b ? "1" : "0";
    }
    if (command == "raise-top") {
        if (!parseId(rest, id))
            return "?";
        return raiseToTop(id) ? "1" : "-";
    }
    if (command == "tray-icon") {
        if (!parseId(rest, id))
            return "?";
        const xcb_window_t icon = findTrayIcon(id);
        if (!icon)
            return "-";
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", icon);
        return hex;
    }
    if (command == "tray-icons")
        return parseId(rest, id) ? std::to_string(countTrayIcons(id)) : "?";
    if (command == "menu-open") {
        for (xcb_window_t kid : children(screen->root))
            if (wmClass(kid).first == "quorrivel" && name(kid) == "Quorrivel" && viewable(kid))
                return "1";
        return "0";
    }
    if (command == "pointer-grabbed") {
        // Another client's active grab makes ours fail; ours, when it is
        // taken, is let go at once.
        xcb_grab_pointer_reply_t *r = xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(c, 0, screen->root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                             XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        const bool taken = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(r);
        if (taken) {
            xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
            xcb_flush(c);
        }
        return taken ? "0" : "1";
    }
    if (command == "child") {
        const size_t gap = rest.find(' ');
        if (gap == std::string::npos || !parseId(rest.substr(0, gap), id) ||
            !parseId(rest.substr(gap + 1), other))
            return "?";
        if (id == screen->root)
            return "0"; // it holds every window the window manager leaves alone, and frames none
        for (xcb_window_t kid : children(id))
            if (kid == other)
                return "1";
        return "0";
    }
    if (command == "active") {
        const std::string v = property(screen->root, NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        if (v.size() < 4)
            return "-";
        uint32_t w;
        std::memcpy(&w, v.data(), 4);
        return std::to_string(w);
    }
    if (command == "full-screen") {
        if (!parseId(rest, id))
            return "?";
        const std::vector<uint32_t> states = values(id, NET_WM_STATE, XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), NET_WM_STATE_FULLSCREEN) != states.end() ? "1" : "0";
    }
    if (command == "same-client") {
        const size_t gap = rest.find(' ');
        if (gap == std::string::npos || !parseId(rest.substr(0, gap), id) ||
            !parseId(rest.substr(gap + 1), other))
            return "?";
        const uint32_t client = ~setup->resource_id_mask;
        return (id & client) == (other & client) ? "1" : "0";
    }
    if (command == "compositing") {
        xcb_get_selection_owner_reply_t *r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, NET_WM_CM_S0), nullptr);
        const bool owned = r && r->owner != XCB_NONE;
        std::free(r);
        return owned ? "1" : "0";
    }
    if (command == "redirected")
        return parseId(rest, id) ? redirected(id) : "?";
    if (command == "focus") {
        xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t focus = r ? r->focus : XCB_NONE;
        std::free(r);
        return std::to_string(focus);
    }
    if (command == "covers-of")
        return parseId(rest, id) ? coversOf(id) : "?";
    if (command == "focus-revert") {
        xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const int revert = r ? r->revert_to : -1;
        std::free(r);
        return revert == XCB_INPUT_FOCUS_PARENT         ? "parent"
               : revert == XCB_INPUT_FOCUS_POINTER_ROOT ? "pointer-root"
               : revert == XCB_INPUT_FOCUS_NONE         ? "none"
                                                        : "?";
    }
    if (command == "windows-of")
        return parseId(rest, id) ? windowsOf(id) : "?";
    if (command == "keys")
        return keys(rest);
    if (command == "group")
        return group();
    if (command == "pixels") {
        std::vector<int> xy;
        const char *p = rest.c_str();
        while (*p) {
            char *end = nullptr;
            const long v = std::strtol(p, &end, 10);
            if (end == p)
                return "?";
            xy.push_back(int(v));
            p = end;
            while (*p == ' ')
                ++p;
        }
        return pixels(xy);
    }
    return "?";
}

} // namespace

int main() {
    int number = 0; // the screen $DISPLAY names (":0.1" is the second)
    c = xcb_connect(nullptr, &number);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "e2e_xquery: cannot open the display\n");
        return 1;
    }
    setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (; number > 0 && screens.rem > 1; --number)
        xcb_screen_next(&screens);
    screen = screens.data;
    NET_WM_NAME = atom("_NET_WM_NAME");
    UTF8_STRING = atom("UTF8_STRING");
    NET_SUPPORTING_WM_CHECK = atom("_NET_SUPPORTING_WM_CHECK");
    NET_ACTIVE_WINDOW = atom("_NET_ACTIVE_WINDOW");
    NET_CLIENT_LIST = atom("_NET_CLIENT_LIST");
    NET_WM_STATE = atom("_NET_WM_STATE");
    NET_WM_STATE_SKIP_TASKBAR = atom("_NET_WM_STATE_SKIP_TASKBAR");
    NET_WM_STATE_SKIP_PAGER = atom("_NET_WM_STATE_SKIP_PAGER");
    NET_WM_STATE_FULLSCREEN = atom("_NET_WM_STATE_FULLSCREEN");
    NET_WM_CM_S0 = atom("_NET_WM_CM_S0");
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[65536];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::string reply = answer(line);
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "e2e_xquery: lost the display\n");
            return 1;
        }
        std::printf("%s\n", reply.c_str());
        std::fflush(stdout);
    }
    xcb_disconnect(c);
    return 0;
}
