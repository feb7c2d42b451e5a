#pragma once

#include "platform/EventMonitor.h"
#include "platform/events/FramePacing.h"

#include <QObject>
#include <memory>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace EventMonitor::events {

// The X server's raw pointer events (XInput 2.2: RawMotion, RawButtonPress,
// RawButtonRelease of all master devices, selected on the root window), read on
// a connection of its own so that Qt's event handling never sees them. The
// connection's socket wakes the main loop for the first events after a quiet
// spell; while the pointer keeps moving the socket is left alone and read once
// a display frame instead (FramePacing). Raw events carry no position, so the
// pointer is queried once per frame that brought any: every event of a frame is
// reported where the pointer is at its end.
class X11PointerBackend final : public QObject, public Backend {
public:
    // Null unless Qt runs on xcb and the server speaks XInput 2.2.
    static std::unique_ptr<X11PointerBackend> create();
    ~X11PointerBackend() override;

    void setGlobalMask(EventMask mask) override;
    QPointF mouseLocation() const override;

private:
    X11PointerBackend(xcb_connection_t *connection, std::uint8_t xiOpcode, std::uint32_t root);
    // Appends what arrived since the last call, each event where the pointer is now.
    void collect(std::vector<MouseEvent> &batch);
    std::optional<QPointF> queryPointer() const;
    void checkConnection();

    xcb_connection_t *m_connection;
    std::uint8_t m_xiOpcode;
    std::uint32_t m_root;
    EventMask m_mask = 0;
    QSocketNotifier *m_notifier = nullptr;
    bool m_lost = false;
    FramePacing m_pacing;
};

} // namespace EventMonitor::events
