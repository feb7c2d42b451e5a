#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>

class QWidget;

// Lets the user drag a widget by any part of it: a press that moves at least
// `minimumDistance` points becomes a drag; `onChanged` hears the mouse
// location in `space`'s coordinates at every move, `onEnded` the release.
// A press on a button that turns into a drag does not click the button.
class ToolbarDragGesture : public QObject {
    Q_OBJECT

public:
    ToolbarDragGesture(QWidget *target, QWidget *space, double minimumDistance,
                       std::function<void(QPointF)> onChanged, std::function<void()> onEnded);

    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_space;
    double m_minimumDistance;
    std::function<void(QPointF)> m_onChanged;
    std::function<void()> m_onEnded;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressGlobal;
};
