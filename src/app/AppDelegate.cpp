#include "app/AppDelegate.h"

#include "app/HotkeyManager.h"
#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "model/Notifications.h"
#include "overlay/OverlayWindow.h"
#include "platform/Compositing.h"
#include "platform/Diagnostics.h"
#include "platform/LoginItem.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Screens.h"
#include "platform/Symbols.h"
#include "platform/WindowChrome.h"
#include "settings_ui/SettingsView.h"
#include "spotlight/SpotlightManager.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

namespace {

const QString kSettingsWindowTitle = QStringLiteral("Quorrivel Settings");
const QString kAccessibilityDescription = QStringLiteral("Quorrivel");

// A window whose background is fully transparent or black counts as the
// program's own drawing surface and is left where it is.
bool hasClearOrBlackBackground(const QWidget *window) {
    if (window->testAttribute(Qt::WA_TranslucentBackground))
        return true;
    const QColor background = window->palette().color(window->backgroundRole());
    return background.alpha() == 0 || background == QColor(Qt::black);
}

} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::AppDelegate(Services services) : m_services(services) {}

AppDelegate::~AppDelegate() {
    delete m_settingsWindow.data();
}

AppSettings &AppDelegate::settings() const {
    return m_services.settings ? *m_services.settings : AppSettings::shared();
}

HotkeyManager &AppDelegate::hotkeyManager() const {
    return m_services.hotkeys ? *m_services.hotkeys : HotkeyManager::shared();
}

CursorHighlightManager &AppDelegate::cursorHighlightManager() const {
    return m_services.cursorHighlight ? *m_services.cursorHighlight : CursorHighlightManager::shared();
}

SpotlightManager &AppDelegate::spotlightManager() const {
    return m_services.spotlight ? *m_services.spotlight : SpotlightManager::shared();
}

// --- start-up and shut-down

void AppDelegate::applicationDidFinishLaunching() {
    // An accessory: no main window, and closing a window never ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Followed from the start, so the log tells at once whether clear windows are see-through.
    Compositing::instance();
    settings();
    setupStatusItem();
    observeAnnotationSettings();
    setupHotkeys();
    // The settings file is written once the shortcuts work: it tells that the
    // program is ready, and a shortcut pressed before would reach another window.
    settings().userDefaults().synchronize();
    observeHotkeySettings();
    observeLaunchAtLogin();
    cursorHighlightManager();
    spotlightManager();
    moveStrayWindowsOffScreen();
}

void AppDelegate::applicationWillTerminate() {
    cursorHighlightManager().stopTracking();
    hotkeyManager().unregisterAllHotkeys();
    hotkeyManager().stopListening();
    // The last write waits a while for another program's, then says what is lost.
    settings().userDefaults().synchronize(Defaults::kLastWriteLockWait);
}

void AppDelegate::moveStrayWindowsOffScreen() {
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == m_overlayWindow.get() || window->windowTitle() == kSettingsWindowTitle ||
            hasClearOrBlackBackground(window))
            continue;
        // Menus and the tray icon's own window are the status item itself.
        if (window->windowType() == Qt::Popup || window->inherits("QSystemTrayIconSys"))
            continue;
        WindowChrome::setFrame(window, QRectF(-10000, -10000, 1, 1));
    }
}

// --- subscriptions and hot keys

void AppDelegate::observeAnnotationSettings() {
    m_annotationSettingsObserver = settings().isAnnotationEnabled.subscribe([this](bool enabled) {
        MainQueue::async(this, [this, enabled] {
            if (enabled)
                ensureOverlayOnMainScreen();
            if (m_overlayWindow)
                m_overlayWindow->setAnnotationMode(enabled);
            updateStatusItemState();
        });
    });
}

void AppDelegate::setupHotkeys() {
    // The settings window releases and reclaims the hot keys through it.
    HotkeyRegistrar::setShared(&hotkeyManager());
    hotkeyManager().registerHotkeys(settings().hotkeys.get());
    hotkeyManager().startListening();
    const std::pair<QString, void (AppDelegate::*)()> toggles[] = {
        {Notifications::toggleAnnotation, &AppDelegate::toggleAnnotation},
        {Notifications::toggleWhiteboard, &AppDelegate::toggleWhiteboard},
        {Notifications::toggleCursorHalo, &AppDelegate::toggleCursorHalo},
        {Notifications::toggleSpotlight, &AppDelegate::toggleSpotlight},
        {Notifications::toggleZoom, &AppDelegate::toggleZoom},
    };
    for (const auto &[name, toggle] : toggles) {
        m_notificationObservers.push_back(NotificationCenter::defaultCenter().addObserver(
            name, [this, toggle] { MainQueue::async(this, [this, toggle] { (this->*toggle)(); }); }));
    }
}

