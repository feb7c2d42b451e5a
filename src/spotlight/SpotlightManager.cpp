/*
 * Drives the spotlight and the zoom lens from their on/off properties: each assignment starts or
 * stops its aid, and every zoom assignment first raises the generation that LensCapture carries.
 * One global mouse-moved monitor feeds updateCursorLocation. That method stores the position, lets
 * the capture follow the pointer to another screen straight away, and defers the spotlight redraw
 * and the lens placement to the main queue. A screen change reframes the spotlight over the
 * screens' union, then restarts and re-places the lens.
 */
#include "spotlight/SpotlightManager.h"

#include "model/AppSettings.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/WindowChrome.h"
#include "spotlight/LensGeometry.h"
#include "spotlight/SpotlightWindow.h"
#include "spotlight/ZoomWindow.h"

#include <QPointer>

SpotlightManager &SpotlightManager::shared() {
    // The pointer is never deleted here, so the returned reference stays valid for the whole
    // process.
    static SpotlightManager *manager = new SpotlightManager(AppSettings::shared()); // process-long
    return *manager;
}

SpotlightManager::SpotlightManager(AppSettings &settings) : m_settings(settings) {
    setupSettingsObserver(settings);
    // When the capture moves to another screen, the lens is placed anew against that screen's
    // visible frame, using the stored cursor position.
    connect(&m_lensCapture, &LensCapture::screenSwitched, this,
            [this] { updateZoomPosition(m_currentCursorLocation); });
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
                                      std::optional<double> zoomWindowSize,
                                      std::optional<double> zoomWindowOffsetX,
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
    // Raised before either branch, so a stop also leaves behind the generation of the last start:
    // a start with 3 and then a stop make it 4, and a late answer tagged 3 no longer matches.
    ++m_zoomGeneration;
    if (isZoomEnabled.get())
        startZoom(m_zoomGeneration);
    else
        stopZoom();
}

// ---- Spotlight

void SpotlightManager::startSpotlight() {
    // Created once and only hidden on stop, so later starts reuse it.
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
    // With no screens, the result stays the empty rectangle at the origin.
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
    // The capture is restarted before placement because it may replace a vanished screen with the
    // one under the pointer, and updateZoomPosition clamps against that screen.
    m_lensCapture.screensChanged(m_currentCursorLocation);
    updateZoomPosition(m_currentCursorLocation);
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
        // Created at the origin; updateZoomPosition later moves it beside the cursor.
        m_zoomWindow = std::make_unique<ZoomWindow>(QRectF(0, 0, side, side), m_settings);
    }
    WindowChrome::orderFront(m_zoomWindow.get());
    // The lens starts where the slides are; the pointer takes it on from there.
    const auto main = Screens::mainScreen();
    // With no main screen, the window is still ordered front, but no capture or tracking starts
    // for the lens.
    if (!main)
        return;
    m_lensCapture.start(*main, generation);
    startCursorTracking();
}

void SpotlightManager::stopZoom() {
    if (m_zoomWindow)
        m_zoomWindow->hide();
    m_lensCapture.stop();
    stopCursorTrackingIfNeeded();
}

// ---- Cursor tracking and lens placement

void SpotlightManager::startCursorTracking() {
    // The second aid to start finds the monitor already set and returns without an immediate
    // position update.
    if (m_eventMonitor)
        return;
    QPointer<SpotlightManager> self(this);
    // The monitor reads the pointer once per batch of raw events, so the
    // event's location is the current position.
    m_eventMonitor =
        EventMonitor::addGlobalMonitorForEvents(EventMonitor::maskOf(EventMonitor::EventType::mouseMoved),
                                                [self](const EventMonitor::MouseEvent &event) {
                                                    if (self)
                                                        self->updateCursorLocation(event.location);
                                                });
    // Seeds the stored position at once, so the aids do not wait for the first movement.
    updateCursorLocation(EventMonitor::mouseLocation());
}

void SpotlightManager::stopCursorTrackingIfNeeded() {
    if (isSpotlightEnabled.get() || isZoomEnabled.get())
        return;
    if (m_eventMonitor) {
        EventMonitor::removeMonitor(m_eventMonitor);
        // Cleared so that a later start adds a new monitor and isTrackingCursor reads false.
        m_eventMonitor.reset();
    }
}

void SpotlightManager::updateCursorLocation(const QPointF &location) {
    m_currentCursorLocation = location;
    // Frames read the stored position: the capture follows it to another
    // screen at once, so no frame pairs a position with the wrong screen.
    if (isZoomEnabled.get())
        m_lensCapture.followPointer(location);
    MainQueue::async(this, [this, location] {
        // The flags are read again when this runs, so an aid turned off in the meantime is not
        // redrawn. The spotlight reads the stored position, which may be newer than `location`.
        if (isSpotlightEnabled.get())
            updateSpotlightAppearance();
        if (isZoomEnabled.get())
            updateZoomPosition(location);
    });
}

void SpotlightManager::updateZoomPosition(const QPointF &location) {
    if (!m_zoomWindow)
        return;
    // The side is read from the window rather than the settings, so a changed zoomWindowSize does
    // not resize an existing lens.
    const double side = WindowChrome::frame(m_zoomWindow.get()).width();
    std::optional<QRectF> visibleFrame;
    // With no lens screen, the origin is left unclamped.
    if (const auto screen = currentScreen())
        visibleFrame = screen->visibleFrame;
    // Cursor (500, 400), side 200, offsets 20 and 10 give origin (520, 190): the left edge is 20
    // right of the cursor and the top edge is 10 below it.
    const QPointF origin = LensGeometry::lensOrigin(location, side, m_settings.zoomWindowOffsetX.get(),
                                                    m_settings.zoomWindowOffsetY.get(), visibleFrame);
    WindowChrome::setFrame(m_zoomWindow.get(), QRectF(origin, QSizeF(side, side)));
}
