#include "spotlight/SpotlightManager.h"

#include "model/AppSettings.h"
#include "platform/Diagnostics.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/WindowChrome.h"
#include "spotlight/LensGeometry.h"
#include "spotlight/SpotlightWindow.h"
#include "spotlight/ZoomStreamOutput.h"
#include "spotlight/ZoomWindow.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
void printLine(const QString &line) {
    Diagnostics::printLine(line);
}
} // namespace

// Hears of the lens stream stopping with an error. The stream alone holds it.
class ManagerStreamDelegate final : public capture::StreamDelegate {
public:
    ManagerStreamDelegate(SpotlightManager *manager, std::int64_t generation)
        : m_manager(manager), m_generation(generation) {}

    void didStopWithError(capture::Stream &, const capture::CaptureError &error) override {
        printLine(QStringLiteral("SCStream stopped with error: ") + error.description);
        MainQueue::async(nullptr, [manager = m_manager, generation = m_generation] {
            if (manager)
                manager->streamDidStop(generation);
        });
    }

private:
    QPointer<SpotlightManager> m_manager;
    const std::int64_t m_generation;
};

SpotlightManager &SpotlightManager::shared() {
    static SpotlightManager *manager = new SpotlightManager(AppSettings::shared()); // process-long
    return *manager;
}

SpotlightManager::SpotlightManager(AppSettings &settings) : m_settings(settings) {
    setupSettingsObserver(settings);
    Screens::postScreenChanges();
    // Deferred: one change of the screens posts several notifications, and the
    // screens are read once they have all been posted.
    m_screenObserver = NotificationCenter::defaultCenter().addObserver(
        Screens::didChangeScreenParametersNotification, [this] { screenParametersChanged(); },
        NotificationCenter::Delivery::Deferred);
}

SpotlightManager::~SpotlightManager() {
    if (m_eventMonitor)
        EventMonitor::removeMonitor(m_eventMonitor);
    if (m_screenCaptureStream)
        m_screenCaptureStream->stopCapture([](std::optional<capture::CaptureError>) {});
}

void SpotlightManager::setupSettingsObserver(AppSettings &settings) {
    // The subscriptions die with the manager, so the callbacks never outlive it.
    m_settingsObservers.push_back(
        settings.spotlightIntensity.subscribe([this](double v) { spotlightIntensity.set(v); }));
    m_settingsObservers.push_back(
        settings.spotlightRadius.subscribe([this](double v) { spotlightRadius.set(v); }));
    m_settingsObservers.push_back(settings.magnificationFactor.subscribe(
        [this](MagnificationFactor v) { magnificationFactor.set(v); }));
}

void SpotlightManager::toggleSpotlight() {
    isSpotlightEnabled.set(!isSpotlightEnabled.get());
}

void SpotlightManager::toggleZoom() {
    isZoomEnabled.set(!isZoomEnabled.get());
}

void SpotlightManager::updateSettings(std::optional<double> intensity, std::optional<double> radius,
                                      std::optional<MagnificationFactor> magnification,
                                      std::optional<double> zoomWindowSize, std::optional<double> zoomWindowOffsetX,
                                      std::optional<double> zoomWindowOffsetY,
                                      std::optional<bool> showZoomCrosshair) {
    if (intensity)
        spotlightIntensity.set(*intensity);
    if (radius)
        spotlightRadius.set(*radius);
    if (magnification)
        magnificationFactor.set(*magnification);
    if (zoomWindowSize)
        m_settings.zoomWindowSize.set(*zoomWindowSize);
    if (zoomWindowOffsetX)
        m_settings.zoomWindowOffsetX.set(*zoomWindowOffsetX);
    if (zoomWindowOffsetY)
        m_settings.zoomWindowOffsetY.set(*zoomWindowOffsetY);
    if (showZoomCrosshair)
        m_settings.showZoomCrosshair.set(*showZoomCrosshair);
}

void SpotlightManager::isSpotlightEnabledDidSet() {
    if (isSpotlightEnabled.get())
        startSpotlight();
    else
        stopSpotlight();
}

void SpotlightManager::isZoomEnabledDidSet() {
    ++m_zoomGeneration;
    if (isZoomEnabled.get())
        startZoom(m_zoomGeneration);
    else
        stopZoom();
}

// ---- Spotlight

void SpotlightManager::startSpotlight() {
    if (!m_spotlightWindow)
        m_spotlightWindow = std::make_unique<SpotlightWindow>(spotlightFrame());
    updateSpotlightAppearance();
    WindowChrome::orderFront(m_spotlightWindow.get());
    startCursorTracking();
}

