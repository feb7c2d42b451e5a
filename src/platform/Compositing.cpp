#include "platform/Compositing.h"

#include "platform/Diagnostics.h"
#include "platform/X11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <xcb/composite.h>
#include <xcb/xfixes.h>

// Reads the owner of the selection and hears of its changes through XFixes (a
// server without XFixes is asked again every two seconds), and follows the
// compositing manager's overlay window on the root.
class Compositing::Watcher : public QAbstractNativeEventFilter {
public:
    Watcher(Compositing &owner, xcb_connection_t *c) : m_owner(owner), m_connection(c) {
        // Qt connects to the screen $DISPLAY names.
        const int screenNumber = X11::displayScreenNumber();
        m_root = X11::screen(c, screenNumber)->root;
        m_resourceIdMask = xcb_get_setup(c)->resource_id_mask;
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
        m_selection = X11::atom(c, name.constData());

        if (X11::hasExtension(c, &xcb_xfixes_id)) {
            free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
            m_xfixesEvent =
                xcb_get_extension_data(c, &xcb_xfixes_id)->first_event + XCB_XFIXES_SELECTION_NOTIFY;
            // A window of its own hears the selection, so no one else's choice of events is disturbed.
            m_window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_xfixes_select_selection_input(c, m_window, m_selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        } else {
            Diagnostics::printLine(QStringLiteral("The X server has no XFixes extension: the compositing "
                                                  "manager is looked for every 2 seconds"));
            QObject::connect(&m_poll, &QTimer::timeout, &m_owner, [this] { readOwner(); });
            m_poll.start(2000);
        }
        // The overlay window is mapped and unmapped as a child of the root.
        X11::addEventMask(c, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_owned = ownerExists();
        // From now on the overlay window tells when the manager steps aside; until then, ask.
        m_steppedAside = m_owned && !screenRedirected();
        m_owner.follow(m_owned, m_steppedAside);
    }

    ~Watcher() override {
        if (xcb_connection_has_error(m_connection))
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        if (m_window) {
            xcb_destroy_window(m_connection, m_window);
            xcb_flush(m_connection);
        }
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        if (m_xfixesEvent && (event->response_type & 0x7f) == m_xfixesEvent) {
            const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
            if (notify->selection == m_selection && notify->window == m_window) {
                m_owned = notify->owner != XCB_NONE;
                m_owner.follow(m_owned, m_steppedAside);
            }
            return false;
        }
        switch (overlayChangeIn(*event, m_root, m_resourceIdMask)) {
        case OverlayChange::none:
            return false;
        case OverlayChange::hidden:
            m_steppedAside = true;
            break;
        case OverlayChange::shown:
        case OverlayChange::gone: // with the manager that used it
            m_steppedAside = false;
            break;
        }
        m_owner.follow(m_owned, m_steppedAside);
        return false;
    }

private:
    bool ownerExists() {
        const X11::Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
        return reply && reply->owner != XCB_NONE;
    }

    void readOwner() {
        m_owned = ownerExists();
        m_owner.follow(m_owned, m_steppedAside);
    }

    // Whether the compositing manager redirects the windows on the root now,
    // asked of a window of our own mapped off screen for the moment: only a
    // redirected window has a picture kept apart from the screen's.
    bool screenRedirected() {
        xcb_connection_t *c = m_connection;
        if (!X11::hasExtension(c, &xcb_composite_id))
            return true;
        xcb_discard_reply(c, xcb_composite_query_version(c, 0, 2).sequence);
        const xcb_window_t probe = xcb_generate_id(c);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, m_root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                          &overrideRedirect);
        xcb_map_window(c, probe);
        const xcb_pixmap_t picture = xcb_generate_id(c);
        const X11::Reply<xcb_generic_error_t> notRedirected(
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, probe, picture)));
        if (!notRedirected)
            xcb_free_pixmap(c, picture);
        xcb_destroy_window(c, probe);
        xcb_flush(c);
        return !notRedirected;
    }

    Compositing &m_owner;
    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    std::uint32_t m_resourceIdMask = 0;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_window_t m_window = XCB_NONE;
    std::uint8_t m_xfixesEvent = 0;
    QTimer m_poll;
    bool m_owned = false;
    bool m_steppedAside = false;
};

Compositing &Compositing::instance() {
    static Compositing *compositing = new Compositing; // lives as long as the process, like Qt's connection
    return *compositing;
}

Compositing::Compositing() {
    if (xcb_connection_t *c = X11::qtConnection())
        m_watcher = new Watcher(*this, c);
}

Compositing::~Compositing() {
    delete m_watcher;
}

void Compositing::setActive(bool active) {
    follow(active, false);
}

void Compositing::follow(bool owned, bool steppedAside) {
    const bool active = owned && !steppedAside;
    if (active == m_active)
        return;
    m_active = active;
    Diagnostics::printLine(
        active   ? QStringLiteral("Compositing manager running: clear windows are translucent")
        : !owned ? QStringLiteral("No compositing manager: clear windows are shaped")
                 : QStringLiteral("The compositing manager stepped aside for a full-screen window: clear "
                                  "windows are shaped"));
    emit activeChanged(active);
}

namespace {

// The window a structure event tells of, and the window it was heard on.
template <typename Notify>
std::pair<xcb_window_t, xcb_window_t> parentAndWindow(const xcb_generic_event_t &event) {
    const auto &notify = reinterpret_cast<const Notify &>(event);
    return {notify.event, notify.window};
}

} // namespace

Compositing::OverlayChange Compositing::overlayChangeIn(const xcb_generic_event_t &event, xcb_window_t root,
                                                        std::uint32_t resourceIdMask) {
    xcb_window_t parent = XCB_NONE;
    xcb_window_t window = XCB_NONE;
    OverlayChange change = OverlayChange::none;
    // Only the server's own word counts, not what another client sent.
    switch (event.response_type) {
    case XCB_MAP_NOTIFY:
        std::tie(parent, window) = parentAndWindow<xcb_map_notify_event_t>(event);
        change = OverlayChange::shown;
        break;
    case XCB_UNMAP_NOTIFY:
        std::tie(parent, window) = parentAndWindow<xcb_unmap_notify_event_t>(event);
        change = OverlayChange::hidden;
        break;
    case XCB_DESTROY_NOTIFY:
        std::tie(parent, window) = parentAndWindow<xcb_destroy_notify_event_t>(event);
        change = OverlayChange::gone;
        break;
    default:
        return OverlayChange::none;
    }
    const bool madeByServer = (window & ~resourceIdMask) == 0;
    return parent == root && window != root && madeByServer ? change : OverlayChange::none;
}
