#pragma once

#include "overlay/OverlayContainerView.h"
#include "platform/Cancellable.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class AppSettings;
class ClickCatcher;
class StackingKeeper;
struct ScreenInfo;

// The one window annotations are drawn on: borderless, clear, above other
// programs' windows (full-screen ones too), over the main screen less its
// panels, on every desktop. It is never hidden; annotation mode only decides
// whether it takes the mouse.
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
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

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
    StackingKeeper *m_stackingKeeper = nullptr;
};
