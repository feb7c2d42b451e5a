#pragma once

#include "settings_ui/SettingsForm.h"

class AppSettings;
class ColorPickerSwatch;
class QComboBox;
class SwitchButton;
class ValueSlider;

// The "Annotation" tab: default colour, line width, automatic removal and
// whiteboard mode. Switching whiteboard mode on here also switches annotation
// on; switching it off leaves annotation as it is.
class AnnotationSettingsView : public SettingsForm {
    Q_OBJECT

public:
    explicit AnnotationSettingsView(AppSettings &settings, QWidget *parent = nullptr);

    ColorPickerSwatch *colorSwatch() const { return m_colorSwatch; }
    ValueSlider *lineWidthSlider() const { return m_lineWidth; }
    QComboBox *autoErasePicker() const { return m_autoErase; }
    SwitchButton *whiteboardToggle() const { return m_whiteboard; }

private:
    ColorPickerSwatch *m_colorSwatch = nullptr;
    ValueSlider *m_lineWidth = nullptr;
    QComboBox *m_autoErase = nullptr;
    SwitchButton *m_whiteboard = nullptr;
};
