#include "platform/PanelWatcher.h"

#include "platform/X11.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <cstdlib>

namespace {

using X11::Reply;

// More windows than any desktop manages; the property is read whole.
constexpr std::uint32_t kMaxClients = 1 << 16;

// What the watcher hears from each window it follows: its properties, and
// whether it is mapped, moves to another parent or goes.
constexpr std::uint32_t kFollowedEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// A property's 32-bit items; none when the window or property is missing or of another type.
std::vector<std::uint32_t> readProperty(xcb_connection_t *c, xcb_get_property_cookie_t cookie,
                                        xcb_atom_t type) {
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    std::free(error); // a window that went meanwhile
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

// The children of each of `parents`, in one batch; a parent that went has none.
std::vector<xcb_window_t> childrenOf(xcb_connection_t *c, const std::vector<xcb_window_t> &parents) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    for (xcb_window_t parent : parents)
        cookies.push_back(xcb_query_tree(c, parent));
    std::vector<xcb_window_t> children;
    for (const xcb_query_tree_cookie_t &cookie : cookies) {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, cookie, &error));
        std::free(error);
        if (!reply)
            continue;
        const xcb_window_t *first = xcb_query_tree_children(reply.get());
        children.insert(children.end(), first, first + xcb_query_tree_children_length(reply.get()));
    }
    return children;
}

} // namespace

PanelWatcher *PanelWatcher::shared() {
    // Owned by the application, so it goes with it.
    static QPointer<PanelWatcher> watcher;
    if (!watcher && X11::qtConnection()) {
        int screenNumber = 0;
        xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        watcher = new PanelWatcher(c, X11::screen(c, screenNumber)->root);
    }
    return watcher;
}

PanelWatcher::PanelWatcher(xcb_connection_t *connection, xcb_window_t root)
    : QObject(QCoreApplication::instance()), m_connection(connection), m_root(root) {
    m_clientListAtom = X11::atom(m_connection, "_NET_CLIENT_LIST");
    m_strutPartialAtom = X11::atom(m_connection, "_NET_WM_STRUT_PARTIAL");
    m_strutAtom = X11::atom(m_connection, "_NET_WM_STRUT");
    m_workAreaAtom = X11::atom(m_connection, "_NET_WORKAREA");
    // The client list and work area live on the root; its size comes with its
    // configure events; its children come, go and move to other parents.
    const std::uint32_t rootEvents =
        XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);
    // Looked for after the root's events are heard, so no window is missed between the two.
    findTreeWindows();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PanelWatcher::readEvents);
    readEvents();
}

PanelWatcher::~PanelWatcher() {
    delete m_notifier;
    xcb_disconnect(m_connection);
}

std::vector<PanelStruts::Strut> PanelWatcher::struts() const {
    std::vector<PanelStruts::Strut> result;
    for (const auto &[window, followed] : m_windows) {
        if (followed.reserves())
            result.push_back(*followed.strut);
    }
    return result;
}

void PanelWatcher::readEvents() {
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false); // the server is gone: nothing more will come
        return;
    }
    // Reading replies can pull events into xcb's queue without waking the
    // notifier, so read until neither events nor stale values are left.
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            handle(event);
            std::free(event);
        }
        if (!anythingStale())
            break;
        refresh();
    }
    if (state() != m_announced) {
        m_announced = state();
        emit changed();
    }
}

void PanelWatcher::handle(const xcb_generic_event_t *event) {
    // A map or unmap that another client sends says nothing of the window's state.
    const bool sent = event->response_type & 0x80;
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (e->window == m_root && e->atom == m_clientListAtom)
            m_clientListStale = true;
        else if (e->window == m_root && e->atom == m_workAreaAtom)
            m_workAreaStale = true;
        else if ((e->atom == m_strutPartialAtom || e->atom == m_strutAtom) && m_windows.count(e->window))
            m_staleWindows.insert(e->window);
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (e->window == m_root)
            m_rootSize = QSize(e->width, e->height);
        break;
    }
    case XCB_CREATE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_create_notify_event_t *>(event);
        if (e->parent == m_root)
            m_newTreeWindows.insert(e->window);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        // A window that leaves the root for a frame is already followed; one
        // that comes back to it (a manager letting a window go) may not be.
        const auto *e = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        if (e->parent == m_root && !m_windows.count(e->window))
            m_newTreeWindows.insert(e->window);
        break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        // The two events hold the window's id at the same place.
        const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        const auto it = m_windows.find(e->window);
        if (!sent && it != m_windows.end())
            it->second.mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
        break;
    }
    case XCB_DESTROY_NOTIFY:
        forget(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
        break;
    default:
        break; // errors of requests to windows that went meanwhile among them
    }
}

