#include "overlay/DrawingCanvasView.h"

#include "overlay/StrokeRenderer.h"
#include "platform/MainQueue.h"
#include "platform/PaintedAreaShape.h"
#include "platform/WindowChrome.h"
#include "platform/events/PointerCapture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace {

// The text field: Escape commits like Return, and so does losing the focus to
// anything but the program's own menus and popovers, which hand it back when
// they close.
class TextField : public QLineEdit {
public:
    std::function<void()> onExit;
    // Told whether the focus went to one of the program's own menus or popovers.
    std::function<void(bool toOwnPopup)> onFocusLost;

    using QLineEdit::QLineEdit;

    // Where the top-left corner of the text's line stands inside the field:
    // QLineEdit lays out a top-aligned line that fits 2 px in from the left of
    // its contents and 1 px down.
    QPoint textOrigin() const {
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect contents =
            style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
        return {contents.x() + 2, contents.y() + 1};
    }

    // A width that holds the whole text with room to spare, so it never
    // scrolls inside the field.
    int widthFor(const QString &text) const {
        const QFontMetrics metrics = fontMetrics();
        return metrics.horizontalAdvance(text) + 2 * textOrigin().x() + metrics.height();
    }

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
            onFocusLost(goesToOwnPopup(*event));
    }

private:
    static bool goesToOwnPopup(const QFocusEvent &event) {
        if (event.reason() == Qt::PopupFocusReason)
            return true; // a menu or popover opened
        // What takes over (already current when this runs): a widget, or for a
        // change of the active window that window, none for another application.
        const QWidget *next = event.reason() == Qt::ActiveWindowFocusReason ? QApplication::activeWindow()
                                                                            : QApplication::focusWidget();
        return next && next->window()->windowType() == Qt::Popup;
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
    : QWidget(parent), m_state(state), m_inputs(std::move(inputs)), m_pacer(new FramePacer(this)),
      m_layer(std::make_shared<CommittedLayer>()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_strokesSubscription = m_state.subscribeToStrokes([this](const StrokeList &next) {
        if (!m_layer->isBuilt()) {
            m_pacer->add(rect());
            return;
        }
        // A stroke is committed before the stroke in progress goes: while it is
        // still shown, the committed drawing can take it as the screen shows it,
        // unless a canvas that shares the drawing shows it without that stroke.
        const bool shared = m_layer.use_count() > 1;
        const DrawingStroke *shown = composesCurrentStroke() && !shared ? &*m_state.currentStroke() : nullptr;
        bool tookShown = false;
        m_pacer->add(m_layer->setStrokes(next, shown, &tookShown));
        if (tookShown)
            m_committedAsShown = shown->id;
    });
    // Runs before the new value is stored, so both ends of the change are at hand.
    m_currentStrokeSubscription = m_state.subscribeToCurrentStroke(
        [this](const std::optional<DrawingStroke> &next) { currentStrokeWillChange(next); });
    // A frame's captured moves are painted at once rather than a frame later.
    if (PointerCapture *capture = PointerCapture::instance())
        connect(capture, &PointerCapture::delivered, this, [this] { m_pacer->paintNow(); });
}

DrawingCanvasView::~DrawingCanvasView() {
    // The keyboard goes back now, while the canvas is whole: its field hears of the loss.
    m_isEditingText = false;
    m_keyboardLoan.reset();
}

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
    if (!m_layer->isBuilt()) {
        m_pacer->add(rect());
        return;
    }
    m_pacer->add(m_layer->setOpacities(std::move(opacities)));
}

void DrawingCanvasView::shareCommittedLayer(DrawingCanvasView &other) {
    // Whichever canvas brings the shared pixels up to date repaints where they
    // changed; both cover the same part of one window, and a repaint of a part
    // of a window paints every widget there, so the other canvas follows.
    m_layer = other.m_layer;
    m_pacer->add(rect());
}

bool DrawingCanvasView::drawsCurrentStroke() const {
    const auto &current = m_state.currentStroke();
    return current && m_ownStroke == current->id;
}

bool DrawingCanvasView::composesCurrentStroke() const {
    // Highlighters add to what lies below and the eraser's trace is never
    // committed: both are painted over the image. A fractional scale would
    // cut pieces of the image off the device pixel grid.
    const double dpr = devicePixelRatioF();
    return drawsCurrentStroke() && m_state.currentStroke()->tool != DrawingTool::highlighter &&
           m_state.currentStroke()->tool != DrawingTool::eraser && dpr == std::floor(dpr);
}

