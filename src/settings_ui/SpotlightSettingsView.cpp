/*
 * Builds the Spotlight & Zoom form with SettingsForm's helpers. Most controls are bound directly
 * to AppSettings options, but the two enable switches are bound to the SpotlightManager's flags. A
 * FlagChangeAction copies each later flag change into the store. Once every control exists,
 * showAction hands the stored flags to the manager.
 */
#include "settings_ui/SpotlightSettingsView.h"

#include "model/AppSettings.h"
#include "settings_ui/SwitchButton.h"
#include "spotlight/SpotlightManager.h"

namespace {

// A slider over the option's own range.
SliderSpec sliderSpec(const Setting<double> &option, int textWidth, const QString &unit,
                      double textScale = 1) {
    // The slider takes its range from the option itself, so the slider limits follow any change to
    // the option's range; every slider here is 150 px wide.
    SliderSpec spec;
    spec.range = option.range();
    spec.sliderWidth = 150;
    spec.textWidth = textWidth;
    spec.unit = unit;
    spec.textScale = textScale;
    return spec;
}

} // namespace

SpotlightSettingsView::SpotlightSettingsView(AppSettings &settings, SpotlightManager &manager, QWidget *parent)
    : SettingsForm(tr("Spotlight & Zoom Settings"), parent), m_settings(settings), m_manager(manager) {
    // Unit label shared by the lens window size and offset sliders.
    const QString pt = QStringLiteral("pt");

    addSection(tr("Spotlight"));
    const Binding<bool> spotlightOn = bindingTo(manager.isSpotlightEnabled);
    m_spotlight = addSwitch(tr("Enable Spotlight"), spotlightOn);
    // Parented to this view, so the store is updated only while the tab exists. The lambda holds
    // AppSettings by reference.
    new FlagChangeAction(spotlightOn, [&settings](bool on) { settings.isSpotlightEnabled.set(on); }, this);
    m_intensity = addSlider(tr("Dimming Intensity"),
                            sliderSpec(settings.spotlightIntensity, 50, QStringLiteral("%"), 100),
                            bindingTo(settings.spotlightIntensity));
    m_radius = addSlider(tr("Cutout Radius"), sliderSpec(settings.spotlightRadius, 50, QString()),
                         bindingTo(settings.spotlightRadius));

    addSection(tr("Zoom Lens"));
    const Binding<bool> zoomOn = bindingTo(manager.isZoomEnabled);
    m_zoom = addSwitch(tr("Enable Zoom Lens"), zoomOn);
    new FlagChangeAction(zoomOn, [&settings](bool on) { settings.isZoomEnabled.set(on); }, this);
    // Choices are labelled with displayName for each MagnificationFactor.
    m_magnification = addPicker<MagnificationFactor>(tr("Magnification"), bindingTo(settings.magnificationFactor),
                                                     [](MagnificationFactor f) { return displayName(f); });
    m_windowSize = addSlider(tr("Window Size"), sliderSpec(settings.zoomWindowSize, 60, pt),
                             bindingTo(settings.zoomWindowSize));
    m_offsetX = addSlider(tr("Offset X (Right)"), sliderSpec(settings.zoomWindowOffsetX, 50, pt),
                          bindingTo(settings.zoomWindowOffsetX));
    m_offsetY = addSlider(tr("Offset Y (Up)"), sliderSpec(settings.zoomWindowOffsetY, 50, pt),
                          bindingTo(settings.zoomWindowOffsetY));
    m_crosshair = addSwitch(tr("Show Crosshair"), bindingTo(settings.showZoomCrosshair));

    // Called last, so both switches are already bound when the manager's flags are set.
    showAction();
}

void SpotlightSettingsView::showAction() {
    // Unconditional: an equal value still restarts the aid (a lens already on starts again).
    m_manager.isSpotlightEnabled.set(m_settings.isSpotlightEnabled.get());
    m_manager.isZoomEnabled.set(m_settings.isZoomEnabled.get());
}
