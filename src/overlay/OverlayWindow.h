#pragma once

#include "overlay/OverlayContainerView.h"
#include "platform/Cancellable.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class AppSettings;
class ClickCatcher;
struct ScreenInfo;

// The one window annotations are drawn on: borderless, clear, above other
// windows, over the main screen less its panels, on every desktop. It is
// never hidden; annotation mode only decides whether it takes the mouse.
class OverlayWindow : public QWidget {
    Q_OBJECT

public:
    // Covers `contentRect` (global coordinates) and draws with the options of
    // `settings`. Starts click-through.
    OverlayWindow(AppSettings &settings, const QRectF &contentRect);

    OverlayContainerView *hostingView() const { return m_hostingView; }

    // true: the window takes mouse events; false: clicks pass through.
    void setAnnotationMode(bool enabled);
    bool isAnnotationMode() const;

    // Covers the screen's visible frame (the screen without panels and docks).
    void updateForScreen(const ScreenInfo &screen);
    void screenConfigurationChanged();

    // Commands to the drawing, sent as notifications like the hot keys send them.
    void clearAnnotations();
    void undo();
    void redo();

protected:
    // A window manager's close request (its close button or command) is
    // refused: the overlay and its drawing stay for the life of the program.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // Covers `frame` (global coordinates).
    void place(const QRectF &frame);
    void setupWindow();
    // Without a compositing manager the window is shaped to its drawing, so
    // while annotating a catcher takes the clicks on the rest of its area.
    void updateClickCatcher();
    void setupContentView(AppSettings &settings);

    QPointer<OverlayContainerView> m_hostingView;
    Cancellable m_screenObserver;
    ClickCatcher *m_clickCatcher = nullptr;
    QRectF m_frame; // where the overlay belongs
    bool m_askedBackSinceMove = false;
};
