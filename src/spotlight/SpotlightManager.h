#pragma once

#include "model/DrawingTypes.h"
#include "platform/Cancellable.h"
#include "platform/EventMonitor.h"
#include "platform/ObservableProperty.h"
#include "platform/Screens.h"
#include "spotlight/LensCapture.h"

#include <QObject>
#include <QPointF>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class SpotlightWindow;
class ZoomWindow;

// The spotlight and the zoom lens: their on/off flags and the spotlight's
// look. The look follows the settings store; the flags do not, the shell and
// the Spotlight & Zoom tab copy them between the manager and the store.
//
// One global pointer monitor serves both aids while either is on. The lens
// starts on the main screen and then magnifies the screen under the pointer,
// fed by its capture session (LensCapture); every assignment of isZoomEnabled
// starts a new capture generation. The lens reads its screen live: when the
// screens change, it is placed anew and its capture starts again at the
// screen's new size; the spotlight is framed anew over every screen.
class SpotlightManager : public QObject {
    Q_OBJECT

public:
    // The program's manager, created on first use and kept for the process.
    static SpotlightManager &shared();

    // Follows the look options of `settings`. The program uses shared().
    explicit SpotlightManager(AppSettings &settings);
    ~SpotlightManager() override;

    // Every assignment reacts, also of the current value: true starts the aid, false stops it.
    ObservableProperty<bool> isSpotlightEnabled{false, [this] { emit objectWillChange(); },
                                                [this] { isSpotlightEnabledDidSet(); }};
    ObservableProperty<bool> isZoomEnabled{false, [this] { emit objectWillChange(); },
                                           [this] { isZoomEnabledDidSet(); }};
    ObservableProperty<double> spotlightIntensity{0.7, [this] { emit objectWillChange(); },
                                                  [this] { updateSpotlightAppearance(); }};
    ObservableProperty<double> spotlightRadius{150.0, [this] { emit objectWillChange(); },
                                               [this] { updateSpotlightAppearance(); }};
    // Read by every captured frame; assigning it needs no reaction.
    ObservableProperty<MagnificationFactor> magnificationFactor{MagnificationFactor::x2,
                                                                [this] { emit objectWillChange(); }};

    void toggleSpotlight();
    void toggleZoom();

    // Assigns each value that is present, in argument order: the first three to
    // the manager's properties, the lens options to the settings store.
    void updateSettings(std::optional<double> intensity = std::nullopt,
                        std::optional<double> radius = std::nullopt,
                        std::optional<MagnificationFactor> magnification = std::nullopt,
                        std::optional<double> zoomWindowSize = std::nullopt,
                        std::optional<double> zoomWindowOffsetX = std::nullopt,
                        std::optional<double> zoomWindowOffsetY = std::nullopt,
                        std::optional<bool> showZoomCrosshair = std::nullopt);

    // Raised by one on every assignment of isZoomEnabled, so that a late answer
    // of an earlier lens start can tell that it is stale.
    std::int64_t zoomGeneration() const { return m_zoomGeneration; }

    // What the aids show and follow; the frame processing reads these.
    SpotlightWindow *spotlightWindow() const { return m_spotlightWindow.get(); }
    ZoomWindow *zoomWindow() const { return m_zoomWindow.get(); }
    QPointF currentCursorLocation() const { return m_currentCursorLocation; }
    // The lens's screen as it is now: the one it captures and is held on.
    std::optional<ScreenInfo> currentScreen() const { return m_lensCapture.screen(); }
    bool isTrackingCursor() const { return m_eventMonitor != nullptr; }
    LensCapture &lensCapture() { return m_lensCapture; }
    const LensCapture &lensCapture() const { return m_lensCapture; }

signals:
    void objectWillChange();

private:
    void setupSettingsObserver(AppSettings &settings);
    void isSpotlightEnabledDidSet();
    void isZoomEnabledDidSet();

    void startSpotlight();
    void stopSpotlight();
    // The smallest rectangle over every screen and the origin.
    static QRectF spotlightFrame();
    void screenParametersChanged();
    void updateSpotlightAppearance();
    void startZoom(std::int64_t generation);
    void stopZoom();

    // Cursor tracking and lens placement.
    void startCursorTracking();
    void stopCursorTrackingIfNeeded();
    void updateCursorLocation(const QPointF &location);
    void updateZoomPosition(const QPointF &location);

    AppSettings &m_settings;
    EventMonitor::MonitorHandle m_eventMonitor;
    std::unique_ptr<SpotlightWindow> m_spotlightWindow;
    std::unique_ptr<ZoomWindow> m_zoomWindow;
    QPointF m_currentCursorLocation;
    std::vector<Cancellable> m_settingsObservers;
    std::int64_t m_zoomGeneration = 0;
    Cancellable m_screenObserver;
    LensCapture m_lensCapture{*this};
};
