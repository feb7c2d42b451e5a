#pragma once

#include "settings_ui/SettingsForm.h"

class AppSettings;
class ColorPickerRow;
class CursorHighlightManager;
class FlagChangeAction;
class QComboBox;
class SwitchButton;
class ValueSlider;

// The "Cursor Halo" tab. Its switch is bound to the halo manager, not to the
// store: the manager owns the running state, and every later change of it is
// copied into the stored option. Each time the tab is made it hands the stored
// on/off option and the four look options to the manager, which is what
// brings back a halo left on at the last run. The halo colour is only shown.
class CursorSettingsView : public SettingsForm {
    Q_OBJECT

public:
    CursorSettingsView(AppSettings &settings, CursorHighlightManager &manager, QWidget *parent = nullptr);

    SwitchButton *enableToggle() const { return m_enable; }
    QComboBox *shapePicker() const { return m_shape; }
    ValueSlider *sizeSlider() const { return m_size; }
    ColorPickerRow *colorRow() const { return m_color; }
    QComboBox *animationPicker() const { return m_animation; }

private:
    void showAction();

    AppSettings &m_settings;
    CursorHighlightManager &m_manager;
    SwitchButton *m_enable = nullptr;
    QComboBox *m_shape = nullptr;
    ValueSlider *m_size = nullptr;
    ColorPickerRow *m_color = nullptr;
    QComboBox *m_animation = nullptr;
};

// "pulse" -> "Pulse": each word's first letter upper-case, the rest lower-case.
QString capitalizedWords(const QString &text);
