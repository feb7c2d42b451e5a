/*
 * Builds the General tab from SettingsForm helpers: two check boxes and a drawing-tool picker,
 * each bound to one AppSettings option.
 */
#include "settings_ui/GeneralSettingsView.h"

#include "model/AppSettings.h"

GeneralSettingsView::GeneralSettingsView(AppSettings &settings, QWidget *parent)
    : SettingsForm(tr("General Settings"), parent) {
    addSection(tr("App Behavior"));
    m_launchAtLogin = addCheckBox(tr("Launch at Login"), bindingTo(settings.launchAtLogin));

    addSection(tr("Toolbar"));
    m_floatingToolbar = addCheckBox(tr("Show Floating Toolbar"), bindingTo(settings.showFloatingToolbar));
    // Every tool, the eraser and the text tool included.
    m_toolPicker = addPicker<DrawingTool>(tr("Default Tool"), bindingTo(settings.selectedTool),
                                          [](DrawingTool tool) { return displayName(tool); });
}
