#include "platform/PanelWatcher.h"

#include "platform/MainQueue.h"
#include "platform/X11.h"

#include <QCoreApplication>
#include <QPointer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// More windows than any desktop manages; the property is read whole.
constexpr std::uint32_t kMaxClients = 1 << 16;

xcb_atom_t internAtom(xcb_connection_t *c, const char *name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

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

} // namespace

PanelWatcher *PanelWatcher::shared() {
    // Owned by the application, so it goes with Qt's connection.
    static QPointer<PanelWatcher> watcher;
    if (!watcher) {
        if (xcb_connection_t *c = X11::qtConnection())
            watcher = new PanelWatcher(c);
    }
    return watcher;
}

PanelWatcher::PanelWatcher(xcb_connection_t *connection)
    : QObject(QCoreApplication::instance()), m_connection(connection),
      m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root) {
    m_clientListAtom = internAtom(m_connection, "_NET_CLIENT_LIST");
    m_strutPartialAtom = internAtom(m_connection, "_NET_WM_STRUT_PARTIAL");
    m_strutAtom = internAtom(m_connection, "_NET_WM_STRUT");
    m_workAreaAtom = internAtom(m_connection, "_NET_WORKAREA");
    QCoreApplication::instance()->installNativeEventFilter(this);
    // The client list and work area live on the root; its size comes with its configure events.
    addEventMask({m_root}, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    refresh();
}

std::vector<PanelStruts::Strut> PanelWatcher::struts() const {
    std::vector<PanelStruts::Strut> result;
    for (const auto &[window, strut] : m_clients) {
        if (strut)
            result.push_back(*strut);
    }
    return result;
}

bool PanelWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (e->window == m_root && e->atom == m_clientListAtom)
            m_clientListStale = true;
        else if (e->window == m_root && e->atom == m_workAreaAtom)
            m_workAreaStale = true;
        else if ((e->atom == m_strutPartialAtom || e->atom == m_strutAtom) && m_clients.count(e->window))
            m_staleClients.insert(e->window);
        else
            return false;
        scheduleRefresh();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (e->window == m_root && QSize(e->width, e->height) != m_rootSize) {
            m_rootSizeStale = true;
            scheduleRefresh();
        }
        break;
    }
    default:
        break;
    }
    return false; // Qt handles every event as before
}

void PanelWatcher::scheduleRefresh() {
    // A panel that moves changes several properties at once: one read for them all.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    MainQueue::async(this, [this] { refresh(); });
}

void PanelWatcher::refresh() {
    m_refreshScheduled = false;
    const auto before = std::tuple(m_rootSize, struts(), m_workArea);
    if (m_rootSizeStale)
        readRootSize();
    if (m_workAreaStale)
        readWorkArea();
    if (m_clientListStale)
        readClientList();
    if (!m_staleClients.empty())
        readClientStruts();
    if (std::tuple(m_rootSize, struts(), m_workArea) != before)
        emit changed();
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
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (current.count(it->first)) {
            ++it;
        } else {
            m_staleClients.erase(it->first);
            it = m_clients.erase(it);
        }
    }
    std::vector<xcb_window_t> added;
    for (xcb_window_t window : current) {
        if (!m_clients.count(window))
            added.push_back(window);
    }
    watchClients(added);
}

void PanelWatcher::watchClients(const std::vector<xcb_window_t> &windows) {
    // Heard from before its strut is read, so no change between the two is missed.
    addEventMask(windows, XCB_EVENT_MASK_PROPERTY_CHANGE);
    for (xcb_window_t window : windows) {
        m_clients[window] = std::nullopt;
        m_staleClients.insert(window);
    }
}

void PanelWatcher::readClientStruts() {
    struct Pending {
        xcb_window_t window;
        xcb_get_property_cookie_t partial, full;
    };
    std::vector<Pending> pending;
    for (xcb_window_t window : m_staleClients) {
        pending.push_back(
            {window, xcb_get_property(m_connection, 0, window, m_strutPartialAtom, XCB_ATOM_CARDINAL, 0, 12),
             xcb_get_property(m_connection, 0, window, m_strutAtom, XCB_ATOM_CARDINAL, 0, 4)});
    }
    m_staleClients.clear();
    for (const Pending &p : pending) {
        auto strut =
            PanelStruts::Strut::fromPartial(readProperty(m_connection, p.partial, XCB_ATOM_CARDINAL));
        auto full = PanelStruts::Strut::fromFull(readProperty(m_connection, p.full, XCB_ATOM_CARDINAL));
        m_clients[p.window] = strut ? strut : full;
    }
}

void PanelWatcher::addEventMask(const std::vector<xcb_window_t> &windows, std::uint32_t mask) {
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (xcb_window_t window : windows)
        cookies.push_back(xcb_get_window_attributes(m_connection, window));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(m_connection, cookies[i], &error));
        std::free(error);
        if (!reply)
            continue; // gone already
        const std::uint32_t events = reply->your_event_mask | mask;
        if (events == reply->your_event_mask)
            continue;
        // Checked, and its error dropped: the window may go before the request arrives.
        const auto cookie =
            xcb_change_window_attributes_checked(m_connection, windows[i], XCB_CW_EVENT_MASK, &events);
        xcb_discard_reply(m_connection, cookie.sequence);
    }
    xcb_flush(m_connection);
}
