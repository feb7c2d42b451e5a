#pragma once

#include "overlay/DrawingState.h"
#include "platform/Cancellable.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class AppSettings;
#include "overlay/DrawingCanvasView.h"

// What the floating toolbar receives, fresh at every rebuild of the root view.
struct ToolbarInputs {
    // Two-way bindings to the selected tool, colour, line width, quick colours
    // and whiteboard mode: the toolbar reads and writes these options.
    AppSettings *settings = nullptr;
    std::function<void()> onClear;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    bool canUndo = false;
    bool canRedo = false;
};

// How the floating toolbar plugs into the root view: `create` builds it as a
// child of the root view when the layer appears (annotation on and the toolbar
// option set); `update` hands it the inputs at every rebuild while it is shown.
struct ToolbarLayer {
    std::function<QWidget *(QWidget *parent)> create;
    std::function<void(QWidget *toolbar, const ToolbarInputs &inputs)> update;
};

// The overlay's root view. It owns the drawing, stacks the whiteboard backdrop,
// the drawing canvas (a second one above it in whiteboard mode) and the
// floating toolbar, and turns the clear, undo and redo commands of the rest of
// the program into changes of the drawing. It is rebuilt, one turn later,
// after every change of the settings or of the drawing.
class OverlayContainerView : public QWidget {
    Q_OBJECT

public:
    static constexpr double removalAnimationSeconds = 0.5;

    explicit OverlayContainerView(AppSettings &settings, QWidget *parent = nullptr);
    ~OverlayContainerView() override;

    DrawingState &drawingState() { return m_drawingState; }

    // Abandons any text entry and clears the drawing (an undoable change).
    void clearAllAnnotations();
    int textEditorResetID() const { return m_textEditorResetID; }

    // Reads the options and the drawing and lays the layers out again.
    void rebuild();

    void setToolbarLayer(ToolbarLayer layer);
    QWidget *toolbar() const { return m_toolbar; }
    ToolbarInputs toolbarInputs();

    DrawingCanvasView *mainCanvas() const { return m_mainCanvas; }
    DrawingCanvasView *whiteboardCanvas() const { return m_whiteboardCanvas; } // null unless shown
    bool showsWhiteboardBackdrop() const { return m_showsBackdrop; }

    // Stretches the automatic-removal delays and animation; tests shorten them.
    void setAutoEraseTimeScale(double scale) { m_timeScale = scale; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRebuild();
    CanvasInputs canvasInputs(bool whiteboardCanvas);
    void updateToolbarLayer(bool present);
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
    ToolbarLayer m_toolbarLayer;
    QPointer<QWidget> m_toolbar;
    std::map<QUuid, double> m_fading; // strokes being removed, with their opacity

    std::vector<Cancellable> m_observers;
};
