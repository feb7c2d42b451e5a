#pragma once

#include <QObject>
#include <QPointF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Mouse event monitors and the mouse location, in the program's global
// coordinates (points, origin at the bottom-left corner of the primary screen,
// y upwards; see platform/Screens).
//
// A global monitor sees every pointer event of the screen: over other
// programs' windows, over the program's own windows and during drags (with a
// button held, a move is still a mouseMoved). A local monitor sees the mouse
// events that reach the program's own windows, before they are delivered.
// Both call their handlers on the main thread. Nothing polls: with no global
// monitor installed no pointer event is even received.
namespace EventMonitor {

// Numbered as the event types whose bits make up a mask.
enum class EventType : int {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    otherMouseDown = 25,
    otherMouseUp = 26,
};

using EventMask = std::uint64_t;
constexpr EventMask maskOf(EventType type) {
    return EventMask{1} << static_cast<int>(type);
}
constexpr EventMask kMouseDownMask =
    maskOf(EventType::leftMouseDown) | maskOf(EventType::rightMouseDown) | maskOf(EventType::otherMouseDown);

struct MouseEvent {
    EventType type = EventType::mouseMoved;
    // Where the pointer was, global coordinates.
    QPointF location;
    // 0 left, 1 right, 2 middle, 3 and up further buttons; -1 for moves.
    int buttonNumber = -1;
};

// What addGlobalMonitorForEvents / addLocalMonitorForEvents return; hand it
// back to removeMonitor. Dropping it does not remove the monitor.
class Monitor;
using MonitorHandle = std::shared_ptr<Monitor>;

using GlobalHandler = std::function<void(const MouseEvent &)>;
// Returns the event to let it go on to its window, or nothing to swallow it.
using LocalHandler = std::function<std::optional<MouseEvent>(const MouseEvent &)>;

// Null when the handler is empty or the mask is 0.
MonitorHandle addGlobalMonitorForEvents(EventMask mask, GlobalHandler handler);
MonitorHandle addLocalMonitorForEvents(EventMask mask, LocalHandler handler);
// Removing an unknown or already removed monitor does nothing.
void removeMonitor(const MonitorHandle &monitor);

std::size_t globalMonitorCount();
std::size_t localMonitorCount();

// The mouse cursor's location, global coordinates.
QPointF mouseLocation();

// The pointer events of the whole screen, as one backend delivers them.
class Backend {
public:
    virtual ~Backend() = default;
    // Told the union of the installed global monitors' masks whenever it
    // changes; 0 means none is installed and the backend should listen to nothing.
    virtual void setGlobalMask(EventMask mask) = 0;
    virtual QPointF mouseLocation() const = 0;

protected:
    // Hands one event to every global monitor whose mask holds its type.
    static void deliverGlobal(const MouseEvent &event);
};

class InMemoryBackend;
namespace events {
class FramePacing;
}

// The active backend: the one installed, else the X11 one (which hears nothing
// when the X server lacks XInput 2.2; it says so once).
Backend &backend();
// Makes `backend` the active one. Tests install the in-memory twin before
// anything listens; the program never does.
void installBackend(std::unique_ptr<Backend> backend);
// The active backend if it is the in-memory one.
InMemoryBackend *inMemoryBackend();

// Pointer events without a display: tests move the mouse and press buttons.
// Like the X server, it also reports the mouse events that reach the program's
// own windows (real Qt events, such as those QTest sends) to global monitors.
// Like the X11 backend, it paces delivery to the display frame: the first
// event after a quiet spell is delivered at once, later ones at the next frame,
// the moves of a frame collapsed into its last one (presses and releases keep
// their order and their own positions).
class InMemoryBackend final : public Backend {
public:
    InMemoryBackend();
    ~InMemoryBackend() override;

    void setGlobalMask(EventMask mask) override;
    QPointF mouseLocation() const override { return m_location; }
    EventMask globalMask() const { return m_mask; }

    // Moves the pointer to `location` (global coordinates) and reports the move.
    void moveMouse(const QPointF &location);
    // Presses and releases button `buttonNumber` (0 left, 1 right, 2 middle)
    // at `location`, moving the pointer there first if it is elsewhere.
    void click(const QPointF &location, int buttonNumber = 0);

    // Whether a frame timer runs: events are being paced.
    bool isPacing() const;
    // Off: every event is delivered at once, as it is reported (benchmarks
    // measure the cost of one event so). On by default.
    void setFramePacing(bool on);

private:
    void report(const MouseEvent &event);

    QPointF m_location;
    EventMask m_mask = 0;
    std::unique_ptr<QObject> m_forwarder;
    std::vector<MouseEvent> m_pending;
    bool m_pacingOn = true;
    std::unique_ptr<events::FramePacing> m_pacing;
};

} // namespace EventMonitor