void AppDelegate::observeLaunchAtLogin() {
    // Brought in step at launch (an entry removed by hand comes back, a moved
    // program is found again), then written or removed on each assignment, a
    // reset to defaults included. A failure is printed; the option stays as
    // the user set it.
    m_launchAtLoginObserver =
        settings().launchAtLogin.subscribe([](bool enabled) { LoginItem::setEnabled(enabled); });
}

void AppDelegate::observeHotkeySettings() {
    HotkeyManager *manager = &hotkeyManager();
    m_hotkeySettingsObserver = settings().hotkeys.subscribeToChanges([manager](const HotkeyMap &table) {
        MainQueue::async(manager, [manager, table] { manager->registerHotkeys(table); });
    });
}

// --- overlay

void AppDelegate::ensureOverlayWindow() {
    if (m_overlayWindow)
        return;
    const auto screen = Screens::mainScreen();
    const QRectF frame = screen ? screen->visibleFrame : QRectF(0, 0, 1024, 768);
    m_overlayWindow = std::make_unique<OverlayWindow>(settings(), frame);
    // Shown while annotating or drawn on, and only then.
    m_overlayWindow->setAnnotationMode(settings().isAnnotationEnabled.get());
    m_notificationObservers.push_back(NotificationCenter::defaultCenter().addObserver(
        Screens::didChangeScreenParametersNotification,
        [this] { MainQueue::async(this, [this] { updateOverlayForScreens(); }); }));
}

void AppDelegate::ensureOverlayOnMainScreen() {
    if (!m_overlayWindow)
        ensureOverlayWindow();
    // While the program's own window holds the focus (the settings window's
    // switches), nothing tells where the slides are: they are where the overlay is.
    else if (!Screens::ownWindowHasFocus())
        updateOverlayForScreens();
}

void AppDelegate::updateOverlayForScreens() {
    if (!m_overlayWindow)
        return;
    if (const auto screen = Screens::mainScreen())
        m_overlayWindow->updateForScreen(*screen);
}

// --- status item

namespace {
// Application-wide filter that turns a double click on the tray icon's own
// window into a call of onDoubleClick.
class TrayDoubleClickFilter : public QObject {
public:
    TrayDoubleClickFilter(QObject *parent, std::function<void()> onDoubleClick)
        : QObject(parent), m_onDoubleClick(std::move(onDoubleClick)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::MouseButtonDblClick || !watched->inherits("QSystemTrayIconSys"))
            return false;
        m_onDoubleClick();
        return true;
    }

private:
    std::function<void()> m_onDoubleClick;
};
} // namespace

void AppDelegate::setupStatusItem() {
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setToolTip(kAccessibilityDescription);
    updateStatusItemState();
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { statusItemActivated(reason); });

    m_statusMenu = std::make_unique<QMenu>();
    const std::pair<QString, void (AppDelegate::*)()> toggles[] = {
        {QStringLiteral("Toggle Annotation"), &AppDelegate::toggleAnnotation},
        {QStringLiteral("Toggle Whiteboard"), &AppDelegate::toggleWhiteboard},
        {QStringLiteral("Toggle Cursor Halo"), &AppDelegate::toggleCursorHalo},
        {QStringLiteral("Toggle Spotlight"), &AppDelegate::toggleSpotlight},
        {QStringLiteral("Toggle Zoom"), &AppDelegate::toggleZoom},
    };
    for (const auto &[title, toggle] : toggles)
        connect(m_statusMenu->addAction(title), &QAction::triggered, this, toggle);
    m_statusMenu->addSeparator();
    QAction *preferences = m_statusMenu->addAction(QStringLiteral("Preferences..."));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(preferences, &QAction::triggered, this, &AppDelegate::openSettings);
    m_statusMenu->addSeparator();
    QAction *quit = m_statusMenu->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quitting ends the loop; aboutToQuit then runs the shut-down steps.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_statusItem->setContextMenu(m_statusMenu.get());
    // Qt's X11 tray icon turns a quick second press into a double click and
    // opens no menu for it (none at all for the right button); users
    // double-click icons, so any double click on it counts as a click.
    qApp->installEventFilter(
        new TrayDoubleClickFilter(this, [this] { statusItemActivated(QSystemTrayIcon::DoubleClick); }));

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Diagnostics::printLine(
            QStringLiteral("AppDelegate: no system tray available; the status icon appears when one starts"));
    // Shown in any case: the icon embeds itself as soon as a tray host appears.
    m_statusItem->show();
}

