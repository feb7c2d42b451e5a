#pragma once

#include "platform/Cancellable.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <vector>

class AppSettings;
class CursorHighlightManager;
class HotkeyManager;
class OverlayWindow;
class QMenu;
class QMenuBar;
class SpotlightManager;

// The program's spine: start-up and shut-down, the tray icon and its menu,
// the five feature toggles, the lazily made overlay window and the settings
// window.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // The objects the delegate drives; an empty field means the shared one,
    // reached only when first needed so start-up keeps its order.
    struct Services {
        AppSettings *settings = nullptr;
        HotkeyManager *hotkeys = nullptr;
        CursorHighlightManager *cursorHighlight = nullptr;
        SpotlightManager *spotlight = nullptr;
        // The application's own icon; the tray shows it when it exists, otherwise
        // a pencil symbol that is filled while annotation is on.
        QString bundleIcon = QStringLiteral(":/QuorrivelIcon.svg");
    };

    AppDelegate();
    explicit AppDelegate(Services services);
    ~AppDelegate() override;

    OverlayWindow *overlayWindow() const { return m_overlayWindow.get(); }
    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    QMenu *statusMenu() const { return m_statusMenu.get(); }
    QMainWindow *settingsWindow() const { return m_settingsWindow; }
    // The image the tray icon shows now: "QuorrivelIcon" or a symbol name.
    const QString &statusItemImage() const { return m_statusItemImage; }

    // Adds the application's command menus to a window's menu bar.
    void setCommandMenus(std::function<void(QMenuBar &)> build) { m_commandMenus = std::move(build); }

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    void setupStatusItem();
    void ensureOverlayWindow();
    // Annotation comes on where the slides are now: the overlay, drawing and
    // all, moves to the main screen as at a screen change, or is made there.
    // While one of the program's own windows holds the focus, an overlay that
    // exists stays where it is.
    void ensureOverlayOnMainScreen();
    void observeHotkeySettings();
    void observeAnnotationSettings();
    // Keeps the autostart entry in step with launchAtLogin, from launch on.
    void observeLaunchAtLogin();
    void updateOverlayForScreens();
    void setupHotkeys();
    void menuBarButtonClicked();
    void toggleAnnotation();
    void toggleWhiteboard();
    void toggleCursorHalo();
    void toggleSpotlight();
    void toggleZoom();
    void openSettings();
    void updateStatusItemState();

    // The start-up pass that parks every window the program did not make on
    // purpose off-screen at (-10000, -10000), 1 by 1.
    void moveStrayWindowsOffScreen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppSettings &settings() const;
    HotkeyManager &hotkeyManager() const;
    CursorHighlightManager &cursorHighlightManager() const;
    SpotlightManager &spotlightManager() const;

    void statusItemActivated(QSystemTrayIcon::ActivationReason reason);
    void showStatusItemWhenTrayAppears();

    Services m_services;
    std::unique_ptr<OverlayWindow> m_overlayWindow;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<QMenu> m_statusMenu;
    QPointer<QMainWindow> m_settingsWindow;
    Cancellable m_annotationSettingsObserver;
    Cancellable m_hotkeySettingsObserver;
    Cancellable m_launchAtLoginObserver;
    std::vector<Cancellable> m_notificationObservers; // kept for the delegate's life
    QString m_statusItemImage;
    std::function<void(QMenuBar &)> m_commandMenus;
};
