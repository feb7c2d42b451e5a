/*
 * Builds one click's window around a ClickAnimationView and runs its 0.4 s animation once, feeding
 * each animation value to the view through the hosting widget.
 */
#include "cursor/ClickAnimationWindow.h"

#include "platform/PaintedAreaShape.h"
#include "platform/WindowChrome.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

ClickAnimationWindow::ClickAnimationWindow(const QPointF &location, const Color &color, double size,
                                           ClickAnimationType type, bool isRightClick)
    : QWidget(nullptr), m_start{color, size, type, isRightClick} {
    setWindowTitle(QStringLiteral("Quorrivel Click"));
    WindowChrome::makeFloatingPanel(this);
    PaintedAreaShape::attach(this);
    const double side = ClickAnimationView::canvasSide(size);
    // The square canvas is centred on the click, so the view's centre lands on the click point.
    WindowChrome::setFrame(this, QRectF(location.x() - side / 2, location.y() - side / 2, side, side));
    auto *layout = new QVBoxLayout(this);
    // No margins, so the hosted view fills the whole canvas and its centre matches the window's.
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentView = new HostingView<ClickAnimationView>(m_start, this);
    layout->addWidget(m_contentView);
}

ClickAnimationWindow::~ClickAnimationWindow() = default;

void ClickAnimationWindow::show() {
    WindowChrome::orderFront(this);
}

void ClickAnimationWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_animation)
        startAnimation();
}

void ClickAnimationWindow::startAnimation() {
    if (m_animation)
        return;
    // Parented to the window, so it is deleted with it.
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(int(ClickAnimationView::kDuration * 1000));
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &progress) { m_contentView->setRootView(m_start.atProgress(progress.toDouble())); });
    m_animation->start();
}

bool ClickAnimationWindow::isAnimationRunning() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}
