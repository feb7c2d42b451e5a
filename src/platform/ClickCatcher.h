#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <xcb/xcb.h>

class QWidget;

// A shaped window takes the pointer only where it shows. While it must take
// every click on its area, this input-only X window lies over that area and
// hands the pointer events it gets to the window as the window's own. It
// belongs right above the window in the stacking order (a StackingKeeper puts
// it there), so windows stacked above the shaped window keep their clicks.
class ClickCatcher : public QObject, public QAbstractNativeEventFilter {
public:
    // Serves `window` (a top-level widget) for its life; inactive at first.
    explicit ClickCatcher(QWidget *window);
    ~ClickCatcher() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The catcher's X window; 0 off X11.
    std::uint32_t id() const { return m_id; }
    // Leaves the pointer to what lies below in `holes` (the window's device pixels).
    void setHoles(const QRegion &holes);

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void setInputShape();

    QWidget *m_window;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_id = XCB_NONE;
    QRect m_native; // the catcher's place, in the X server's pixels
    bool m_active = false;
    QRegion m_holes;
};