void DrawingCanvasView::currentStrokeWillChange(const std::optional<DrawingStroke> &next) {
    const std::size_t appended = std::exchange(m_appendingPoints, 0);
    const std::optional<QUuid> committedAsShown = std::exchange(m_committedAsShown, std::nullopt);
    const bool showsNow = drawsCurrentStroke();
    const bool showsNext = next && m_ownStroke == next->id;
    if (!showsNext)
        m_ownStroke.reset();
    if (!showsNow && !showsNext)
        return; // another canvas's stroke
    if (showsNow && !showsNext) {
        // Gone, or committed where the image of the committed strokes did not take it as shown.
        if (committedAsShown != m_state.currentStroke()->id)
            m_pacer->add(StrokeRenderer::paintedRegion(*m_state.currentStroke()));
        return;
    }
    QRectF changed;
    if (appended > 0 && showsNow && showsNext)
        changed = StrokeRenderer::appendedPointsBounds(*next, appended);
    else
        changed = StrokeRenderer::changedBounds(showsNow ? m_state.currentStroke() : std::nullopt,
                                                showsNext ? next : std::nullopt);
    m_pacer->add(changed.toAlignedRect());
}

// ---- Mouse ------------------------------------------------------------------

void DrawingCanvasView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (m_isEditingText) {
        // A click beside the field ends the entry; it draws nothing itself.
        commitText();
        return;
    }
    m_dragging = true;
    m_movesByReceiver = false;
    handleDragChanged(event->position(), true);
    // The drag's moves are read once per frame rather than woken for one by one.
    if (m_dragging && window()->windowHandle())
        if (PointerCapture *capture = PointerCapture::instance())
            capture->begin(window()->windowHandle(), m_pacer->frameIntervalMs(), dragMoveReceiver());
}

PointerCapture::MoveReceiver DrawingCanvasView::dragMoveReceiver() {
    return [canvas = QPointer<DrawingCanvasView>(this)](const std::vector<QPointF> &inWindow) {
        if (!canvas)
            return;
        std::vector<QPointF> locations;
        locations.reserve(inWindow.size());
        const QWidget *window = canvas->window();
        for (const QPointF &p : inWindow)
            locations.push_back(canvas->mapFrom(window, p));
        canvas->m_movesByReceiver = true;
        canvas->handleDragMoves(locations);
    };
}

void DrawingCanvasView::mouseMoveEvent(QMouseEvent *event) {
    // Only the press starts a stroke: a drag that comes back to where it began
    // keeps extending the stroke it started. Once the drag's moves come by the
    // receiver, Qt's only ones are those it makes up from its own idea of
    // where the pointer is, which the receiver's moves have left behind.
    if (m_dragging && !m_movesByReceiver)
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
        if (isStart)
            startFreehandStroke(location);
        else
            extendFreehandStroke({location});
    } else if (shapeTypeForTool(tool)) {
        handleShapeDrag(location, isStart);
    } else if (isStart) {
        startTextEditing(location);
    }
}

void DrawingCanvasView::handleDragMoves(const std::vector<QPointF> &locations) {
    if (!m_dragging || locations.empty())
        return;
    const DrawingTool tool = m_inputs.selectedTool;
    if (isFreehandTool(tool))
        extendFreehandStroke(locations);
    else if (shapeTypeForTool(tool))
        handleShapeDrag(locations.back(), false); // a shape follows the last position alone
}

void DrawingCanvasView::handleDragEnded(const QPointF &location) {
    const DrawingTool tool = m_inputs.selectedTool;
    if (isFreehandTool(tool))
        finishFreehandStroke(location);
    else if (shapeTypeForTool(tool))
        finishShape(location);
}

void DrawingCanvasView::startFreehandStroke(const QPointF &location) {
    const bool eraser = m_inputs.selectedTool == DrawingTool::eraser;
    const Color color =
        eraser ? Color::fromQColor(StrokeRenderer::eraserTraceColor()) : m_inputs.selectedColor;
    const double width = eraser ? std::max(m_inputs.lineWidth * 4, 20.0) : m_inputs.lineWidth;
    DrawingStroke stroke(color, width, m_inputs.selectedTool, {location});
    m_ownStroke = stroke.id;
    m_state.setCurrentStroke(std::move(stroke));
}

