#include "platform/Compositing.h"

#include "platform/Diagnostics.h"
#include "platform/X11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <xcb/xfixes.h>

// Reads the owner of the selection and hears of its changes through XFixes;
// a server without XFixes is asked again every two seconds.
class Compositing::Watcher : public QAbstractNativeEventFilter {
public:
    Watcher(Compositing &owner, xcb_connection_t *c) : m_owner(owner), m_connection(c) {
        // Qt connects to the screen $DISPLAY names.
        const int screenNumber = X11::displayScreenNumber();
        const xcb_window_t root = X11::screen(c, screenNumber)->root;
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
        m_selection = X11::atom(c, name.constData());

        if (X11::hasExtension(c, &xcb_xfixes_id)) {
            free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
            m_xfixesEvent =
                xcb_get_extension_data(c, &xcb_xfixes_id)->first_event + XCB_XFIXES_SELECTION_NOTIFY;
            // A window of its own hears the selection, so no one else's choice of events is disturbed.
            m_window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, root, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_xfixes_select_selection_input(c, m_window, m_selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            QCoreApplication::instance()->installNativeEventFilter(this);
        } else {
            Diagnostics::printLine(QStringLiteral("The X server has no XFixes extension: the compositing "
                                                  "manager is looked for every 2 seconds"));
            QObject::connect(&m_poll, &QTimer::timeout, &m_owner, [this] { readOwner(); });
            m_poll.start(2000);
        }
        readOwner();
    }

    ~Watcher() override {
        if (m_window && !xcb_connection_has_error(m_connection)) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
            xcb_destroy_window(m_connection, m_window);
            xcb_flush(m_connection);
        }
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != m_xfixesEvent)
            return false;
        auto *notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == m_selection && notify->window == m_window)
            m_owner.setActive(notify->owner != XCB_NONE);
        return false;
    }

private:
    void readOwner() {
        auto *reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
        m_owner.setActive(reply && reply->owner != XCB_NONE);
        free(reply);
    }

    Compositing &m_owner;
    xcb_connection_t *m_connection;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_window_t m_window = XCB_NONE;
    std::uint8_t m_xfixesEvent = 0;
    QTimer m_poll;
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
    if (active == m_active)
        return;
    m_active = active;
    Diagnostics::printLine(active
                               ? QStringLiteral("Compositing manager running: clear windows are translucent")
                               : QStringLiteral("No compositing manager: clear windows are shaped"));
    emit activeChanged(active);
}
