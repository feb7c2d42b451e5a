#pragma once

#include "platform/PanelStruts.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>
#include <xcb/xcb.h>

class QSocketNotifier;

// Follows what the panels and docks of an X11 desktop keep for themselves: the
// struts (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT) of the windows the window
// manager lists, and of the windows it does not list (some window managers keep
// docks out of _NET_CLIENT_LIST, and some panels are override-redirect), the
// window manager's work area and the root window's size. Read once at start,
// then kept up to date from the events of a connection of its own, so that
// following every top-level window troubles none of Qt's: nothing polls, and
// an event that concerns no panel costs a look-up. Core requests only, so it
// works on any X server.
class PanelWatcher : public QObject {
    Q_OBJECT

public:
    // The one watcher, started on first use; null when the program does not
    // run on X11.
    static PanelWatcher *shared();
    ~PanelWatcher() override;

    QSize rootSize() const { return m_rootSize; }
    std::vector<PanelStruts::Strut> struts() const;
    std::optional<QRect> workArea() const { return m_workArea; }

signals:
    // A strut, the work area or the root window's size is not what it was.
    void changed();

private:
    // A window that may carry a strut.
    struct Followed {
        bool listed = false; // in the window manager's client list
        bool inTree =
            false; // found in the window tree: a child of the root or of one, or a window that left the root
        bool mapped = false;
        std::optional<PanelStruts::Strut> strut;
        // A window the manager does not list reserves room only while it shows.
        bool reserves() const { return strut && (listed || mapped); }
    };

    PanelWatcher(xcb_connection_t *connection, xcb_window_t root);

    // Handles what the server sent and reads again what it made out of date,
    // until nothing is left of either; then tells of a change.
    void readEvents();
    void handle(const xcb_generic_event_t *event);
    bool anythingStale() const;
    // Reads again what the events marked as out of date, in one batch of requests.
    void refresh();
    void readClientList();
    void followTreeWindows();
    void readStaleWindows();
    void readWorkArea();
    void readRootSize();
    // The root's children and theirs: where a reparenting window manager
    // keeps the windows it frames.
    void findTreeWindows();
    void forget(xcb_window_t window);

    using State = std::tuple<QSize, std::vector<PanelStruts::Strut>, std::optional<QRect>>;
    State state() const { return {m_rootSize, struts(), m_workArea}; }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    QSocketNotifier *m_notifier = nullptr;
    xcb_atom_t m_clientListAtom = XCB_ATOM_NONE;
    xcb_atom_t m_strutPartialAtom = XCB_ATOM_NONE;
    xcb_atom_t m_strutAtom = XCB_ATOM_NONE;
    xcb_atom_t m_workAreaAtom = XCB_ATOM_NONE;

    std::map<xcb_window_t, Followed> m_windows;
    std::optional<QRect> m_workArea;
    QSize m_rootSize;
    State m_announced; // what the last change told of

    bool m_clientListStale = true;
    bool m_workAreaStale = true;
    bool m_rootSizeStale = true;
    std::set<xcb_window_t> m_newTreeWindows; // to be followed
    std::set<xcb_window_t> m_staleWindows;   // strut and map state to be read
};
