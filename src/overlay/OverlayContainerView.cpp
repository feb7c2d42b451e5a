#include "overlay/OverlayContainerView.h"

#include "model/AppSettings.h"
#include "model/Notifications.h"
#include "overlay/DrawingCanvasView.h"
#include "overlay/Eraser.h"
#include "overlay/ToolbarDragGesture.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "toolbar/FloatingToolbarView.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace {

constexpr double whiteboardOpacity = 0.9;

// The usual ease-out timing curve.
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

OverlayContainerView::OverlayContainerView(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The host's size from the start: the first rebuild may already place the toolbar.
    if (parent)
        resize(parent->size());
    m_mainCanvas = new DrawingCanvasView(m_drawingState, canvasInputs(), this);
    m_mainCanvas->setGeometry(rect());

    connect(&m_settings, &AppSettings::objectWillChange, this, &OverlayContainerView::scheduleRebuild);
    // Nothing laid out here depends on the stroke in progress.
    connect(&m_drawingState, &DrawingState::strokesWillChange, this, &OverlayContainerView::scheduleRebuild);
    // Heard before the stroke is stored: told a turn later. A stroke cut short commits nothing, so
    // no rebuild tells of its end.
    m_observers.push_back(
        m_drawingState.subscribeToCurrentStroke([this](const std::optional<DrawingStroke> &next) {
            if (next.has_value() != m_drawingState.currentStroke().has_value())
                MainQueue::async(this, [this] { emit drawingShownMayHaveChanged(); });
        }));

    auto &center = NotificationCenter::defaultCenter();
    const auto observe = [&](const QString &name, std::function<void()> handler) {
        m_observers.push_back(center.addObserver(name, std::move(handler)));
    };
    observe(Notifications::clearAnnotations, [this] { clearAllAnnotations(); });
    observe(Notifications::undoAnnotation, [this] { m_drawingState.undo(); });
    observe(Notifications::redoAnnotation, [this] { m_drawingState.redo(); });
    for (const QString &name :
         {Notifications::toolChanged, Notifications::colorChanged, Notifications::lineWidthChanged})
        observe(name, [this] { m_drawingState.cancelCurrentStroke(); });

    rebuild();
}

OverlayContainerView::~OverlayContainerView() = default;

void OverlayContainerView::clearAllAnnotations() {
    ++m_textEditorResetID;
    m_drawingState.clearAll();
}

bool OverlayContainerView::showsDrawing() const {
    const auto typing = [](const DrawingCanvasView *canvas) { return canvas && canvas->isEditingText(); };
    return !m_drawingState.strokes().empty() || m_drawingState.currentStroke() || m_showsBackdrop ||
           typing(m_mainCanvas) || typing(m_whiteboardCanvas);
}

void OverlayContainerView::scheduleRebuild() {
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    MainQueue::async(this, [this] { rebuild(); });
}

CanvasInputs OverlayContainerView::canvasInputs() {
    CanvasInputs inputs;
    inputs.selectedTool = m_settings.selectedTool.get();
    inputs.selectedColor = m_settings.selectedColor.get();
    inputs.lineWidth = m_settings.lineWidth.get();
    inputs.textEditorResetID = m_textEditorResetID;
    inputs.onStrokeCompleted = [this](const DrawingStroke &s) { strokeCompleted(s); };
    inputs.onEraserStroke = [this](const DrawingStroke &s) { eraserCompleted(s); };
    return inputs;
}

void OverlayContainerView::rebuild() {
    m_rebuildPending = false;
    const bool annotating = m_settings.isAnnotationEnabled.get();
    const bool whiteboard = annotating && m_settings.isWhiteboardMode.get();

    if (m_showsBackdrop != whiteboard) {
        m_showsBackdrop = whiteboard;
        update();
    }

    // Text being typed ends with annotation, and the keyboard goes back to
    // where it was; what was typed is kept, as Escape keeps it.
    if (!annotating)
        m_mainCanvas->endTextEditing();
    m_mainCanvas->setInputs(canvasInputs());
    m_mainCanvas->setAttribute(Qt::WA_TransparentForMouseEvents, !(annotating && !whiteboard));

    if (whiteboard && !m_whiteboardCanvas) {
        // A fresh canvas each time, with no shape or text state of its own yet.
        m_whiteboardCanvas = new DrawingCanvasView(m_drawingState, canvasInputs(), this);
        m_whiteboardCanvas->setGeometry(rect());
        // It draws the same strokes over the same area as the main canvas: one
        // copy of their pixels serves both.
        m_whiteboardCanvas->shareCommittedLayer(*m_mainCanvas);
        m_whiteboardCanvas->setStrokeOpacities(m_fading);
        m_whiteboardCanvas->stackUnder(m_toolbar ? m_toolbar.data() : nullptr);
        m_whiteboardCanvas->show();
        if (!m_toolbar)
            m_whiteboardCanvas->raise();
    } else if (!whiteboard && m_whiteboardCanvas) {
        m_whiteboardCanvas->endTextEditing();
        delete m_whiteboardCanvas.data();
    }
    if (m_whiteboardCanvas)
        m_whiteboardCanvas->setInputs(canvasInputs());

    updateToolbarLayer(annotating && m_settings.showFloatingToolbar.get());
    emit drawingShownMayHaveChanged();
}

