#include "overlay/ToolbarDragGesture.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>

ToolbarDragGesture::ToolbarDragGesture(QWidget *target, QWidget *space, double minimumDistance,
                                       std::function<void(QPointF)> onChanged, std::function<void()> onEnded)
    : QObject(target), m_target(target), m_space(space), m_minimumDistance(minimumDistance),
      m_onChanged(std::move(onChanged)), m_onEnded(std::move(onEnded)) {
    // Every widget inside the target (not its popups, which are windows of their own).
    target->installEventFilter(this);
    for (QWidget *child : target->findChildren<QWidget *>()) {
        if (!child->isWindow())
            child->installEventFilter(this);
    }
}

bool ToolbarDragGesture::eventFilter(QObject *watched, QEvent *event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const bool onTarget = watched == m_target;

    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_dragging = false;
        m_pressGlobal = mouse->globalPosition();
        return onTarget; // a press on the bare plate is ours, so its moves come to us
    }
    if (!m_pressed)
        return false;

    if (type == QEvent::MouseMove) {
        const QPointF delta = mouse->globalPosition() - m_pressGlobal;
        if (!m_dragging && std::hypot(delta.x(), delta.y()) >= m_minimumDistance) {
            m_dragging = true;
            if (auto *button = qobject_cast<QAbstractButton *>(watched))
                button->setDown(false); // the release then clicks nothing
        }
        if (!m_dragging)
            return false;
        if (m_space)
            m_onChanged(m_space->mapFromGlobal(mouse->globalPosition()));
        return true;
    }

    // Release: the button still sees it, to end its pressed look.
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        m_onEnded();
        return onTarget;
    }
    return false;
}
