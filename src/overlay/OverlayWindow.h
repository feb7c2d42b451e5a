#pragma once

#include "overlay/OverlayContainerView.h"
#include "platform/Cancellable.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class AppSettings;
class ClickCatcher;
class PaintedAreaShape;
class StackingKeeper;
struct ScreenInfo;

// The one window annotations are drawn on: borderless, clear, above other
// programs' windows (full-screen ones too), over the main screen less its
// panels, on every desktop. It is mapped while annotation is on or something
// is drawn, and only then: a window that shows nothing, over a full-screen
// video say, would keep a compositor from handing that window the screen.
// Annotation mode decides whether it takes the mouse.
class OverlayWindow : public QWidget {
    Q_OBJECT

public:
    // Covers `contentRect` (global coordinates) and draws with the options of
    // `settings`. Starts click-through.
    OverlayWindow(AppSettings &settings, const QRectF &contentRect);

    OverlayContainerView *hostingView() const { return m_hostingView; }

    // true: the window is mapped and in front, and takes mouse events; false:
    // clicks pass through, and the window goes once nothing is drawn.
    void setAnnotationMode(bool enabled);
    bool isAnnotationMode() const;

    // Whether the window belongs on screen: annotation is on, or something is drawn.
    bool isNeeded() const;

    // Covers the screen's visible frame (the screen without panels and docks).
    void updateForScreen(const ScreenInfo &screen);
    void screenConfigurationChanged();

    // Commands to the drawing, sent as notifications like the hot keys send them.
    void clearAnnotations();
    void undo();
    void redo();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Covers `frame` (global coordinates).
    void place(const QRectF &frame);
    void setupWindow();
    // Maps or unmaps the window as isNeeded() says.
    void updateMapping();
    // Without a compositing manager the window is shaped to its drawing, so
    // while annotating a catcher takes the clicks on the rest of its area.
    void updateClickCatcher();
    // The program's own managed windows (the settings window) show, and take
    // the pointer, through the window and its catcher wherever they lie.
    void leaveOwnWindowsFree();
    void setupContentView(AppSettings &settings);

    QPointer<OverlayContainerView> m_hostingView;
    Cancellable m_screenObserver;
    PaintedAreaShape *m_paintedArea = nullptr;
    ClickCatcher *m_clickCatcher = nullptr;
    StackingKeeper *m_stackingKeeper = nullptr;
};
