#pragma once

#include "overlay/DrawingCanvasView.h"
#include "overlay/DrawingState.h"
#include "platform/Cancellable.h"
#include "toolbar/FloatingToolbarView.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class AppSettings;

// The overlay's root view. It owns the drawing, stacks the whiteboard backdrop,
// the drawing canvas (a second one above it in whiteboard mode) and the
// floating toolbar (placed at its remembered centre, dragged by the user), and turns the clear, undo and redo
// commands of the rest of the program into changes of the drawing. It is rebuilt, one turn later, after every
// change of the settings or of the committed drawing and its history.
class OverlayContainerView : public QWidget {
    Q_OBJECT

public:
    static constexpr double removalAnimationSeconds = 0.5;

    explicit OverlayContainerView(AppSettings &settings, QWidget *parent = nullptr);
    ~OverlayContainerView() override;

    DrawingState &drawingState() { return m_drawingState; }

    // Whether anything shows: a stroke, one in progress, text being typed or the whiteboard.
    bool showsDrawing() const;

    // Abandons any text entry and clears the drawing (an undoable change).
    void clearAllAnnotations();
    int textEditorResetID() const { return m_textEditorResetID; }

    // Reads the options and the drawing and lays the layers out again.
    void rebuild();

    static constexpr double toolbarDragMinimumDistance = 10;
    static constexpr double toolbarDefaultInsetFromRight = 150;
    static constexpr double toolbarDefaultY = 50;

    // The floating toolbar while it is shown (annotation on and the toolbar option set), else null.
    FloatingToolbarView *toolbar() const { return m_toolbar; }
    // Where the toolbar's centre stands, in this view's coordinates; always with the whole bar on the
    // overlay.
    QPointF toolbarPosition() const;

    DrawingCanvasView *mainCanvas() const { return m_mainCanvas; }
    DrawingCanvasView *whiteboardCanvas() const { return m_whiteboardCanvas; } // null unless shown
    bool showsWhiteboardBackdrop() const { return m_showsBackdrop; }

    // Stretches the automatic-removal delays and animation; tests shorten them.
    void setAutoEraseTimeScale(double scale) { m_timeScale = scale; }

signals:
    // What showsDrawing() says may have changed: after each rebuild (every change of the
    // committed drawing, and annotation going off, which ends the text being typed), and
    // as a stroke starts or ends.
    void drawingShownMayHaveChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRebuild();
    CanvasInputs canvasInputs();
    void updateToolbarLayer(bool present);
    void insertToolbar();
    // Puts the bar's centre at its place, moved as little as keeps the whole bar on the overlay.
    void centreToolbar();
    QPointF keptOnOverlay(QPointF centre) const;
    void strokeCompleted(const DrawingStroke &stroke);
    void startAutoEraseTimer(const DrawingStroke &stroke);
    void removeWithAnimation(const QUuid &id);
    void eraserCompleted(const DrawingStroke &eraserStroke);
    void pushStrokeOpacities();

    AppSettings &m_settings;
    DrawingState m_drawingState;
    int m_textEditorResetID = 0;
    bool m_rebuildPending = false;
    bool m_showsBackdrop = false;
    double m_timeScale = 1.0;

    DrawingCanvasView *m_mainCanvas = nullptr;
    QPointer<DrawingCanvasView> m_whiteboardCanvas;
    QPointer<FloatingToolbarView> m_toolbar;
    // The bar's place: stored, default or dropped. An overlay too small for it shows the bar
    // pushed on, and a larger one shows it at its place again.
    QPointF m_toolbarPlace;
    std::map<QUuid, double> m_fading; // strokes being removed, with their opacity

    std::vector<Cancellable> m_observers;
};