void AppDelegate::statusItemActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::DoubleClick:
        // Every click opens the menu; the right button opens it by itself.
        m_statusMenu->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

void AppDelegate::updateStatusItemState() {
    if (!m_statusItem)
        return;
    if (!m_services.bundleIcon.isEmpty() && QFile::exists(m_services.bundleIcon)) {
        m_statusItemImage = QStringLiteral("QuorrivelIcon");
        m_statusItem->setIcon(QIcon(QIcon(m_services.bundleIcon).pixmap(QSize(16, 16))));
        return;
    }
    const QString symbol = settings().isAnnotationEnabled.get() ? QStringLiteral("pencil.and.outline.fill")
                                                                : QStringLiteral("pencil.and.outline");
    if (!Symbols::has(symbol))
        return;
    m_statusItemImage = symbol;
    m_statusItem->setIcon(Symbols::icon(symbol, QApplication::palette().color(QPalette::WindowText)));
}

void AppDelegate::menuBarButtonClicked() {
    toggleAnnotation();
}

// --- toggles

void AppDelegate::toggleAnnotation() {
    const bool enabled = !settings().isAnnotationEnabled.get();
    settings().isAnnotationEnabled.set(enabled);
    if (enabled)
        ensureOverlayOnMainScreen();
    else
        ensureOverlayWindow();
    if (m_overlayWindow)
        m_overlayWindow->setAnnotationMode(enabled);
    updateStatusItemState();
}

void AppDelegate::toggleWhiteboard() {
    settings().isWhiteboardMode.modify([](bool &on) { on = !on; });
    if (settings().isWhiteboardMode.get()) {
        settings().isAnnotationEnabled.set(true);
        ensureOverlayOnMainScreen();
    } else {
        ensureOverlayWindow();
    }
    if (m_overlayWindow) {
        m_overlayWindow->setAnnotationMode(settings().isAnnotationEnabled.get());
        m_overlayWindow->clearAnnotations();
    }
}

void AppDelegate::toggleCursorHalo() {
    // The halo's own state leads, as for the spotlight and the lens: after a
    // start the halo is off whatever the stored flag says.
    const bool enabled = !cursorHighlightManager().isEnabled.get();
    settings().isCursorHaloEnabled.set(enabled);
    cursorHighlightManager().isEnabled.set(enabled);
}

void AppDelegate::toggleSpotlight() {
    spotlightManager().toggleSpotlight();
    settings().isSpotlightEnabled.set(spotlightManager().isSpotlightEnabled.get());
}

void AppDelegate::toggleZoom() {
    spotlightManager().toggleZoom();
    settings().isZoomEnabled.set(spotlightManager().isZoomEnabled.get());
}

// --- settings window

void AppDelegate::openSettings() {
    Diagnostics::printLine(QStringLiteral("AppDelegate: openSettings called"));
    if (m_settingsWindow) {
        Diagnostics::printLine(QStringLiteral("AppDelegate: settings window exists, bringing to front"));
        WindowChrome::orderFront(m_settingsWindow, true);
        return;
    }
    Diagnostics::printLine(QStringLiteral("AppDelegate: creating new settings window"));
    auto *window = new QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint);
    auto *view = new SettingsView(settings(), cursorHighlightManager(), spotlightManager(), window);
    view->setFixedSize(600, 500);
    window->setCentralWidget(view);
    window->setWindowTitle(kSettingsWindowTitle);

    auto *toolBar = window->addToolBar(QStringLiteral("Settings"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    // The window's context menu would offer to hide the bar, and Reset with it.
    toolBar->toggleViewAction()->setVisible(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addAction(view->resetAction());
    if (m_commandMenus)
        m_commandMenus(*window->menuBar());

    window->adjustSize();
    window->setFixedSize(window->sizeHint()); // not resizable
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect geometry = window->frameGeometry();
        geometry.moveCenter(screen->availableGeometry().center());
        window->move(geometry.topLeft());
    }
    window->installEventFilter(this);
    m_settingsWindow = window;
    Diagnostics::printLine(QStringLiteral("AppDelegate: showing settings window"));
    WindowChrome::orderFront(window, true);
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Close && watched == m_settingsWindow) {
        Diagnostics::printLine(QStringLiteral("AppDelegate: settings window closed"));
        // The next openSettings() builds a fresh window and view.
        m_settingsWindow->deleteLater();
        m_settingsWindow = nullptr;
    }
    return QObject::eventFilter(watched, event);
}
