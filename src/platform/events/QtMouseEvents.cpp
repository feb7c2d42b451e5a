#include "platform/events/QtMouseEvents.h"

#include "platform/Screens.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace EventMonitor::events {

namespace {

int buttonNumber(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 0;
    case Qt::RightButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    default:
        // Qt numbers the extra buttons as single bits above the middle one.
        for (int n = 3; n < 32; ++n) {
            if (button == Qt::MouseButton(1u << n))
                return n;
        }
        return 3;
    }
}

} // namespace

std::optional<MouseEvent> fromQt(const QEvent *event) {
    const QEvent::Type type = event->type();
    // The second press of a double click comes as a press and then a
    // double-click event; only the press counts.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return std::nullopt;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    MouseEvent result;
    result.location = Screens::fromQt(mouse->globalPosition());
    if (type == QEvent::MouseMove)
        return result;
    const bool down = type == QEvent::MouseButtonPress;
    result.buttonNumber = buttonNumber(mouse->button());
    switch (result.buttonNumber) {
    case 0:
        result.type = down ? EventType::leftMouseDown : EventType::leftMouseUp;
        break;
    case 1:
        result.type = down ? EventType::rightMouseDown : EventType::rightMouseUp;
        break;
    default:
        result.type = down ? EventType::otherMouseDown : EventType::otherMouseUp;
        break;
    }
    return result;
}

} // namespace EventMonitor::events

namespace EventMonitor::events {

QtMouseEventWatcher::QtMouseEventWatcher(Handler handler) : m_handler(std::move(handler)) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

QtMouseEventWatcher::~QtMouseEventWatcher() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool QtMouseEventWatcher::eventFilter(QObject *watched, QEvent *event) {
    // Only the user's input counts, not events that code sends on.
    if (!event->spontaneous() || !(watched->isWindowType() || watched->isWidgetType()))
        return false;
    const std::optional<MouseEvent> mouse = fromQt(event);
    if (!mouse)
        return false;
    const auto *qt = static_cast<const QMouseEvent *>(event);
    const Seen seen{int(event->type()), qt->timestamp(), int(qt->button()), qt->globalPosition()};
    if (m_last == seen)
        return m_lastSwallowed;
    m_last = seen;
    m_lastSwallowed = m_handler(*mouse);
    return m_lastSwallowed;
}

} // namespace EventMonitor::events
