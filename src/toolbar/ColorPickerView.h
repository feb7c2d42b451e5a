#pragma once

#include "platform/Cancellable.h"
#include "platform/Color.h"

#include <QWidget>
#include <vector>

class AppSettings;
class HueSaturationPicker;
class QLabel;
class QScrollArea;
class QSlider;
class SwatchGrid;

// The colour picker: edits the drawing colour by hue, saturation, brightness
// and opacity, shows it with its hex code, and edits the quick colours. It
// writes the options `selectedColor` and `quickColors` directly, so every
// change is stored at once. Its four components live only as long as it does.
class ColorPickerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int popoverWidth = 280;
    static constexpr int popoverHeight = 350;
    static constexpr int maxQuickColors = 10;
    static constexpr int sliderSteps = 10000; // the sliders are continuous; this is their resolution

    explicit ColorPickerView(AppSettings &settings, QWidget *parent = nullptr);

    double hue() const { return m_hue; }
    double saturation() const { return m_saturation; }
    double brightness() const { return m_brightness; }
    double alpha() const { return m_alpha; }

    // "#RRGGBB": each component times 255, truncated toward zero; opacity is not shown.
    static QString colorHex(const Color &color);
    // A fraction as a whole percentage, truncated toward zero: 0.29 reads "28%".
    static QString percentText(double fraction);

    HueSaturationPicker *wheel() const { return m_wheel; }
    QSlider *brightnessSlider() const { return m_brightnessSlider; }
    QSlider *opacitySlider() const { return m_opacitySlider; }
    SwatchGrid *quickColorGrid() const { return m_quickGrid; }
    // The add button, present only in the last quick-colour cell while fewer than ten colours are kept.
    QWidget *addButton() const;
    QString hexText() const;
    QString brightnessText() const;
    QString opacityText() const;
    // Scrolls the content so that `child` is in view.
    void ensureVisible(QWidget *child);

private:
    void updateHSBFromColor(const Color &color);
    void updateColor();
    // Stores the components; a change rebuilds the drawing colour unless the colour itself is being read.
    void setComponents(Color::HSBA components);
    void showComponents();
    void showColor(const Color &color);
    void rebuildQuickColors(const std::vector<Color> &colors);
    void showQuickColorMenu(int index, const QPoint &globalPosition);
    void removeQuickColor(int index);
    void setCurrentFromQuickColor(int index);

    AppSettings &m_settings;
    double m_hue = 0;
    double m_saturation = 1;
    double m_brightness = 1;
    double m_alpha = 1;
    bool m_isUpdatingFromColor = false;
    // The colour the components were last read from, and what was read.
    Color m_source;
    Color::HSBA m_sourceComponents;

    QScrollArea *m_scrollArea;
    HueSaturationPicker *m_wheel;
    QSlider *m_brightnessSlider;
    QSlider *m_opacitySlider;
    QLabel *m_brightnessPercent;
    QLabel *m_opacityPercent;
    SwatchGrid *m_quickGrid;
    QWidget *m_preview;
    QLabel *m_hex;
    Cancellable m_colorSubscription;
    Cancellable m_quickColorsSubscription;
};
