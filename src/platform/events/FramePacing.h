#pragma once

#include "platform/EventMonitor.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

namespace EventMonitor::events {

// Keeps only the last move of a batch, where it stood among the presses and
// releases, which all keep their order: the monitors need to know where the
// pointer went, not every step on the way.
void collapseMoves(std::vector<MouseEvent> &batch);

// Paces a pointer-event source to the display frame. The first events after a
// quiet spell are delivered at once; while more keep coming they are collected
// and delivered once a frame, their moves collapsed (collapseMoves). A frame
// that brings nothing ends the pacing, so a still pointer costs nothing: no
// timer runs and the source is watched again.
class FramePacing : public QObject {
public:
    // `collect` appends the events that arrived since it was last called;
    // `deliver` hands one on to the monitors; `watchSource(true)` asks the
    // backend to be woken by new events again (while pacing it need not be:
    // the next frame collects them).
    FramePacing(std::function<void(std::vector<MouseEvent> &)> collect,
                std::function<void(const MouseEvent &)> deliver, std::function<void(bool)> watchSource);

    // Something arrived while not pacing: delivers it now and starts pacing.
    // While pacing it does nothing; the next frame collects it.
    void wake();
    // Ends pacing (when the monitors want nothing more); the source is watched again.
    void stop();
    bool isPacing() const { return m_timer.isActive(); }

private:
    void deliverFrame();

    std::function<void(std::vector<MouseEvent> &)> m_collect;
    std::function<void(const MouseEvent &)> m_deliver;
    std::function<void(bool)> m_watchSource;
    QTimer m_timer;
};

} // namespace EventMonitor::events
