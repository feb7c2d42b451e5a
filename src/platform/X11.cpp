/*
 * Helpers that talk to the X server through xcb, usually on the connection Qt opened. Atom lookups
 * share one cache, guarded by a mutex and keyed by connection, so a name costs one round trip per
 * connection. root() chains displayScreenNumber(), which parses $DISPLAY with parseDisplayName(),
 * into screen(). passClicksThrough() checks hasExtension() before each extension request it makes.
 */
#include "platform/X11.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

namespace X11 {

// qGuiApp is null before the application object exists, and the native interface is null on other
// platforms; either way the answer is null.
xcb_connection_t *qtConnection() {
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

namespace {

// Atoms already asked for, by connection and name. Backends may ask from their own threads.
std::mutex atomsLock;
std::map<std::pair<xcb_connection_t *, std::string>, xcb_atom_t> knownAtoms;

} // namespace

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    return atoms(connection, {name}).front();
}

// Works in two passes. The first, under the lock, takes cached atoms and sends an intern request
// for every other name without waiting. The second waits for the replies outside the lock, so all
// missing names share one round trip and other threads are not held up meanwhile.
std::vector<xcb_atom_t> atoms(xcb_connection_t *connection, std::initializer_list<const char *> names) {
    std::vector<xcb_atom_t> found(names.size(), XCB_ATOM_NONE);
    std::vector<std::optional<xcb_intern_atom_cookie_t>> cookies(names.size());
    size_t i = 0;
    {
        const std::lock_guard lock(atomsLock);
        for (const char *name : names) {
            if (const auto known = knownAtoms.find({connection, name}); known != knownAtoms.end())
                found[i] = known->second;
            else
                cookies[i] = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
            ++i;
        }
    }
    i = 0;
    for (const char *name : names) {
        // A null cookie marks a name the first pass already answered from the cache.
        if (cookies[i]) {
            const Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(connection, *cookies[i], nullptr));
            // A failed reply leaves XCB_ATOM_NONE and caches nothing, so the name is asked again
            // next time.
            if (reply) {
                found[i] = reply->atom;
                const std::lock_guard lock(atomsLock);
                knownAtoms[{connection, name}] = reply->atom;
            }
        }
        ++i;
    }
    return found;
}

// The length is in bytes, so at least 4 means one 32-bit window id is present; only that first id
// is read.
xcb_window_t windowIn(const xcb_get_property_reply_t *property) {
    if (!property || property->type != XCB_ATOM_WINDOW || property->format != 32 ||
        xcb_get_property_value_length(property) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(property));
}

xcb_window_t root(xcb_connection_t *connection) {
    return screen(connection, displayScreenNumber())->root;
}

// XCB_CW_EVENT_MASK replaces the whole mask, so this client's current mask is read first (a round
// trip) and `mask` is ORed in; if that read fails, only `mask` remains.
void addEventMask(xcb_connection_t *connection, xcb_window_t window, std::uint32_t mask) {
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    const std::uint32_t events = (attributes ? attributes->your_event_mask : 0) | mask;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
}

// A broken connection is ruled out first; xcb_get_extension_data() asks the server once per
// connection and extension and keeps the answer.
bool hasExtension(xcb_connection_t *connection, xcb_extension_t *extension) {
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const xcb_query_extension_reply_t *data = xcb_get_extension_data(connection, extension);
    return data && data->present;
}

// xcb_parse_display() mallocs the host, hence free() once it is copied. Example: ":0.1" gives no
// host, server 0, screen 1; "unix:0" gives host "unix", which is then cleared.
std::optional<DisplayName> parseDisplayName(const QString &name) {
    char *host = nullptr;
    DisplayName parsed;
    if (name.isEmpty() ||
        !xcb_parse_display(QFile::encodeName(name).constData(), &host, &parsed.server, &parsed.screen))
        return std::nullopt;
    parsed.host = QFile::decodeName(host);
    free(host);
    // xcb connects to "unix:N" through the same local socket as to ":N".
    if (parsed.host == QLatin1String("unix"))
        parsed.host.clear();
    return parsed;
}

int displayScreenNumber() {
    const auto display = parseDisplayName(qEnvironmentVariable("DISPLAY"));
    return display ? display->screen : 0;
}

// Counts `number` down while walking the screens and returns the screen where it reaches zero.
// Example: 1 on a two-screen server gives the second; a negative number or one past the end never
// reaches zero and gives the first.
xcb_screen_t *screen(xcb_connection_t *connection, int number) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    xcb_screen_t *first = screens.data;
    for (; screens.rem; xcb_screen_next(&screens), --number) {
        if (number == 0)
            return screens.data;
    }
    return first;
}

bool passClicksThrough(xcb_connection_t *connection, xcb_window_t window) {
    // Zero rectangles of kind INPUT make the input region empty, so the window is still drawn but
    // takes no pointer events.
    if (hasExtension(connection, &xcb_shape_id)) {
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             window, 0, 0, 0, nullptr);
        return true;
    }
    if (hasExtension(connection, &xcb_xfixes_id)) {
        // XFixes answers only clients that said which version they speak; Qt has on its connection.
        free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 2, 0), nullptr));
        // The region needs a server id; it is created empty, set as the input shape, then
        // destroyed, as nothing else here uses it.
        const xcb_xfixes_region_t empty = xcb_generate_id(connection);
        xcb_xfixes_create_region(connection, empty, 0, nullptr);
        xcb_xfixes_set_window_shape_region(connection, window, XCB_SHAPE_SK_INPUT, 0, 0, empty);
        xcb_xfixes_destroy_region(connection, empty);
        return true;
    }
    return false;
}

// One xcb rectangle per region rectangle, in the region's order, narrowed to X's 16-bit fields.
std::vector<xcb_rectangle_t> rectangles(const QRegion &region) {
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(size_t(region.rectCount()));
    for (const QRect &r : region)
        rects.push_back(
            {std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height())});
    return rects;
}

} // namespace X11
