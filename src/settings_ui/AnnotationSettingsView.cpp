/*
 * Builds the Annotation tab through SettingsForm helpers, binding each control directly to one
 * AppSettings option. The whiteboard switch gets a binding whose setter writes annotation as well.
 */
#include "settings_ui/AnnotationSettingsView.h"

#include "model/AppSettings.h"
#include "settings_ui/ColorPickerSwatch.h"

AnnotationSettingsView::AnnotationSettingsView(AppSettings &settings, QWidget *parent)
    : SettingsForm(tr("Annotation Settings"), parent) {
    addSection(tr("Drawing Tools"));
    m_colorSwatch = new ColorPickerSwatch(bindingTo(settings.selectedColor));
    addRow(tr("Default Color"), m_colorSwatch);

    SliderSpec width;
    // The slider's range is taken from the option itself, so the two cannot disagree.
    width.range = settings.lineWidth.range();
    width.sliderWidth = 200;
    width.textWidth = 40;
    width.unit = QStringLiteral("pt");
    // The same symbol marks both ends of the slider.
    width.minimumSymbol = QStringLiteral("lineweight");
    width.maximumSymbol = QStringLiteral("lineweight");
    m_lineWidth = addSlider(tr("Line Width"), width, bindingTo(settings.lineWidth));

    m_autoErase = addPicker<AutoEraseTimer>(tr("Auto-Erase"), bindingTo(settings.autoEraseTimer),
                                            [](AutoEraseTimer timer) { return displayName(timer); });

    addSection(tr("Whiteboard Mode"));
    // Turning whiteboard mode on turns annotation on too (assigned even when
    // already on); turning it off touches nothing else. Nothing is cleared.
    Binding<bool> whiteboard = bindingTo(settings.isWhiteboardMode);
    // The setter captures settings by reference, so the settings must outlive this view and its
    // switch.
    whiteboard.set = [&settings](const bool &on) {
        settings.isWhiteboardMode.set(on);
        if (on)
            settings.isAnnotationEnabled.set(true);
    };
    m_whiteboard = addSwitch(tr("Enable Whiteboard Mode"), whiteboard);
}
