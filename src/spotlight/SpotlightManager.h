#pragma once

#include "model/DrawingTypes.h"
#include "platform/Cancellable.h"
#include "platform/Diagnostics.h"
#include "platform/EventMonitor.h"
#include "platform/ObservableProperty.h"
#include "platform/Screens.h"
#include "platform/capture/ScreenCapture.h"

#include <QObject>
#include <QPointF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class SpotlightWindow;
class ZoomWindow;
class ZoomStreamOutput;

// The spotlight and the zoom lens: their on/off flags and the spotlight's
// look. The look follows the settings store; the flags do not, the shell and
// the Spotlight & Zoom tab copy them between the manager and the store.
//
// One global pointer monitor serves both aids while either is on. The lens is
// fed by a capture stream of the display under the main screen; every
// assignment of isZoomEnabled starts a new capture generation, and each step of
// a capture set-up goes on after a wait only while its generation is current.
// The lens reads its screen live: when the screens change, it is placed anew
// and its capture starts again at the screen's new size; the spotlight is
// framed anew over every screen.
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
    void updateSettings(std::optional<double> intensity = std::nullopt, std::optional<double> radius = std::nullopt,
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
    // The lens's screen as it is now: the main screen.
    std::optional<ScreenInfo> currentScreen() const { return Screens::mainScreen(); }
    bool isTrackingCursor() const { return m_eventMonitor != nullptr; }
    capture::Stream *screenCaptureStream() const { return m_screenCaptureStream.get(); }
    ZoomStreamOutput *zoomStreamOutput() const { return m_zoomStreamOutput.get(); }

    // Seconds before the restart after `consecutiveFailures` streams in a row
    // stopped with an error: 0.1 s doubling up to 5 s.
    static double restartDelay(int consecutiveFailures);
    // The delay of the restart now waiting, if one is.
    std::optional<double> pendingRestartDelay() const { return m_pendingRestartDelay; }

    // Called by the stream output for every frame: the capture works again.
    void captureDeliveredFrame() { m_consecutiveStreamFailures = 0; }
    // Where the frame processing reports a fault that repeats with every frame.
    Diagnostics::RepeatedLine &frameProblems() { return m_frameProblems; }

signals:
    void objectWillChange();

private:
    friend class ManagerStreamDelegate;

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

    // Capture permission, set-up, errors, restart and stop.
    bool isCaptureLive(std::int64_t generation) const;
    void checkScreenRecordingPermission(std::function<void(bool)> completion);
    void requestScreenRecordingPermission();
    void setupScreenCapture(const ScreenInfo &screen, std::int64_t generation);
    void continueSetup(const ScreenInfo &screen, std::int64_t generation, const capture::ContentResult &result);
    std::optional<std::uint32_t> getDisplayID(const ScreenInfo &screen);
    void setupStream(const capture::Display &display, const ScreenInfo &screen, std::int64_t generation);
    void failStreamSetup(const capture::CaptureError &error, std::int64_t generation);
    void handleScreenCaptureError(const capture::CaptureError &error);
    void stopScreenCapture();
    void stopStreamInBackground(std::shared_ptr<capture::Stream> stream);
    void streamDidStop(std::int64_t generation);

    AppSettings &m_settings;
    EventMonitor::MonitorHandle m_eventMonitor;
    std::unique_ptr<SpotlightWindow> m_spotlightWindow;
    std::unique_ptr<ZoomWindow> m_zoomWindow;
    QPointF m_currentCursorLocation;
    std::vector<Cancellable> m_settingsObservers;
    std::shared_ptr<capture::Stream> m_screenCaptureStream;
    std::int64_t m_zoomGeneration = 0;
    // The screen the capture was last set up for, to tell when it has changed.
    std::optional<ScreenInfo> m_captureScreen;
    Cancellable m_screenObserver;
    Diagnostics::RepeatedLine m_frameProblems;
    std::shared_ptr<ZoomStreamOutput> m_zoomStreamOutput;
    int m_consecutiveStreamFailures = 0;
    std::optional<double> m_pendingRestartDelay;
};
