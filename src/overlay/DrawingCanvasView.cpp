#include "overlay/DrawingCanvasView.h"

#include "overlay/OverlayWindow.h"
#include "overlay/StrokeRenderer.h"
#include "platform/MainQueue.h"
#include "platform/WindowChrome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The text field: Escape commits like Return, and so does losing the focus.
class TextField : public QLineEdit {
public:
    std::function<void()> onExit;
    std::function<void()> onFocusLost;

    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape && onExit) {
            onExit();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override {
        QLineEdit::focusOutEvent(event);
        if (onFocusLost)
            onFocusLost();
    }
};

std::optional<ShapeType> shapeTypeForTool(DrawingTool tool) {
    switch (tool) {
    case DrawingTool::rectangle:
        return ShapeType::rectangle;
    case DrawingTool::circle:
        return ShapeType::circle;
    case DrawingTool::line:
        return ShapeType::line;
    case DrawingTool::arrow:
        return ShapeType::arrow;
    default:
        return std::nullopt;
    }
}

bool isFreehandTool(DrawingTool tool) {
    return tool == DrawingTool::pen || tool == DrawingTool::highlighter || tool == DrawingTool::eraser;
}

QRectF normalisedRect(const QPointF &a, const QPointF &b) {
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y())};
}

} // namespace

DrawingCanvasView::DrawingCanvasView(DrawingState &state, CanvasInputs inputs, QWidget *parent)
    : QWidget(parent), m_state(state), m_inputs(std::move(inputs)), m_pacer(new FramePacer(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_strokesSubscription = m_state.subscribeToStrokes([this](const StrokeList &next) {
        if (m_layer.isBuilt())
            m_pacer->add(m_layer.setStrokes(next));
        else
            m_pacer->add(rect());
    });
    // Runs before the new value is stored, so both ends of the change are at hand.
    m_currentStrokeSubscription = m_state.subscribeToCurrentStroke(
        [this](const std::optional<DrawingStroke> &next) { currentStrokeWillChange(next); });
}

DrawingCanvasView::~DrawingCanvasView() = default;

void DrawingCanvasView::setInputs(CanvasInputs inputs) {
    const bool reset = inputs.textEditorResetID != m_inputs.textEditorResetID;
    m_inputs = std::move(inputs);
    if (m_textField) {
        QPalette palette = m_textField->palette();
        palette.setColor(QPalette::Text, m_inputs.selectedColor.toQColor());
        m_textField->setPalette(palette);
    }
    if (reset)
        cancelTextEditing();
}

void DrawingCanvasView::setStrokeOpacities(std::map<QUuid, double> opacities) {
    if (opacities == m_opacities)
        return;
    m_opacities = opacities;
    if (m_layer.isBuilt())
        m_pacer->add(m_layer.setOpacities(std::move(opacities)));
    else
        m_pacer->add(rect());
}

bool DrawingCanvasView::drawsCurrentStroke() const {
    const auto &current = m_state.currentStroke();
    return current && m_ownStroke == current->id;
}

void DrawingCanvasView::currentStrokeWillChange(const std::optional<DrawingStroke> &next) {
    const bool appending = std::exchange(m_appendingPoint, false);
    const bool showsNow = drawsCurrentStroke();
    const bool showsNext = next && m_ownStroke == next->id;
    if (!showsNext)
        m_ownStroke.reset();
    if (!showsNow && !showsNext)
        return; // another canvas's stroke
    QRectF changed;
    if (appending && showsNow && showsNext)
        changed = StrokeRenderer::appendedPointBounds(*next);
    else
        changed = StrokeRenderer::changedBounds(showsNow ? m_state.currentStroke() : std::nullopt,
                                                showsNext ? next : std::nullopt);
    m_pacer->add(changed.toAlignedRect());
}

// ---- Mouse ------------------------------------------------------------------

void DrawingCanvasView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || m_isEditingText)
        return;
    m_dragging = true;
    handleDragChanged(event->position(), true);
}

void DrawingCanvasView::mouseMoveEvent(QMouseEvent *event) {
    // Only the press starts a stroke: a drag that comes back to where it began
    // keeps extending the stroke it started.
    if (m_dragging)
        handleDragChanged(event->position(), false);
}

void DrawingCanvasView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    handleDragEnded(event->position());
}

void DrawingCanvasView::handleDragChanged(const QPointF &location, bool isStart) {
    const DrawingTool tool = m_inputs.selectedTool;
    if (isFreehandTool(tool)) {
        handleFreehandDrag(location, isStart);
    } else if (shapeTypeForTool(tool)) {
        handleShapeDrag(location, isStart);
    } else if (isStart) {
        startTextEditing(location);
    }
}

void DrawingCanvasView::handleDragEnded(const QPointF &location) {
    const DrawingTool tool = m_inputs.selectedTool;
    if (isFreehandTool(tool))
        finishFreehandStroke(location);
    else if (shapeTypeForTool(tool))
        finishShape(location);
}

void DrawingCanvasView::handleFreehandDrag(const QPointF &location, bool isStart) {
    const bool eraser = m_inputs.selectedTool == DrawingTool::eraser;
    if (isStart) {
        const Color color =
            eraser ? Color::fromQColor(StrokeRenderer::eraserTraceColor()) : m_inputs.selectedColor;
        const double width = eraser ? std::max(m_inputs.lineWidth * 4, 20.0) : m_inputs.lineWidth;
        DrawingStroke stroke(color, width, m_inputs.selectedTool, {location});
        m_ownStroke = stroke.id;
        m_state.setCurrentStroke(std::move(stroke));
        return;
    }
    if (!drawsCurrentStroke())
        return;
    DrawingStroke stroke = *m_state.currentStroke();
    stroke.points.emplace_back(location);
    m_appendingPoint = true;
    m_state.setCurrentStroke(std::move(stroke));
}

