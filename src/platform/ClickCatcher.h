#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>
#include <xcb/xcb.h>

class QWidget;

// A shaped window takes the pointer only where it shows. While it must take
// every click on its area, this input-only X window lies over that area, just
// above the window in the stacking order, and hands the pointer events it
// gets to the window as the window's own. Windows stacked above the shaped
// window stay above it and keep their clicks.
class ClickCatcher : public QObject, public QAbstractNativeEventFilter {
public:
    // Serves `window` (a top-level widget) for its life; inactive at first.
    explicit ClickCatcher(QWidget *window);
    ~ClickCatcher() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void restack();

    QWidget *m_window;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_id = XCB_NONE;
    xcb_window_t m_above = XCB_NONE; // the window's top-level ancestor (the window manager's frame)
    std::uint32_t m_rootMask = 0;    // the root's events as selected before the catcher listened there
    QRect m_native;                  // the catcher's place, in the X server's pixels
    bool m_active = false;
};
