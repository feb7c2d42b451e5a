#pragma once

#include "platform/PanelStruts.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>
#include <QSize>
#include <map>
#include <optional>
#include <set>
#include <vector>
#include <xcb/xcb.h>

// Follows what the panels and docks of an X11 desktop keep for themselves:
// each managed window's strut (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT), the
// window manager's work area and the root window's size. Read once at start,
// then kept up to date from property and configure events on Qt's own
// connection: nothing polls, and an event that concerns no panel costs a
// comparison. Core requests only, so it works on any X server.
class PanelWatcher : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The one watcher, started on first use; null when the program does not
    // run on X11.
    static PanelWatcher *shared();

    QSize rootSize() const { return m_rootSize; }
    std::vector<PanelStruts::Strut> struts() const;
    std::optional<QRect> workArea() const { return m_workArea; }

signals:
    // A strut, the work area or the root window's size is not what it was.
    void changed();

private:
    explicit PanelWatcher(xcb_connection_t *connection);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void scheduleRefresh();
    // Reads again what the events marked as out of date, in one batch of requests.
    void refresh();
    void readClientList();
    void watchClients(const std::vector<xcb_window_t> &windows);
    void readClientStruts();
    void readWorkArea();
    void readRootSize();
    // Adds `mask` to the events this connection hears from `window`, keeping
    // whatever Qt asked for there.
    void addEventMask(const std::vector<xcb_window_t> &windows, std::uint32_t mask);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_clientListAtom = XCB_ATOM_NONE;
    xcb_atom_t m_strutPartialAtom = XCB_ATOM_NONE;
    xcb_atom_t m_strutAtom = XCB_ATOM_NONE;
    xcb_atom_t m_workAreaAtom = XCB_ATOM_NONE;

    // Every managed window, with its strut when it has one.
    std::map<xcb_window_t, std::optional<PanelStruts::Strut>> m_clients;
    std::optional<QRect> m_workArea;
    QSize m_rootSize;

    bool m_clientListStale = true;
    bool m_workAreaStale = true;
    bool m_rootSizeStale = true;
    std::set<xcb_window_t> m_staleClients;
    bool m_refreshScheduled = false;
};
