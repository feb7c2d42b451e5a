#pragma once

#include <QObject>
#include <cstdint>
#include <xcb/xcb.h>

// Whether clear windows show see-through: a compositing manager owns the
// selection _NET_WM_CM_S<screen>, followed as it comes and goes, and shows
// the picture it composites. One that steps aside for a full-screen window
// (it stops redirecting the screen) leaves every window drawn as it is, its
// clear pixels black; then, as without one, clear windows must be shaped.
class Compositing : public QObject {
    Q_OBJECT

public:
    // Starts following the selection on first use. Off X11 (tests run
    // offscreen) clear windows always work, so it answers true.
    static Compositing &instance();

    bool isActive() const { return m_active; }
    // Tests call it to switch modes.
    void setActive(bool active);

    // What a structure event heard on the root tells of the Composite overlay
    // window, which a compositing manager shows its picture in: it maps it
    // while it composites and unmaps it when it steps aside. The X server
    // makes that window itself, so its id holds no client's bits
    // (`resourceIdMask` is the connection setup's); the root is the server's
    // only other window.
    enum class OverlayChange { none, shown, hidden, gone };
    static OverlayChange overlayChangeIn(const xcb_generic_event_t &event, xcb_window_t root,
                                         std::uint32_t resourceIdMask);

signals:
    void activeChanged(bool active);

private:
    Compositing();
    ~Compositing() override;
    void follow(bool owned, bool steppedAside);

    class Watcher;
    Watcher *m_watcher = nullptr;
    bool m_active = true;
};