bool PanelWatcher::anythingStale() const {
    return m_rootSizeStale || m_workAreaStale || m_clientListStale || !m_newTreeWindows.empty() ||
           !m_staleWindows.empty();
}

void PanelWatcher::refresh() {
    if (m_rootSizeStale)
        readRootSize();
    if (m_workAreaStale)
        readWorkArea();
    if (m_clientListStale)
        readClientList();
    if (!m_newTreeWindows.empty())
        followTreeWindows();
    if (!m_staleWindows.empty())
        readStaleWindows();
}

void PanelWatcher::readRootSize() {
    m_rootSizeStale = false;
    Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
    if (reply)
        m_rootSize = QSize(reply->width, reply->height);
}

void PanelWatcher::readWorkArea() {
    m_workAreaStale = false;
    // The first desktop's: window managers give every desktop the same one.
    const auto values = readProperty(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_workAreaAtom, XCB_ATOM_CARDINAL, 0, 4),
        XCB_ATOM_CARDINAL);
    m_workArea.reset();
    if (values.size() == 4)
        m_workArea = QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
}

void PanelWatcher::readClientList() {
    m_clientListStale = false;
    const auto listed = readProperty(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, m_clientListAtom, XCB_ATOM_WINDOW, 0, kMaxClients),
        XCB_ATOM_WINDOW);
    const std::set<xcb_window_t> current(listed.begin(), listed.end());
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        Followed &followed = it->second;
        followed.listed = current.count(it->first) > 0;
        if (!followed.listed && !followed.inTree) {
            m_staleWindows.erase(it->first);
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }
    for (xcb_window_t window : current) {
        if (m_windows.count(window))
            continue;
        // Heard from before its strut is read, so no change between the two is missed.
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &kFollowedEvents);
        m_windows[window].listed = true;
        m_staleWindows.insert(window);
    }
}

void PanelWatcher::followTreeWindows() {
    for (xcb_window_t window : m_newTreeWindows) {
        Followed &followed = m_windows[window];
        if (!followed.listed)
            xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &kFollowedEvents);
        followed.inTree = true;
        m_staleWindows.insert(window);
    }
    m_newTreeWindows.clear();
}

void PanelWatcher::readStaleWindows() {
    struct Pending {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t partial, full;
    };
    std::vector<Pending> pending;
    for (xcb_window_t window : m_staleWindows) {
        pending.push_back(
            {window, xcb_get_window_attributes(m_connection, window),
             xcb_get_property(m_connection, 0, window, m_strutPartialAtom, XCB_ATOM_CARDINAL, 0, 12),
             xcb_get_property(m_connection, 0, window, m_strutAtom, XCB_ATOM_CARDINAL, 0, 4)});
    }
    m_staleWindows.clear();
    for (const Pending &p : pending) {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, p.attributes, &error));
        std::free(error);
        auto partial =
            PanelStruts::Strut::fromPartial(readProperty(m_connection, p.partial, XCB_ATOM_CARDINAL));
        auto full = PanelStruts::Strut::fromFull(readProperty(m_connection, p.full, XCB_ATOM_CARDINAL));
        const auto it = m_windows.find(p.window);
        if (it == m_windows.end())
            continue; // destroyed, as an event said meanwhile
        if (!attributes) {
            m_windows.erase(it); // gone before its destruction was heard of
            continue;
        }
        it->second.mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        it->second.strut = partial ? partial : full;
    }
}

void PanelWatcher::findTreeWindows() {
    const auto topLevel = childrenOf(m_connection, {m_root});
    const auto framed = childrenOf(m_connection, topLevel);
    m_newTreeWindows.insert(topLevel.begin(), topLevel.end());
    m_newTreeWindows.insert(framed.begin(), framed.end());
}

void PanelWatcher::forget(xcb_window_t window) {
    m_windows.erase(window);
    m_staleWindows.erase(window);
    m_newTreeWindows.erase(window);
}
