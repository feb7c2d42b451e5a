#include "overlay/OverlayWindow.h"

#include "model/AppSettings.h"
#include "model/Notifications.h"
#include "overlay/OverlayContainerView.h"
#include "platform/ClickCatcher.h"
#include "platform/Compositing.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/PaintedAreaShape.h"
#include "platform/Screens.h"
#include "platform/WindowChrome.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QVBoxLayout>

OverlayWindow::OverlayWindow(AppSettings &settings, const QRectF &contentRect) : QWidget(nullptr) {
    place(contentRect);
    setupWindow();
    setupContentView(settings);
}

void OverlayWindow::setupWindow() {
    setWindowTitle(QStringLiteral("Quorrivel Overlay"));
    // It never takes the keyboard from the program the user works in; the
    // canvas's text field borrows it while text is typed.
    WindowChrome::makeFloatingClearWindow(this);
    WindowChrome::setIgnoresMouseEvents(this, true);
    WindowChrome::showOnAllDesktops(this);
    PaintedAreaShape::attach(this);
    m_clickCatcher = new ClickCatcher(this);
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
}

void OverlayWindow::setAnnotationMode(bool enabled) {
    WindowChrome::setIgnoresMouseEvents(this, !enabled);
    updateClickCatcher();
}

void OverlayWindow::updateClickCatcher() {
    m_clickCatcher->setActive(isVisible() && isAnnotationMode() && !Compositing::instance().isActive());
}

void OverlayWindow::closeEvent(QCloseEvent *event) {
    // The program's own closing (Qt closes every window as it quits) is not refused.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void OverlayWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateClickCatcher();
}

void OverlayWindow::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    updateClickCatcher();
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
    m_frame = frame;
    m_askedBackSinceMove = false;
    WindowChrome::setFrame(this, frame);
}

void OverlayWindow::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    // Some window managers (i3) place a new window as they see fit, centring
    // one asked for at the screen's corner, and then grant a move asked for
    // once it shows. Asked once, so a manager that keeps its own place for the
    // window is not asked again and again.
    if (!event->spontaneous() || m_askedBackSinceMove || WindowChrome::frame(this) == m_frame)
        return;
    m_askedBackSinceMove = true;
    MainQueue::async(this, [this] { WindowChrome::setFrame(this, m_frame); });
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