void SpotlightManager::stopSpotlight() {
    if (m_spotlightWindow)
        m_spotlightWindow->hide();
    stopCursorTrackingIfNeeded();
}

QRectF SpotlightManager::spotlightFrame() {
    QRectF frame(0, 0, 0, 0);
    for (const ScreenInfo &screen : Screens::screens())
        frame = frame.united(screen.frame);
    return frame;
}

void SpotlightManager::screenParametersChanged() {
    if (m_spotlightWindow) {
        // A screen added or grown is dimmed too.
        if (const QRectF frame = spotlightFrame(); frame != WindowChrome::frame(m_spotlightWindow.get())) {
            WindowChrome::setFrame(m_spotlightWindow.get(), frame);
            updateSpotlightAppearance();
        }
    }
    if (!isZoomEnabled.get())
        return;
    updateZoomPosition(m_currentCursorLocation);
    const auto screen = currentScreen();
    if (!screen || !m_captureScreen)
        return;
    const ScreenInfo &was = *m_captureScreen;
    if (screen->frame == was.frame && screen->backingScaleFactor == was.backingScaleFactor && screen->name == was.name)
        return;
    // The capture reads the screen as it was: start it again for the screen as it is.
    stopScreenCapture();
    m_consecutiveStreamFailures = 0;
    setupScreenCapture(*screen, m_zoomGeneration);
}

void SpotlightManager::updateSpotlightAppearance() {
    if (!m_spotlightWindow)
        return;
    const QRectF frame = WindowChrome::frame(m_spotlightWindow.get());
    m_spotlightWindow->setRootView(SpotlightView{LensGeometry::viewPoint(m_currentCursorLocation, frame),
                                                 spotlightRadius.get(), spotlightIntensity.get()});
}

// ---- Lens

void SpotlightManager::startZoom(std::int64_t generation) {
    if (!m_zoomWindow) {
        // The side is read once: the lens keeps it for the life of the process.
        const double side = m_settings.zoomWindowSize.get();
        m_zoomWindow = std::make_unique<ZoomWindow>(QRectF(0, 0, side, side), m_settings);
    }
    WindowChrome::orderFront(m_zoomWindow.get());
    m_consecutiveStreamFailures = 0;
    const auto current = currentScreen();
    if (!current)
        return;
    const ScreenInfo screen = *current;
    QPointer<SpotlightManager> self(this);
    checkScreenRecordingPermission([self, generation, screen](bool granted) {
        if (!self || !self->isCaptureLive(generation))
            return;
        if (granted) {
            self->setupScreenCapture(screen, generation);
        } else {
            printLine(QStringLiteral("Screen recording permission not granted"));
            self->requestScreenRecordingPermission();
        }
    });
    startCursorTracking();
}

void SpotlightManager::stopZoom() {
    if (m_zoomWindow)
        m_zoomWindow->hide();
    stopScreenCapture();
    m_captureScreen.reset();
    stopCursorTrackingIfNeeded();
}

// ---- Cursor tracking and lens placement

void SpotlightManager::startCursorTracking() {
    if (m_eventMonitor)
        return;
    QPointer<SpotlightManager> self(this);
    // The monitor reads the pointer once per batch of raw events, so the
    // event's location is the current position.
    m_eventMonitor = EventMonitor::addGlobalMonitorForEvents(
        EventMonitor::maskOf(EventMonitor::EventType::mouseMoved), [self](const EventMonitor::MouseEvent &event) {
            if (self)
                self->updateCursorLocation(event.location);
        });
    updateCursorLocation(EventMonitor::mouseLocation());
}

void SpotlightManager::stopCursorTrackingIfNeeded() {
    if (isSpotlightEnabled.get() || isZoomEnabled.get())
        return;
    if (m_eventMonitor) {
        EventMonitor::removeMonitor(m_eventMonitor);
        m_eventMonitor.reset();
    }
}

void SpotlightManager::updateCursorLocation(const QPointF &location) {
    m_currentCursorLocation = location;
    MainQueue::async(this, [this, location] {
        if (isSpotlightEnabled.get())
            updateSpotlightAppearance();
        if (isZoomEnabled.get())
            updateZoomPosition(location);
    });
}

