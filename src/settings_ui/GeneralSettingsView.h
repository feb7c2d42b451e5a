#pragma once

#include "settings_ui/SettingsForm.h"

class AppSettings;
class QCheckBox;
class QComboBox;

// The "General" tab: launch at login, the floating toolbar and the drawing tool.
class GeneralSettingsView : public SettingsForm {
    Q_OBJECT

public:
    explicit GeneralSettingsView(AppSettings &settings, QWidget *parent = nullptr);

    QCheckBox *launchAtLoginToggle() const { return m_launchAtLogin; }
    QCheckBox *floatingToolbarToggle() const { return m_floatingToolbar; }
    QComboBox *toolPicker() const { return m_toolPicker; }

private:
    QCheckBox *m_launchAtLogin = nullptr;
    QCheckBox *m_floatingToolbar = nullptr;
    QComboBox *m_toolPicker = nullptr;
};
