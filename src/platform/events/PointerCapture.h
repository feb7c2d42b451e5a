#pragma once

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

// One pointer event as the X server reported it, in native pixels: the
// window's own (truncated to whole pixels, as Qt's X connection reports them)
// and the screen's.
struct CapturedPointerEvent {
    QEvent::Type type = QEvent::MouseMove; // MouseMove, MouseButtonPress or MouseButtonRelease
    QPointF local;
    QPointF global;
    Qt::MouseButtons buttons;              // held once the event has happened
    Qt::MouseButton button = Qt::NoButton; // pressed or released; none for a move
    Qt::KeyboardModifiers modifiers;
    unsigned long timestamp = 0;
};

// Reads the pointer's events during a drag on a connection of its own, once per
// display frame, and hands every one of them on: presses and releases to Qt's
// ordinary input delivery, moves to whoever began the drag.
//
// Qt reads its X connection on a thread that wakes for every event and then
// wakes the main thread, so a fast drag costs two wake-ups per pointer event
// (and Qt drops moves that queue up behind each other). Here the press still
// arrives through Qt; begin() then moves the press's grab from Qt's
// connection to this one, which no thread waits on: the server keeps the
// events until the frame timer drains them all at once. The release that ends
// the drag is handed to Qt like the moves and ends the capture, so widgets see
// the same press, moves and release as without it. Moves with a button held go
// to the drag's receiver when it has one, all of a frame's in one call: Qt
// would build, route and deliver an event for each of them.
class PointerCapture : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Takes a drag's moves, positions in the window's coordinates, in order.
    using MoveReceiver = std::function<void(const std::vector<QPointF> &)>;

    ~PointerCapture() override;

    // The program's capture; null unless Qt runs on xcb and the server speaks XInput 2.2.
    static PointerCapture *instance();

    // Call while `window` handles a press: takes the pointer's events until no
    // button is held, reading them every `frameMs` milliseconds; moves go to
    // `moves` when given, otherwise to Qt. Returns whether the events now come
    // here; if not, Qt goes on delivering them while the pointer stays over the window.
    bool begin(QWindow *window, int frameMs, MoveReceiver moves = {});
    bool isActive() const { return m_window != nullptr; }

    // Reads and delivers what has arrived (the frame timer calls this).
    void deliverPending();

    // A release of a button anywhere (a raw event on Qt's connection) reads
    // what has arrived at once: the grab must not outlive the drag until the
    // next frame, or a click right after the drag (on the tray icon, say)
    // would come here instead of to its window.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

    // What one XInput 2 device event from the server says; nothing for any other event.
    static std::optional<CapturedPointerEvent> decode(const xcb_generic_event_t *event,
                                                      std::uint8_t xiOpcode);
    // Hands the events on for `window`, in order, at once: each run of moves
    // with a button held to `moves` when given, everything else to Qt's input delivery.
    static void deliver(QWindow *window, const std::vector<CapturedPointerEvent> &events,
                        const MoveReceiver &moves = {});
    // The releases that end a drag whose own releases never came, at `at`'s
    // position, for each of `held` that Qt still takes for pressed.
    static std::vector<CapturedPointerEvent> releasesOfHeldButtons(const CapturedPointerEvent &at,
                                                                   Qt::MouseButtons held);

signals:
    // A batch of events was delivered (after a frame's reading).
    void delivered();

private:
    PointerCapture(xcb_connection_t *connection, std::uint8_t xiOpcode);
    static std::unique_ptr<PointerCapture> create();
    bool grab(std::uint32_t window);
    void end();
    void restoreQtSelection();
    // Has Qt's connection hear of every button release (once).
    void hearReleases(xcb_connection_t *qt);
    // Every event that has arrived, decoded.
    std::vector<CapturedPointerEvent> readArrived();
    // No event arrived: whether the grab still holds a pressed button; if
    // not, a release where the pointer is.
    std::optional<CapturedPointerEvent> checkStillPressed();

    xcb_connection_t *m_connection;
    std::uint8_t m_xiOpcode;
    std::uint16_t m_pointer = 0; // the master pointer that Qt's windows follow
    QPointer<QWindow> m_window;
    std::uint32_t m_windowId = 0;
    std::vector<std::uint32_t> m_qtSelection; // Qt's selection on the window, to restore
    MoveReceiver m_moves;
    QTimer m_timer;
    std::uint8_t m_qtXiOpcode = 0; // XInput's events on Qt's connection, once releases are heard there
};
