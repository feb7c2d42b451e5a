#include "cursor/CursorHighlightManager.h"

#include "model/AppSettings.h"

CursorHighlightManager &CursorHighlightManager::shared() {
    static CursorHighlightManager *manager =
        new CursorHighlightManager(AppSettings::shared()); // process-long
    return *manager;
}

CursorHighlightManager::CursorHighlightManager(AppSettings &settings) {
    setupSettingsObserver(settings);
}

void CursorHighlightManager::setupSettingsObserver(AppSettings &settings) {
    // The subscriptions die with the manager, so the callbacks never outlive it.
    m_settingsObservers.push_back(settings.haloShape.subscribe([this](HaloShape v) { haloShape.set(v); }));
    m_settingsObservers.push_back(settings.haloColor.subscribe([this](const Color &v) { haloColor.set(v); }));
    m_settingsObservers.push_back(settings.haloSize.subscribe([this](double v) { haloSize.set(v); }));
    m_settingsObservers.push_back(
        settings.clickAnimationType.subscribe([this](ClickAnimationType v) { clickAnimationType.set(v); }));
}

void CursorHighlightManager::updateSettings(std::optional<HaloShape> shape, std::optional<Color> color,
                                            std::optional<double> size,
                                            std::optional<ClickAnimationType> clickAnimation) {
    if (shape)
        haloShape.set(*shape);
    if (color)
        haloColor.set(*color);
    if (size)
        haloSize.set(*size);
    if (clickAnimation)
        clickAnimationType.set(*clickAnimation);
}

void CursorHighlightManager::isEnabledDidSet() {
    if (isEnabled.get()) {
        startTracking();
    } else {
        stopTracking();
        hideHalo();
        hideClickAnimations();
    }
}

void CursorHighlightManager::startTracking() {}

void CursorHighlightManager::stopTracking() {}

void CursorHighlightManager::updateHaloAppearance() {}

void CursorHighlightManager::hideHalo() {}

void CursorHighlightManager::hideClickAnimations() {}
