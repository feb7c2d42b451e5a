#pragma once

#include "platform/EventMonitor.h"

#include <QObject>
#include <functional>
#include <optional>

class QEvent;

namespace EventMonitor::events {

// The monitor's form of a Qt mouse press, release or move; nothing for any
// other event (double-click events included: their press comes as a press too).
std::optional<MouseEvent> fromQt(const QEvent *event);

// Watches every user mouse event that the application delivers (installed on
// the application while it lives) and reports each once: Qt hands one event
// to its window, then to a widget and maybe to the widget's parents, so the
// same event is seen several times and only its first sight counts.
class QtMouseEventWatcher : public QObject {
public:
    // Returns true to stop the event from reaching its window.
    using Handler = std::function<bool(const MouseEvent &)>;
    explicit QtMouseEventWatcher(Handler handler);
    ~QtMouseEventWatcher() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Seen {
        int type;
        quint64 timestamp;
        int button;
        QPointF globalPosition;
        bool operator==(const Seen &) const = default;
    };
    Handler m_handler;
    std::optional<Seen> m_last;
    bool m_lastSwallowed = false;
};

} // namespace EventMonitor::events
