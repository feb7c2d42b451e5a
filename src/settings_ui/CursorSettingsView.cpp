/*
 * Builds the Cursor Halo tab. Its switch edits the halo manager's own flag, and a change action
 * copies every later value of that flag into the stored option. The shape, size and animation
 * controls are bound to stored options, while the colour is only shown. At the end of
 * construction, showAction pushes the stored on/off state and the look options into the manager.
 */
#include "settings_ui/CursorSettingsView.h"

#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "settings_ui/ColorPickerRow.h"
#include "settings_ui/SwitchButton.h"

// For example, "double-click" becomes "Double-Click", because any character that is not a letter
// or digit starts a new word.
QString capitalizedWords(const QString &text) {
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isLetterOrNumber()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return result;
}

CursorSettingsView::CursorSettingsView(AppSettings &settings, CursorHighlightManager &manager, QWidget *parent)
    : SettingsForm(tr("Cursor Halo Settings"), parent), m_settings(settings), m_manager(manager) {
    addSection(tr("Cursor Halo"));
    // The binding points at the manager's flag, not the stored option.
    const Binding<bool> haloOn = bindingTo(manager.isEnabled);
    m_enable = addSwitch(tr("Enable Cursor Halo"), haloOn);
    // Whoever switches the halo while the tab is shown (this switch, the tray
    // menu, a shortcut, the show action below), the store follows.
    new FlagChangeAction(haloOn, [&settings](bool on) { settings.isCursorHaloEnabled.set(on); }, this);

    m_shape = addPicker<HaloShape>(tr("Halo Shape"), bindingTo(settings.haloShape),
                                   [](HaloShape shape) { return displayName(shape); });

    SliderSpec size;
    size.range = settings.haloSize.range();
    size.sliderWidth = 150;
    size.textWidth = 40;
    m_size = addSlider(tr("Halo Size"), size, bindingTo(settings.haloSize));

    m_color = new ColorPickerRow(tr("Halo Color"), bindingTo(settings.haloColor));
    addWideRow(m_color);

    addSection(tr("Click Animation"));
    m_animation = addPicker<ClickAnimationType>(tr("Animation Type"), bindingTo(settings.clickAnimationType),
                                                [](ClickAnimationType type) { return capitalizedWords(rawValue(type)); });

    // Runs once, after every control and the change action exist.
    showAction();
}

void CursorSettingsView::showAction() {
    // Assigned even when equal: every assignment starts or stops the halo.
    m_manager.isEnabled.set(m_settings.isCursorHaloEnabled.get());
    // The look options are passed as they are stored when the tab is made.
    m_manager.updateSettings(m_settings.haloShape.get(), m_settings.haloColor.get(), m_settings.haloSize.get(),
                             m_settings.clickAnimationType.get());
}