void SpotlightManager::updateZoomPosition(const QPointF &location) {
    if (!m_zoomWindow)
        return;
    const double side = WindowChrome::frame(m_zoomWindow.get()).width();
    std::optional<QRectF> visibleFrame;
    if (const auto screen = currentScreen())
        visibleFrame = screen->visibleFrame;
    const QPointF origin = LensGeometry::lensOrigin(location, side, m_settings.zoomWindowOffsetX.get(),
                                                    m_settings.zoomWindowOffsetY.get(), visibleFrame);
    WindowChrome::setFrame(m_zoomWindow.get(), QRectF(origin, QSizeF(side, side)));
}

// ---- Permission

bool SpotlightManager::isCaptureLive(std::int64_t generation) const {
    return isZoomEnabled.get() && m_zoomGeneration == generation;
}

void SpotlightManager::checkScreenRecordingPermission(std::function<void(bool)> completion) {
    MainQueue::async(this, [completion = std::move(completion)] {
        capture::backend().getShareableContent([completion](const capture::ContentResult &result) {
            if (result.error) {
                printLine(QStringLiteral("Screen recording permission check failed: ") + result.error->description);
                completion(false);
            } else {
                completion(true);
            }
        });
    });
}

void SpotlightManager::requestScreenRecordingPermission() {
    // X11 has no permission to grant: a refusal comes from the display server itself.
    printLine(QStringLiteral("The display server refused screen capture; there is no permission setting to open"));
}

// ---- Capture set-up

namespace {
QString number(double value) {
    return diagnosticNumber(value);
}
} // namespace

void SpotlightManager::setupScreenCapture(const ScreenInfo &screen, std::int64_t generation) {
    m_captureScreen = screen;
    QPointer<SpotlightManager> self(this);
    MainQueue::async(this, [self, screen, generation] {
        printLine(QStringLiteral("Setting up screen capture for screen: ") + screen.name);
        capture::backend().getShareableContent([self, screen, generation](const capture::ContentResult &result) {
            if (self)
                self->continueSetup(screen, generation, result);
        });
    });
}

void SpotlightManager::continueSetup(const ScreenInfo &screen, std::int64_t generation,
                                     const capture::ContentResult &result) {
    if (result.error) {
        printLine(QStringLiteral("Failed to start screen capture: ") + result.error->description);
        if (isCaptureLive(generation))
            handleScreenCaptureError(*result.error);
        return;
    }
    if (!isCaptureLive(generation))
        return;
    const auto &displays = result.content->displays;
    printLine(QStringLiteral("Available displays: %1").arg(displays.size()));
    for (const capture::Display &display : displays)
        printLine(QStringLiteral("Display: %1, width: %2, height: %3")
                      .arg(display.displayID)
                      .arg(display.width)
                      .arg(display.height));
    const auto displayID = getDisplayID(screen);
    if (!displayID) {
        printLine(QStringLiteral("Could not find display ID for screen: ") + screen.name);
        return;
    }
    printLine(QStringLiteral("Using display ID: %1").arg(*displayID));
    const auto found = std::find_if(displays.begin(), displays.end(),
                                    [&](const capture::Display &d) { return d.displayID == *displayID; });
    if (found != displays.end()) {
        setupStream(*found, screen, generation);
        return;
    }
    printLine(QStringLiteral("Could not find display in shareable content for ID: %1").arg(*displayID));
    if (!displays.empty()) {
        printLine(QStringLiteral("Falling back to first display: %1").arg(displays.front().displayID));
        setupStream(displays.front(), screen, generation);
    }
}

std::optional<std::uint32_t> SpotlightManager::getDisplayID(const ScreenInfo &screen) {
    capture::Backend &backend = capture::backend();
    if (auto byName = backend.displayIDForScreenName(screen.name))
        return byName;
    std::vector<std::uint32_t> ids;
    if (const int error = backend.activeDisplayList(ids, 32); error != 0) {
        printLine(QStringLiteral("Failed to get active display list: %1").arg(error));
        return std::nullopt;
    }
    // Display bounds are in device pixels with the origin top-left: compare like with like.
    const QRectF qtFrame = Screens::toQt(screen.frame);
    const double scale = screen.backingScaleFactor;
    const QRectF pixels(qtFrame.x() * scale, qtFrame.y() * scale, qtFrame.width() * scale,
                        qtFrame.height() * scale);
    for (std::uint32_t id : ids)
        if (QRectF(backend.displayBounds(id)) == pixels)
            return id;
    return std::nullopt;
}