void DrawingCanvasView::finishFreehandStroke(const QPointF &location) {
    if (const auto &current = m_state.currentStroke(); current && current->points.size() >= 2) {
        DrawingStroke stroke = *current;
        stroke.points.emplace_back(location);
        if (stroke.tool != DrawingTool::eraser)
            m_inputs.onStrokeCompleted(stroke);
        else if (m_inputs.onEraserStroke)
            m_inputs.onEraserStroke(stroke);
    }
    m_state.setCurrentStroke(std::nullopt);
}

void DrawingCanvasView::handleShapeDrag(const QPointF &location, bool isStart) {
    if (isStart) {
        m_shapeStartPoint = location;
        DrawingStroke stroke(m_inputs.selectedColor, m_inputs.lineWidth, m_inputs.selectedTool, {location});
        stroke.isShape = true;
        stroke.shapeType = shapeTypeForTool(m_inputs.selectedTool);
        stroke.shapeStartPoint = CodablePoint(location);
        m_ownStroke = stroke.id;
        m_state.setCurrentStroke(std::move(stroke));
        return;
    }
    if (!m_shapeStartPoint || !m_state.currentStroke())
        return;
    DrawingStroke stroke = *m_state.currentStroke();
    stroke.shapeRect = CodableRect(normalisedRect(*m_shapeStartPoint, location));
    stroke.shapeEndPoint = CodablePoint(location);
    m_state.setCurrentStroke(std::move(stroke));
}

void DrawingCanvasView::finishShape(const QPointF &location) {
    if (m_shapeStartPoint && m_state.currentStroke()) {
        DrawingStroke stroke = *m_state.currentStroke();
        stroke.shapeRect = CodableRect(normalisedRect(*m_shapeStartPoint, location));
        stroke.shapeEndPoint = CodablePoint(location);
        m_inputs.onStrokeCompleted(stroke);
    }
    m_shapeStartPoint.reset();
    m_state.setCurrentStroke(std::nullopt);
}

// ---- Text -------------------------------------------------------------------

void DrawingCanvasView::startTextEditing(const QPointF &location) {
    m_dragging = false; // the field replaces the surface that took the press
    m_textPosition = location;
    if (!m_textField) {
        auto *field = new TextField(this);
        field->setPlaceholderText(QString());
        field->setFont(StrokeRenderer::textFont(textFontSize));
        field->onExit = [this] { commitText(); };
        field->onFocusLost = [this] {
            if (m_isEditingText)
                commitText();
        };
        connect(field, &QLineEdit::returnPressed, this, [this] { commitText(); });
        m_textField = field;
        setInputs(m_inputs); // text colour
    }
    m_textField->clear();
    m_isEditingText = true;
    placeTextField();
    m_textField->show();
    MainQueue::async(this, [this] { activateTextField(); });
}

void DrawingCanvasView::placeTextField() {
    const QSize size(int(textFieldWidth), m_textField->sizeHint().height());
    const QPointF centre = *m_textPosition;
    m_textField->setGeometry(int(std::lround(centre.x() - size.width() / 2.0)),
                             int(std::lround(centre.y() - size.height() / 2.0)), size.width(), size.height());
}

void DrawingCanvasView::activateTextField() {
    if (!m_isEditingText || !m_textField)
        return;
    // The overlay must be the active window for typing to reach the field.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<OverlayWindow *>(w)) {
            WindowChrome::orderFront(w, true);
            break;
        }
    }
    m_textField->setFocus(Qt::OtherFocusReason);
}

void DrawingCanvasView::commitText() {
    if (m_isEditingText && m_textPosition && m_textField && !m_textField->text().isEmpty()) {
        DrawingStroke stroke(m_inputs.selectedColor, m_inputs.lineWidth, DrawingTool::text,
                             {*m_textPosition});
        stroke.textContent = m_textField->text();
        stroke.fontSize = textFontSize;
        m_inputs.onStrokeCompleted(stroke);
    }
    cancelTextEditing();
}

void DrawingCanvasView::cancelTextEditing() {
    m_isEditingText = false; // first, so the focus loss below commits nothing
    if (m_textField) {
        m_textField->clearFocus();
        m_textField->hide();
        m_textField->clear();
    }
    m_textPosition.reset();
}

// ---- Painting ---------------------------------------------------------------

void DrawingCanvasView::paintEvent(QPaintEvent *event) {
    const double dpr = devicePixelRatioF();
    if (!m_layer.isBuilt(size(), dpr)) {
        m_layer.rebuild(m_state.strokes(), m_opacities, size(), dpr);
        if (event->region() != QRegion(rect()))
            update(); // the whole image is new
    }
    QPainter painter(this);
    const QImage &committed = m_layer.image();
    for (const QRect &r : event->region())
        painter.drawImage(QRectF(r), committed, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    if (drawsCurrentStroke()) {
        const DrawingStroke &current = *m_state.currentStroke();
        StrokeRenderer::drawStroke(painter, current, StrokeRenderer::blendModeFor(current), 1.0,
                                   QRectF(event->rect()));
    }
}