void OverlayContainerView::updateToolbarLayer(bool present) {
    if (!present) {
        delete m_toolbar.data();
        return;
    }
    if (!m_toolbar)
        insertToolbar();
    m_toolbar->setUndoRedoState(m_drawingState.canUndo(), m_drawingState.canRedo());
    m_toolbar->raise(); // the topmost layer
}

void OverlayContainerView::insertToolbar() {
    m_toolbar = new FloatingToolbarView(
        m_settings, [this] { clearAllAnnotations(); }, [this] { m_drawingState.undo(); },
        [this] { m_drawingState.redo(); }, this);
    new ToolbarDragGesture(
        m_toolbar, this, toolbarDragMinimumDistance,
        [this](QPointF location) {
            // The centre follows the mouse itself, as far as the edges allow.
            m_toolbarPlace = keptOnOverlay(location);
            centreToolbar();
        },
        [this] {
            // The place the bar stands at, which is on the overlay wherever the mouse was let go.
            m_settings.toolbarPosition.set({m_toolbarPlace.x(), m_toolbarPlace.y()});
        });
    m_toolbar->installEventFilter(this); // keeps the centre when the bar changes size

    // Placed at the remembered centre; a never-placed bar goes near the top right.
    // Either place is shown kept on the overlay (a position remembered from a larger
    // screen, say) but not written back, so the larger screen gets it again.
    const ToolbarPosition stored = m_settings.toolbarPosition.get();
    m_toolbarPlace = QPointF(stored.x, stored.y);
    if (stored.x == 0 && stored.y == 0)
        m_toolbarPlace = QPointF(width() - toolbarDefaultInsetFromRight, toolbarDefaultY);
    m_toolbar->adjustSize();
    centreToolbar();
    m_toolbar->show();
}

QPointF OverlayContainerView::keptOnOverlay(QPointF centre) const {
    // A bar larger than the overlay keeps its top left corner on it, where the tool menu is.
    const double halfWidth = m_toolbar->width() / 2.0;
    const double halfHeight = m_toolbar->height() / 2.0;
    return {std::max(halfWidth, std::min(centre.x(), width() - halfWidth)),
            std::max(halfHeight, std::min(centre.y(), height() - halfHeight))};
}

QPointF OverlayContainerView::toolbarPosition() const {
    return m_toolbar ? keptOnOverlay(m_toolbarPlace) : m_toolbarPlace;
}

void OverlayContainerView::centreToolbar() {
    if (!m_toolbar)
        return;
    // Wherever it is put, the whole bar stays on the overlay, or no tool could be chosen;
    // its place stays as it was, for when the overlay has room for it again.
    const QPointF half(m_toolbar->width() / 2.0, m_toolbar->height() / 2.0);
    m_toolbar->move((toolbarPosition() - half).toPoint());
}

bool OverlayContainerView::eventFilter(QObject *watched, QEvent *event) {
    // Type first: the bar's last events arrive while it is being destroyed.
    if (event->type() == QEvent::Resize && watched == m_toolbar)
        centreToolbar();
    return QWidget::eventFilter(watched, event);
}

void OverlayContainerView::strokeCompleted(const DrawingStroke &stroke) {
    m_drawingState.addStroke(stroke);
    startAutoEraseTimer(stroke);
}

void OverlayContainerView::startAutoEraseTimer(const DrawingStroke &stroke) {
    // The delay chosen when the stroke was completed holds, whatever the option says later.
    const auto seconds = duration(m_settings.autoEraseTimer.get());
    if (!seconds)
        return;
    const QUuid id = stroke.id;
    MainQueue::asyncAfter(this, *seconds * m_timeScale, [this, id] { removeWithAnimation(id); });
}

void OverlayContainerView::removeWithAnimation(const QUuid &id) {
    const StrokeList &strokes = m_drawingState.strokes();
    const bool present =
        std::any_of(strokes.begin(), strokes.end(), [&](const StrokePtr &s) { return s->id == id; });
    if (!present || m_fading.count(id))
        return; // already gone (undone, cleared or erased), or already on its way out
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setDuration(int(removalAnimationSeconds * m_timeScale * 1000));
    animation->setEasingCurve(easeOut());
    connect(animation, &QVariantAnimation::valueChanged, this, [this, id](const QVariant &value) {
        m_fading[id] = value.toDouble();
        pushStrokeOpacities();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, id] {
        m_fading.erase(id);
        m_drawingState.removeStroke(id);
        pushStrokeOpacities();
    });
    m_fading[id] = 1.0;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OverlayContainerView::pushStrokeOpacities() {
    m_mainCanvas->setStrokeOpacities(m_fading);
    if (m_whiteboardCanvas)
        m_whiteboardCanvas->setStrokeOpacities(m_fading);
}

void OverlayContainerView::eraserCompleted(const DrawingStroke &eraserStroke) {
    StrokeList strokes = m_drawingState.strokes();
    Eraser::processEraser(eraserStroke, strokes);
    m_drawingState.setStrokes(std::move(strokes));
}

void OverlayContainerView::paintEvent(QPaintEvent *) {
    if (!m_showsBackdrop)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, whiteboardOpacity));
}

void OverlayContainerView::resizeEvent(QResizeEvent *) {
    m_mainCanvas->setGeometry(rect());
    if (m_whiteboardCanvas)
        m_whiteboardCanvas->setGeometry(rect());
    centreToolbar(); // moves the bar off its place only where the overlay would cut it off
}
