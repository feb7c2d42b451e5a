#pragma once

#include "model/DrawingTypes.h"
#include "platform/Cancellable.h"
#include "platform/Color.h"
#include "platform/EventMonitor.h"
#include "platform/ObservableProperty.h"

#include <QObject>
#include <QPointF>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class ClickAnimationWindow;
class HaloWindow;

// The cursor halo: its on/off state and its look. The look follows the
// settings store for the manager's whole life; the on/off state does not come
// from the store, the shell and the Cursor Halo tab assign it.
//
// While the halo is on, one global pointer monitor keeps the halo window
// centred on the pointer and marks every left or right press anywhere on the
// screen with a click window. The global monitor also hears presses on the
// program's own windows, so no local monitor is needed (it would mark those
// clicks twice).
class CursorHighlightManager : public QObject {
    Q_OBJECT

public:
    // The program's manager, created on first use and kept for the process.
    static CursorHighlightManager &shared();

    // Follows the look options of `settings`. The program uses shared().
    explicit CursorHighlightManager(AppSettings &settings);
    ~CursorHighlightManager() override;

    // true starts tracking the mouse; false stops it and hides the halo and the
    // click animations. Every assignment reacts, also of the current value.
    ObservableProperty<bool> isEnabled{false, [this] { emit objectWillChange(); },
                                       [this] { isEnabledDidSet(); }};
    ObservableProperty<HaloShape> haloShape{HaloShape::ring, [this] { emit objectWillChange(); },
                                            [this] { updateHaloAppearance(); }};
    ObservableProperty<Color> haloColor{Color::named(NamedColor::cyan), [this] { emit objectWillChange(); },
                                        [this] { updateHaloAppearance(); }};
    ObservableProperty<double> haloSize{40.0, [this] { emit objectWillChange(); },
                                        [this] { updateHaloAppearance(); }};
    ObservableProperty<ClickAnimationType> clickAnimationType{ClickAnimationType::pulse,
                                                              [this] { emit objectWillChange(); }};

    // Assigns each value that is given, in this order; an absent one is left alone.
    void updateSettings(std::optional<HaloShape> shape, std::optional<Color> color, std::optional<double> size,
                        std::optional<ClickAnimationType> clickAnimation);

    // Creates the halo window if needed, gives it the current look and
    // installs the pointer monitor.
    void startTracking();
    // Removes the mouse monitors; the state and the windows stay as they are.
    void stopTracking();
    bool isTracking() const { return m_eventMonitor != nullptr; }

    // The global monitor's handler: moves the halo on a later turn of the main
    // loop and marks left and right presses.
    void handleEvent(const EventMonitor::MouseEvent &event);
    // Shows a click animation at `location` (global coordinates) if the halo
    // is on and clicks are animated.
    void handleClick(const QPointF &location, bool isRightClick);
    // Centres the halo window on `location` and brings it to the front.
    void updateHaloPosition(const QPointF &location);

    // Null until the halo is switched on for the first time.
    HaloWindow *haloWindow() const { return m_haloWindow.get(); }
    // Click windows shown and not yet closed, oldest first.
    std::vector<ClickAnimationWindow *> clickAnimationWindows() const;

    // How long a click window lives, in seconds.
    static constexpr double kClickWindowLifetime = 0.5;

signals:
    void objectWillChange();

private:
    void setupSettingsObserver(AppSettings &settings);
    void isEnabledDidSet();
    void updateHaloAppearance();
    void rebuildHaloContent();
    void hideHalo();
    void showClickAnimation(const QPointF &location, bool isRightClick);
    void removeClickAnimationWindow(const std::shared_ptr<ClickAnimationWindow> &window);
    void hideClickAnimations();

    EventMonitor::MonitorHandle m_eventMonitor;
    // Where the queued halo update will put the halo; empty when none is queued.
    std::optional<QPointF> m_pendingHaloLocation;
    std::unique_ptr<HaloWindow> m_haloWindow;
    std::vector<std::shared_ptr<ClickAnimationWindow>> m_clickAnimationWindows;
    std::vector<Cancellable> m_settingsObservers;
};
