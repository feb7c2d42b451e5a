#pragma once

#include "overlay/CommittedLayer.h"
#include "overlay/DrawingState.h"
#include "overlay/FramePacer.h"
#include "platform/Cancellable.h"
#include "platform/Color.h"
#include "platform/KeyboardFocus.h"
#include "platform/events/PointerCapture.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include <QLineEdit>

// What the root view hands a canvas at every rebuild.
struct CanvasInputs {
    DrawingTool selectedTool = DrawingTool::pen;
    Color selectedColor;
    double lineWidth = 4;
    int textEditorResetID = 0; // every change abandons a text entry
    std::function<void(const DrawingStroke &)> onStrokeCompleted;
    std::function<void(const DrawingStroke &)> onEraserStroke; // eraser strokes are dropped without it
};

// The drawing surface: shows the committed strokes and the stroke in progress,
// turns mouse drags into strokes for the selected tool and opens a one-line
// text field where the text tool clicks. Committed strokes are kept as
// painted (CommittedLayer), repainted only where the stroke list or a fading
// opacity changes them; while drawing, only the part of the stroke in progress
// that changed is repainted, at most once per display frame, and only by the
// canvas that draws it.
class DrawingCanvasView : public QWidget {
    Q_OBJECT

public:
    static constexpr double textFontSize = 24;
    static constexpr double textFieldWidth = 200;

    DrawingCanvasView(DrawingState &state, CanvasInputs inputs, QWidget *parent = nullptr);
    ~DrawingCanvasView() override;

    const CanvasInputs &inputs() const { return m_inputs; }
    void setInputs(CanvasInputs inputs);

    // Committed strokes listed here are painted at the given opacity (fading out).
    void setStrokeOpacities(std::map<QUuid, double> opacities);

    bool isEditingText() const { return m_isEditingText; }
    // Ends a text entry as Escape does: the typed text is kept.
    void endTextEditing();
    std::optional<QPointF> textPosition() const { return m_textPosition; }
    QLineEdit *textField() const { return m_textField; }

    // Collects the canvas's repaints into one per display frame.
    FramePacer &framePacer() { return *m_pacer; }
    const CommittedLayer &committedLayer() const { return *m_layer; }

    // This canvas draws the same committed strokes as `other`, over the same
    // area: it shows other's pixels of them rather than keeping its own.
    void shareCommittedLayer(DrawingCanvasView &other);

    // Where a drag read on its own connection sends its moves: they extend the
    // drag as mouse moves do, a frame's worth at a time.
    PointerCapture::MoveReceiver dragMoveReceiver();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void handleDragChanged(const QPointF &location, bool isStart);
    void handleDragMoves(const std::vector<QPointF> &locations);
    void handleDragEnded(const QPointF &location);
    void startFreehandStroke(const QPointF &location);
    void extendFreehandStroke(const std::vector<QPointF> &locations);
    void finishFreehandStroke(const QPointF &location);
    void handleShapeDrag(const QPointF &location, bool isStart);
    void finishShape(const QPointF &location);
    void startTextEditing(const QPointF &location);
    void commitText();
    void cancelTextEditing();
    void placeTextField();
    void activateTextField();

    void currentStrokeWillChange(const std::optional<DrawingStroke> &next);
    bool drawsCurrentStroke() const;
    // Whether the stroke in progress is painted onto pieces of the committed
    // image, as committing it will paint it, rather than over them.
    bool composesCurrentStroke() const;
    StrokeRenderer::AlphaCarries alphaCarries() const;

    DrawingState &m_state;
    CanvasInputs m_inputs;
    Cancellable m_strokesSubscription;
    Cancellable m_currentStrokeSubscription;
    FramePacer *m_pacer;

    bool m_dragging = false;
    bool m_movesByReceiver = false; // this drag's moves come by dragMoveReceiver()
    std::optional<QPointF> m_shapeStartPoint;
    std::optional<QPointF> m_textPosition;
    bool m_isEditingText = false;
    QPointer<QLineEdit> m_textField;
    // The window takes the keyboard while text is typed.
    std::unique_ptr<KeyboardFocus::Loan> m_keyboardLoan;

    // The stroke in progress that this canvas started; another canvas's is not shown here.
    std::optional<QUuid> m_ownStroke;
    std::size_t m_appendingPoints = 0; // the next change of the stroke in progress adds this many points
    // Our stroke in progress, just committed as shown: its going needs no repaint.
    std::optional<QUuid> m_committedAsShown;

    std::shared_ptr<CommittedLayer> m_layer; // shared with a canvas drawn over the same strokes
    std::map<QUuid, double> m_opacities;
};
