#pragma once

#include "overlay/DrawingState.h"
#include "platform/Cancellable.h"
#include "platform/Color.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

#include <QLineEdit>

// What the root view hands a canvas at every rebuild.
struct CanvasInputs {
    DrawingTool selectedTool = DrawingTool::pen;
    Color selectedColor;
    double lineWidth = 4;
    int textEditorResetID = 0;     // every change abandons a text entry
    std::function<void(const DrawingStroke &)> onStrokeCompleted;
    std::function<void(const DrawingStroke &)> onEraserStroke; // eraser strokes are dropped without it
};

// The drawing surface: shows the committed strokes and the stroke in progress,
// turns mouse drags into strokes for the selected tool and opens a one-line
// text field where the text tool clicks. Committed strokes are kept in an
// image that is rebuilt only when the stroke list changes; while drawing, only
// the part of the stroke in progress that changed is repainted.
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
    std::optional<QPointF> textPosition() const { return m_textPosition; }
    QLineEdit *textField() const { return m_textField; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void handleDragChanged(const QPointF &location, bool isStart);
    void handleDragEnded(const QPointF &location);
    void handleFreehandDrag(const QPointF &location, bool isStart);
    void finishFreehandStroke(const QPointF &location);
    void handleShapeDrag(const QPointF &location, bool isStart);
    void finishShape(const QPointF &location);
    void startTextEditing(const QPointF &location);
    void commitText();
    void cancelTextEditing();
    void placeTextField();
    void activateTextField();

    void ensureCommittedImage();
    void rebuildCommittedImage();

    DrawingState &m_state;
    CanvasInputs m_inputs;
    Cancellable m_strokesSubscription;
    Cancellable m_currentStrokeSubscription;

    bool m_dragging = false;
    std::optional<QPointF> m_shapeStartPoint;
    std::optional<QPointF> m_textPosition;
    bool m_isEditingText = false;
    QPointer<QLineEdit> m_textField;

    // The committed strokes as painted, and the list they were painted from.
    QImage m_committed;
    StrokeList m_committedStrokes;
    bool m_committedHasHighlighter = false;
    bool m_committedStale = true;
    bool m_committedNeedsRebuild = true;
    std::map<QUuid, double> m_opacities;
};
