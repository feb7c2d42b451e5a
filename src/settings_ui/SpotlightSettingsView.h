#pragma once

#include "settings_ui/SettingsForm.h"

class AppSettings;
class QCheckBox;
class QComboBox;
class SpotlightManager;
class SwitchButton;
class ValueSlider;

// The "Spotlight & Zoom" tab. The two enable switches are bound to the
// spotlight manager's flags; every later change of a flag is copied into the
// store, and each time the tab is made the stored flags are handed to the
// manager (spotlight first, then the lens). The other controls edit the store.
class SpotlightSettingsView : public SettingsForm {
    Q_OBJECT

public:
    SpotlightSettingsView(AppSettings &settings, SpotlightManager &manager, QWidget *parent = nullptr);

    SwitchButton *spotlightToggle() const { return m_spotlight; }
    ValueSlider *intensitySlider() const { return m_intensity; }
    ValueSlider *radiusSlider() const { return m_radius; }
    SwitchButton *zoomToggle() const { return m_zoom; }
    QComboBox *magnificationPicker() const { return m_magnification; }
    ValueSlider *windowSizeSlider() const { return m_windowSize; }
    ValueSlider *offsetXSlider() const { return m_offsetX; }
    ValueSlider *offsetYSlider() const { return m_offsetY; }
    SwitchButton *crosshairToggle() const { return m_crosshair; }

private:
    void showAction();

    AppSettings &m_settings;
    SpotlightManager &m_manager;
    SwitchButton *m_spotlight = nullptr;
    ValueSlider *m_intensity = nullptr;
    ValueSlider *m_radius = nullptr;
    SwitchButton *m_zoom = nullptr;
    QComboBox *m_magnification = nullptr;
    ValueSlider *m_windowSize = nullptr;
    ValueSlider *m_offsetX = nullptr;
    ValueSlider *m_offsetY = nullptr;
    SwitchButton *m_crosshair = nullptr;
};
