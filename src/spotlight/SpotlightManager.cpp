#include "spotlight/SpotlightManager.h"

#include "model/AppSettings.h"

SpotlightManager &SpotlightManager::shared() {
    static SpotlightManager *manager = new SpotlightManager(AppSettings::shared()); // process-long
    return *manager;
}

SpotlightManager::SpotlightManager(AppSettings &settings) : m_settings(settings) {
    setupSettingsObserver(settings);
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

void SpotlightManager::startSpotlight() {}

void SpotlightManager::stopSpotlight() {}

void SpotlightManager::updateSpotlightAppearance() {}

void SpotlightManager::startZoom(std::int64_t) {}

void SpotlightManager::stopZoom() {}