void SpotlightManager::setupStream(const capture::Display &display, const ScreenInfo &screen,
                                   std::int64_t generation) {
    if (!isCaptureLive(generation))
        return;
    capture::StreamConfiguration configuration;
    configuration.width = int(screen.frame.width() * screen.backingScaleFactor);
    configuration.height = int(screen.frame.height() * screen.backingScaleFactor);
    printLine(QStringLiteral("Stream configuration: %1x%2, scale: %3")
                  .arg(configuration.width)
                  .arg(configuration.height)
                  .arg(number(screen.backingScaleFactor)));
    auto stream = capture::backend().makeStream(capture::ContentFilter{display}, configuration,
                                                std::make_shared<ManagerStreamDelegate>(this, generation));
    QPointer<SpotlightManager> weakSelf(this);
    stream->setRegionOfInterest([weakSelf](const QSize &frameSize) -> std::optional<QRect> {
        return weakSelf ? ZoomStreamOutput::regionOfInterest(*weakSelf, frameSize) : std::nullopt;
    });
    m_zoomStreamOutput = std::make_shared<ZoomStreamOutput>(this);
    if (auto error = stream->addStreamOutput(m_zoomStreamOutput)) {
        failStreamSetup(*error, generation);
        return;
    }
    QPointer<SpotlightManager> self(this);
    stream->startCapture([self, stream, generation](std::optional<capture::CaptureError> error) {
        if (!self)
            return;
        if (error) {
            self->failStreamSetup(*error, generation);
            return;
        }
        if (self->isCaptureLive(generation)) {
            // At most one stream runs: the one replaced is stopped.
            if (auto previous = std::exchange(self->m_screenCaptureStream, stream); previous && previous != stream)
                self->stopStreamInBackground(previous);
            printLine(QStringLiteral("Screen capture started successfully"));
            return;
        }
        // Stale: the lens was switched off or on again while the stream started.
        stream->stopCapture([self, generation](std::optional<capture::CaptureError> stopError) {
            if (stopError && self)
                self->failStreamSetup(*stopError, generation);
        });
    });
}

void SpotlightManager::failStreamSetup(const capture::CaptureError &error, std::int64_t generation) {
    printLine(QStringLiteral("Failed to add stream output or start capture: ") + error.description);
    if (m_zoomGeneration == generation)
        m_zoomStreamOutput.reset();
    if (isCaptureLive(generation))
        handleScreenCaptureError(error);
}

void SpotlightManager::handleScreenCaptureError(const capture::CaptureError &error) {
    if (error.domain == QLatin1String("SCStreamErrorDomain") || error.domain.contains(QLatin1String("ScreenCapture"))) {
        printLine(QStringLiteral("Screen capture error (likely permission): ") + error.objectDescription());
        requestScreenRecordingPermission();
    }
}

void SpotlightManager::stopScreenCapture() {
    auto stream = std::move(m_screenCaptureStream);
    m_screenCaptureStream.reset();
    m_zoomStreamOutput.reset();
    m_pendingRestartDelay.reset();
    if (stream)
        stopStreamInBackground(std::move(stream));
}

void SpotlightManager::stopStreamInBackground(std::shared_ptr<capture::Stream> stream) {
    // The completion holds the stream until its stop has finished.
    stream->stopCapture([stream](std::optional<capture::CaptureError> error) {
        if (error)
            printLine(QStringLiteral("Error stopping screen capture: ") + error->description);
        else
            printLine(QStringLiteral("Screen capture stopped"));
    });
}

double SpotlightManager::restartDelay(int consecutiveFailures) {
    const int doublings = std::clamp(consecutiveFailures - 1, 0, 16);
    return std::min(5.0, 0.1 * std::pow(2.0, doublings));
}

void SpotlightManager::streamDidStop(std::int64_t generation) {
    if (!isCaptureLive(generation))
        return;
    // A stream that was replaced meanwhile (the screens changed) stopped; the current one runs on.
    if (m_screenCaptureStream && m_screenCaptureStream->isRunning())
        return;
    m_screenCaptureStream.reset();
    m_zoomStreamOutput.reset();
    // A display that keeps failing is tried again less and less often, not in a busy loop.
    const double delay = restartDelay(++m_consecutiveStreamFailures);
    m_pendingRestartDelay = delay;
    QPointer<SpotlightManager> self(this);
    MainQueue::asyncAfter(this, delay, [self, generation] {
        if (!self || !self->isCaptureLive(generation) || !self->m_pendingRestartDelay)
            return;
        self->m_pendingRestartDelay.reset();
        printLine(QStringLiteral("Attempting to restart screen capture..."));
        if (const auto screen = self->currentScreen())
            self->setupScreenCapture(*screen, generation);
    });
}
