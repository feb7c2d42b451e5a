#include "overlay/OverlayWindow.h"

#include "model/AppSettings.h"
#include "model/Notifications.h"
#include "overlay/OverlayContainerView.h"
#include "platform/ClickCatcher.h"
#include "platform/Compositing.h"
#include "platform/NotificationCenter.h"
#include "platform/PaintedAreaShape.h"
#include "platform/Screens.h"
#include "platform/StackingKeeper.h"
#include "platform/WindowChrome.h"

#include <QVBoxLayout>

OverlayWindow::OverlayWindow(AppSettings &settings, const QRectF &contentRect) : QWidget(nullptr) {
    place(contentRect);
    setupWindow();
    setupContentView(settings);
}

void OverlayWindow::setupWindow() {
    setWindowTitle(QStringLiteral("Quorrivel Overlay"));
    // Left alone by the window manager, so it shows over full-screen windows
    // on every desktop and is never framed, focused, listed or closed. It
    // never takes the keyboard from the program the user works in; the
    // canvas's text field borrows it while text is typed.
    WindowChrome::makeFloatingPanel(this);
    m_paintedArea = PaintedAreaShape::attach(this);
    m_clickCatcher = new ClickCatcher(this);
    m_stackingKeeper = new StackingKeeper(this);
    m_stackingKeeper->alsoKeep(m_clickCatcher->id());
    connect(m_stackingKeeper, &StackingKeeper::ownAreaChanged, this, [this] { leaveOwnWindowsFree(); });
    connect(&Compositing::instance(), &Compositing::activeChanged, this, [this] { updateClickCatcher(); });
    Screens::postScreenChanges();
    m_screenObserver = NotificationCenter::defaultCenter().addObserver(
        Screens::didChangeScreenParametersNotification, [this] { screenConfigurationChanged(); });
}

void OverlayWindow::setupContentView(AppSettings &settings) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_hostingView = new OverlayContainerView(settings, this);
    layout->addWidget(m_hostingView);
    connect(m_hostingView, &OverlayContainerView::drawingShownMayHaveChanged, this,
            [this] { updateMapping(); });
}

void OverlayWindow::setAnnotationMode(bool enabled) {
    // The pointer comes to lie on the overlay, or on the window below it,
    // without the user moving it: no window manager may take that for a move
    // into the window below and hand it the keyboard.
    WindowChrome::changeInputUnderPointer([&] {
        WindowChrome::setIgnoresMouseEvents(this, !enabled);
        // Mapped, and its catcher with it, before a press can come.
        if (enabled)
            WindowChrome::orderFront(this);
        updateClickCatcher();
    });
    // Going off, it stays while text being typed is ended (and kept) and while
    // anything is drawn; it goes once its drawing is gone.
    updateMapping();
}

bool OverlayWindow::isNeeded() const {
    return isAnnotationMode() || (m_hostingView && m_hostingView->showsDrawing());
}

void OverlayWindow::updateMapping() {
    // Click-through whenever this maps or unmaps it: no window under the
    // pointer changes, so no window manager hears of a crossing.
    const bool needed = isNeeded();
    if (needed && !isVisible())
        WindowChrome::orderFront(this);
    else if (!needed && isVisible())
        hide();
}

void OverlayWindow::updateClickCatcher() {
    const bool active = isVisible() && isAnnotationMode() && !Compositing::instance().isActive();
    if (active == m_clickCatcher->isActive())
        return;
    m_clickCatcher->setActive(active);
    if (active)
        m_stackingKeeper->place(); // right above the window, before a click comes
}

void OverlayWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateClickCatcher();
}

void OverlayWindow::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    updateClickCatcher();
}

void OverlayWindow::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    leaveOwnWindowsFree();
}

void OverlayWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    leaveOwnWindowsFree();
}

void OverlayWindow::leaveOwnWindowsFree() {
    if (!m_stackingKeeper)
        return; // placed before it is set up
    // The keeper tells where in root coordinates; the shapes want the window's own pixels.
    const QRect native = Screens::qtToNative(geometry());
    const QRegion holes = m_stackingKeeper->ownArea()
                              .translated(-native.topLeft())
                              .intersected(QRect(QPoint(0, 0), native.size()));
    m_paintedArea->setHoles(holes);
    m_clickCatcher->setHoles(holes);
}

bool OverlayWindow::isAnnotationMode() const {
    return !WindowChrome::ignoresMouseEvents(this);
}

void OverlayWindow::updateForScreen(const ScreenInfo &screen) {
    // The visible frame leaves the desktop's panels out, so the tray icon and
    // its menu stay within reach while the overlay takes the mouse.
    place(screen.visibleFrame);
}

void OverlayWindow::place(const QRectF &frame) {
    WindowChrome::setFrame(this, frame);
}

void OverlayWindow::screenConfigurationChanged() {
    if (const auto screen = Screens::mainScreen())
        updateForScreen(*screen);
}

void OverlayWindow::clearAnnotations() {
    if (m_hostingView)
        NotificationCenter::defaultCenter().post(Notifications::clearAnnotations);
}

void OverlayWindow::undo() {
    NotificationCenter::defaultCenter().post(Notifications::undoAnnotation);
}

void OverlayWindow::redo() {
    NotificationCenter::defaultCenter().post(Notifications::redoAnnotation);
}
