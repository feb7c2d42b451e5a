/*
 * Turns a widget's left-button presses into two callbacks through an event filter installed on
 * that widget, with the filter object as the widget's child. The press callback fires on the press
 * and again on each move while the button stays down. The release callback fires once, either on
 * release or when the widget is disabled or hidden mid-press. The filter only watches: it always
 * returns false, so the widget still handles every event itself.
 */
#include "toolbar/PressEvents.h"

#include <QMouseEvent>
#include <QWidget>

PressEventsModifier::PressEventsModifier(QWidget *view, std::function<void()> onPress,
                                         std::function<void()> onRelease)
    : QObject(view), m_view(view), m_onPress(std::move(onPress)), m_onRelease(std::move(onRelease)) {
    view->installEventFilter(this);
}

bool PressEventsModifier::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a double-click arrives as MouseButtonDblClick rather than
    // MouseButtonPress, so both must start a press.
    case QEvent::MouseButtonDblClick:
        if (m_view->isEnabled() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_down = true;
            if (m_onPress)
                m_onPress();
        }
        break;
    case QEvent::MouseMove:
        if (m_down && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton) && m_onPress)
            m_onPress();
        break;
    case QEvent::MouseButtonRelease:
        if (m_down && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            release();
        break;
    case QEvent::EnabledChange:
    case QEvent::Hide:
        // The release would never reach a disabled or hidden widget.
        if (m_down && (!m_view->isEnabled() || !m_view->isVisible()))
            release();
        break;
    default:
        break;
    }
    return false;
}

void PressEventsModifier::release() {
    // m_down is cleared before the callback runs, so isDown() already reads false inside
    // onRelease.
    m_down = false;
    if (m_onRelease)
        m_onRelease();
}

PressEventsModifier *pressEvents(QWidget *view, std::function<void()> onPress,
                                 std::function<void()> onRelease) {
    return new PressEventsModifier(view, std::move(onPress), std::move(onRelease));
}