void DrawingCanvasView::extendFreehandStroke(const std::vector<QPointF> &locations) {
    if (!drawsCurrentStroke())
        return;
    DrawingStroke stroke = *m_state.currentStroke();
    stroke.points.reserve(stroke.points.size() + locations.size());
    for (const QPointF &location : locations)
        stroke.points.emplace_back(location);
    m_appendingPoints = locations.size();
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
        // Top alignment keeps the line where textOrigin() says, whatever glyphs it holds.
        field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        field->onExit = [this] { commitText(); };
        field->onFocusLost = [this](bool toOwnPopup) {
            if (!m_isEditingText)
                return;
            if (!toOwnPopup)
                return commitText();
            // Popups hand the focus back as they close. Should the window have
            // lost its activation to one of them meanwhile, take it back once
            // none is open.
            MainQueue::async(this, [this] {
                if (m_isEditingText && m_textField && !m_textField->hasFocus() &&
                    !QApplication::activePopupWidget())
                    activateTextField();
            });
        };
        connect(field, &QLineEdit::returnPressed, this, [this] { commitText(); });
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (m_isEditingText)
                placeTextField();
        });
        m_textField = field;
        setInputs(m_inputs); // text colour
    }
    m_isEditingText = true;
    m_textField->clear();
    placeTextField();
    m_textField->show();
    MainQueue::async(this, [this] { activateTextField(); });
}

// The text starts at the click, its line centred on it vertically, and the
// field grows to the right as the text does.
void DrawingCanvasView::placeTextField() {
    auto *field = static_cast<TextField *>(m_textField.data());
    field->resize(std::max(int(textFieldWidth), field->widthFor(field->text())), field->sizeHint().height());
    const QPoint origin = field->textOrigin();
    const QPointF lineTopLeft = *m_textPosition - QPointF(0, field->fontMetrics().height() / 2.0);
    field->move(int(std::lround(lineTopLeft.x())) - origin.x(),
                int(std::lround(lineTopLeft.y())) - origin.y());
}

void DrawingCanvasView::activateTextField() {
    if (!m_isEditingText || !m_textField)
        return;
    // Typing reaches the field only while its window holds the keyboard,
    // which it borrows until the text ends.
    WindowChrome::orderFront(window());
    if (!m_keyboardLoan)
        m_keyboardLoan = std::make_unique<KeyboardFocus::Loan>(window());
    m_keyboardLoan->request();
    m_textField->setFocus(Qt::OtherFocusReason);
}

void DrawingCanvasView::endTextEditing() {
    commitText();
}

void DrawingCanvasView::commitText() {
    if (m_isEditingText && m_textPosition && m_textField && !m_textField->text().isEmpty()) {
        // The text is kept where it stood in the field: the stroke's point is its top-left corner.
        const QPoint shown = m_textField->pos() + static_cast<TextField *>(m_textField.data())->textOrigin();
        DrawingStroke stroke(m_inputs.selectedColor, m_inputs.lineWidth, DrawingTool::text, {QPointF(shown)});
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
    m_keyboardLoan.reset(); // the keyboard goes back to where it was
}

// ---- Painting ---------------------------------------------------------------

StrokeRenderer::AlphaCarries DrawingCanvasView::alphaCarries() const {
    // A window shaped to what it paints shows every painted pixel at full
    // opacity: the alpha must tell what the stroke covers, whatever its colour's.
    const PaintedAreaShape *shape = PaintedAreaShape::of(window());
    return shape && shape->isShaped() ? StrokeRenderer::AlphaCarries::coverage
                                      : StrokeRenderer::AlphaCarries::colour;
}

void DrawingCanvasView::paintEvent(QPaintEvent *event) {
    const double dpr = devicePixelRatioF();
    const StrokeRenderer::AlphaCarries alpha = alphaCarries();
    if (!m_layer->isBuilt(size(), dpr, alpha)) {
        m_layer->rebuild(m_state.strokes(), m_opacities, size(), dpr, alpha);
        if (event->region() != QRegion(rect()))
            update(); // the whole drawing is new
    }
    QPainter painter(this);
    if (composesCurrentStroke()) {
        // Each piece of the committed drawing gets the stroke painted into it before
        // it goes on screen, so the screen shows what committing the stroke will paint.
        const DrawingStroke &current = *m_state.currentStroke();
        for (const QRect &r : event->region()) {
            QImage piece = m_layer->copy(r);
            QPainter piecePainter(&piece);
            piecePainter.translate(-r.topLeft());
            StrokeRenderer::drawStroke(piecePainter, current, QPainter::CompositionMode_SourceOver, 1.0,
                                       QRectF(r), alpha);
            piecePainter.end();
            painter.drawImage(r.topLeft(), piece);
        }
        return;
    }
    for (const QRect &r : event->region())
        m_layer->paint(painter, r);
    if (drawsCurrentStroke()) {
        const DrawingStroke &current = *m_state.currentStroke();
        StrokeRenderer::drawStroke(painter, current, StrokeRenderer::blendModeFor(current), 1.0,
                                   QRectF(event->rect()), alpha);
    }
}
