#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Reports the primary mouse button going down on a widget (and every move while
// it stays down, inside the widget or outside) and going up again, without
// taking the events from the widget: its own click handling runs as before.
// A disabled widget reports nothing.
class PressEventsModifier : public QObject {
    Q_OBJECT

public:
    PressEventsModifier(QWidget *view, std::function<void()> onPress, std::function<void()> onRelease);

    bool isDown() const { return m_down; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();

    QWidget *m_view;
    std::function<void()> m_onPress;
    std::function<void()> m_onRelease;
    bool m_down = false;
};

// Attaches press and release reporting to `view`; the returned object belongs to the view.
PressEventsModifier *pressEvents(QWidget *view, std::function<void()> onPress,
                                 std::function<void()> onRelease);
