/*
 * Builds the colour popover: a hue/saturation wheel, brightness and opacity sliders, a grid of
 * quick colours and a preview with a hex code, all inside a scroll area. Every edit travels as
 * hue, saturation, brightness and alpha through setComponents. setComponents redraws the controls
 * and, unless the change came from the setting itself, has updateColor write a colour to
 * selectedColor. m_isUpdatingFromColor breaks the loop between the selectedColor change callback
 * and setComponents. m_source and m_sourceComponents remember the colour last read, so an edit
 * that only changes opacity keeps its exact red, green and blue. Quick-colour edits go through the
 * quickColors setting, whose callback rebuilds the grid.
 */
#include "toolbar/ColorPickerView.h"

#include "model/AppSettings.h"
#include "platform/Symbols.h"
#include "toolbar/ColorSwatchView.h"
#include "toolbar/HueSaturationPicker.h"
#include "toolbar/SwatchGrid.h"
#include "toolbar/ToolbarStyle.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

constexpr double quickSwatchSize = 28;
constexpr int wheelHeight = 150;
constexpr int wheelMinimumHeight = 96;

using ToolbarStyle::CaptionKind;
using ToolbarStyle::captionLabel;
using ToolbarStyle::secondaryColor;

// Truncates toward zero; a value that no integer can hold reads as the nearest one that can.
long long truncated(double value) {
    // NaN becomes 0.
    if (std::isnan(value))
        return 0;
    // 9e18 lies below the largest long long (about 9.22e18), so the clamped value always converts.
    // For example, 1e20 reads as 9000000000000000000.
    constexpr double limit = 9.0e18;
    return static_cast<long long>(std::trunc(std::clamp(value, -limit, limit)));
}

// The rounded preview of the current colour, outlined faintly in white.
class ColorPreview : public QWidget {
public:
    explicit ColorPreview(QWidget *parent) : QWidget(parent) { setFixedSize(40, 24); }
    void setColor(const Color &color) {
        m_color = color;
        update();
    }
    const Color &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, m_color.toQColor());
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 1));
        painter.drawPath(shape);
    }

private:
    Color m_color;
};

// "plus" on a dashed circle: appends the drawing colour to the quick colours.
class AddQuickColorButton : public QAbstractButton {
public:
    // addButton() finds this button by its object name.
    explicit AddQuickColorButton(QWidget *parent) : QAbstractButton(parent) {
        setFixedSize(28, 28);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Add"));
        setObjectName(QStringLiteral("addQuickColor"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen dashed(palette().color(QPalette::WindowText), 1, Qt::CustomDashLine, Qt::FlatCap);
        dashed.setDashPattern({4, 4}); // in units of the 1-point line width
        painter.setPen(dashed);
        // The outline is inset by half a point, so the one-point line stays inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // The plus sits in the middle 14×14 square of the 28-point button.
        Symbols::paint(painter, QStringLiteral("plus"), QRectF(rect()).adjusted(7, 7, -7, -7),
                       secondaryColor(this));
    }
};

} // namespace

ColorPickerView::ColorPickerView(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings) {
    setFixedSize(popoverWidth, popoverHeight);

    // The wheel is 150 points high when the rest leaves room; otherwise it
    // gives way down to a floor, and beyond that the content scrolls.
    m_scrollArea = new QScrollArea(this);
    // The scroll area covers the whole popover. Its horizontal bar is off and its widget follows
    // the viewport's width, so only height can overflow.
    m_scrollArea->setGeometry(rect());
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    m_wheel = new HueSaturationPicker(content);
    m_wheel->setMinimumHeight(wheelMinimumHeight);
    m_wheel->setMaximumHeight(wheelHeight);
    column->addWidget(m_wheel);
    // A pick on the wheel keeps the current brightness and opacity.
    connect(m_wheel, &HueSaturationPicker::picked, this, [this](double hue, double saturation) {
        setComponents({hue, saturation, m_brightness, m_alpha});
    });

    // Creates a caption, a right-aligned monospaced percent label and a slider from 0 to
    // sliderSteps, then hands the new widgets back through the reference arguments.
    auto sliderRow = [&](const QString &title, QSlider *&slider, QLabel *&percent) {
        auto *row = new QVBoxLayout;
        row->setSpacing(4);
        auto *heading = new QHBoxLayout;
        heading->addWidget(captionLabel(title, content));
        heading->addStretch(1);
        percent = captionLabel(QString(), content, CaptionKind::monospacedCaption);
        heading->addWidget(percent);
        row->addLayout(heading);
        slider = new QSlider(Qt::Horizontal, content);
        slider->setRange(0, sliderSteps);
        slider->setAccessibleName(title);
        row->addWidget(slider);
        column->addLayout(row);
    };
    sliderRow(QStringLiteral("Brightness"), m_brightnessSlider, m_brightnessPercent);
    sliderRow(QStringLiteral("Opacity"), m_opacitySlider, m_opacityPercent);
    // Slider values are divided by sliderSteps, so the end of the track gives 1.0.
    connect(m_brightnessSlider, &QSlider::valueChanged, this, [this](int value) {
        setComponents({m_hue, m_saturation, double(value) / sliderSteps, m_alpha});
    });
    connect(m_opacitySlider, &QSlider::valueChanged, this, [this](int value) {
        setComponents({m_hue, m_saturation, m_brightness, double(value) / sliderSteps});
    });

    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    auto *quick = new QVBoxLayout;
    quick->setSpacing(8);
    quick->addWidget(captionLabel(QStringLiteral("Quick Colors"), content));
    m_quickGrid = new SwatchGrid({[](double) { return 8; }, 0, quickSwatchSize, 8}, content);
    quick->addWidget(m_quickGrid);
    column->addLayout(quick);

    auto *current = new QHBoxLayout;
    current->addWidget(captionLabel(QStringLiteral("Current:"), content));
    current->addStretch(1);
    m_preview = new ColorPreview(content);
    current->addWidget(m_preview);
    m_hex = captionLabel(QString(), content, CaptionKind::monospacedCaption);
    current->addWidget(m_hex);
    column->addLayout(current);

    m_scrollArea->setWidget(content);
    content->setAutoFillBackground(false);

    // When the colour is changed from elsewhere, its components are read again. When the change
    // came from updateColor, the flag is set and only the preview and hex text refresh, because
    // the components already match.
    m_colorSubscription = m_settings.selectedColor.subscribeToChanges([this](const Color &color) {
        if (!m_isUpdatingFromColor) {
            m_isUpdatingFromColor = true;
            updateHSBFromColor(color);
            m_isUpdatingFromColor = false;
        }
        showColor(color);
    });
    m_quickColorsSubscription = m_settings.quickColors.subscribeToChanges(
        [this](const std::vector<Color> &colors) { rebuildQuickColors(colors); });

    showColor(m_settings.selectedColor.get());
    rebuildQuickColors(m_settings.quickColors.get());
    // This call draws the controls whatever happens next. setComponents below skips drawing when
    // the colour's components equal the starting ones.
    showComponents();
    // Opening only reads the drawing colour: rebuilding it from its hue,
    // saturation and brightness would change its last bits, and it would no
    // longer equal the palette colour it was chosen from.
    m_isUpdatingFromColor = true;
    updateHSBFromColor(m_settings.selectedColor.get());
    m_isUpdatingFromColor = false;
}

void ColorPickerView::updateHSBFromColor(const Color &color) {
    // Callers set m_isUpdatingFromColor around this call, so reading a colour never writes it
    // back.
    m_source = color;
    m_sourceComponents = color.hsba();
    setComponents(m_sourceComponents);
}

void ColorPickerView::updateColor() {
    // The flag stays set while the setting changes, so the change callback does not turn the new
    // colour back into components and rebuild it.
    m_isUpdatingFromColor = true;
    // While hue, saturation and brightness are still those read from the
    // colour, only its opacity changed: keep its red, green and blue exactly.
    const bool sameTint = m_hue == m_sourceComponents.hue && m_saturation == m_sourceComponents.saturation &&
                          m_brightness == m_sourceComponents.brightness;
    // Once hue, saturation or brightness has moved at all, the colour is rebuilt from the
    // components. A brightness taken from the slider is a multiple of 1/sliderSteps and rarely
    // equals the value read from the colour exactly.
    m_settings.selectedColor.set(sameTint ? m_source.withAlpha(m_alpha)
                                          : Color::fromHSB(m_hue, m_saturation, m_brightness, m_alpha));
    m_isUpdatingFromColor = false;
}

void ColorPickerView::setComponents(Color::HSBA components) {
    const Color::HSBA before{m_hue, m_saturation, m_brightness, m_alpha};
    m_hue = components.hue;
    m_saturation = components.saturation;
    m_brightness = components.brightness;
    m_alpha = components.alpha;
    // The fields are assigned first and compared afterwards. An unchanged set neither redraws nor
    // writes the setting, which ends any round trip through the slider and the setting.
    if (components == before)
        return;
    showComponents();
    if (!m_isUpdatingFromColor)
        updateColor();
}

void ColorPickerView::showComponents() {
    m_wheel->setHueSaturation(m_hue, m_saturation);
    m_wheel->setBrightness(m_brightness);
    const auto sliderPosition = [](double fraction) {
        // Non-finite fractions go to 0 and the rest are clamped to 0–1 before rounding. For
        // example, 1.7 puts the slider at the end of the track.
        return int(std::lround(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0) * sliderSteps));
    };
    {
        // Without these blockers, setting a slider here would emit valueChanged and feed a rounded
        // fraction back into setComponents, which would change the stored brightness or opacity.
        // The blockers last only for this block.
        const QSignalBlocker blockBrightness(m_brightnessSlider);
        const QSignalBlocker blockOpacity(m_opacitySlider);
        m_brightnessSlider->setValue(sliderPosition(m_brightness));
        m_opacitySlider->setValue(sliderPosition(m_alpha));
    }
    m_brightnessPercent->setText(percentText(m_brightness));
    m_opacityPercent->setText(percentText(m_alpha));
    // The brightness track takes the colour being built, at full opacity.
    QPalette tint = m_brightnessSlider->palette();
    tint.setColor(QPalette::Highlight, Color::fromHSB(m_hue, m_saturation, m_brightness).toQColor());
    m_brightnessSlider->setPalette(tint);
}

void ColorPickerView::showColor(const Color &color) {
    // m_preview is created as a ColorPreview in the constructor.
    static_cast<ColorPreview *>(m_preview)->setColor(color);
    m_hex->setText(colorHex(color));
}

void ColorPickerView::rebuildQuickColors(const std::vector<Color> &colors) {
    std::vector<QWidget *> cells;
    // Each handler captures its index, which holds only until the next rebuild. removeQuickColor
    // and setCurrentFromQuickColor check it against the list as it is then.
    for (int i = 0; i < int(colors.size()); ++i) {
        auto *swatch = new ColorSwatchView(colors[std::size_t(i)], false, quickSwatchSize);
        swatch->setObjectName(QStringLiteral("quickColor%1").arg(i));
        swatch->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(swatch, &QAbstractButton::clicked, this, [this, i] { setCurrentFromQuickColor(i); });
        connect(swatch, &QWidget::customContextMenuRequested, this,
                [this, i, swatch](const QPoint &at) { showQuickColorMenu(i, swatch->mapToGlobal(at)); });
        cells.push_back(swatch);
    }
    // The add button becomes a child of the last swatch and is centred on it. It appears only when
    // there is at least one colour and fewer than maxQuickColors, so an empty list shows no add
    // button.
    if (!cells.empty() && int(colors.size()) < maxQuickColors) {
        auto *add = new AddQuickColorButton(cells.back());
        add->move((cells.back()->width() - add->width()) / 2, (cells.back()->height() - add->height()) / 2);
        connect(add, &QAbstractButton::clicked, this, [this] {
            auto colors = m_settings.quickColors.get();
            // The list is read again, because it may have grown since the button was built.
            if (int(colors.size()) >= maxQuickColors)
                return;
            colors.push_back(m_settings.selectedColor.get());
            m_settings.quickColors.set(std::move(colors));
        });
    }
    m_quickGrid->setCells(std::move(cells));
}

void ColorPickerView::showQuickColorMenu(int index, const QPoint &globalPosition) {
    auto *menu = new QMenu(this);
    // Each menu deletes itself when it closes. popup() does not block, so the list can change
    // before an action fires.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("quickColorMenu"));
    QAction *remove = menu->addAction(QStringLiteral("Remove"));
    remove->setObjectName(QStringLiteral("remove"));
    QAction *setCurrent = menu->addAction(QStringLiteral("Set as Current"));
    setCurrent->setObjectName(QStringLiteral("setAsCurrent"));
    connect(remove, &QAction::triggered, this, [this, index] { removeQuickColor(index); });
    connect(setCurrent, &QAction::triggered, this, [this, index] { setCurrentFromQuickColor(index); });
    menu->popup(globalPosition);
}

void ColorPickerView::removeQuickColor(int index) {
    auto colors = m_settings.quickColors.get();
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= int(colors.size()))
        return;
    colors.erase(colors.begin() + index);
    m_settings.quickColors.set(std::move(colors));
}

void ColorPickerView::setCurrentFromQuickColor(int index) {
    const auto &colors = m_settings.quickColors.get();
    if (index < 0 || index >= int(colors.size()))
        return;
    m_settings.selectedColor.set(colors[std::size_t(index)]);
}

QWidget *ColorPickerView::addButton() const {
    const auto &cells = m_quickGrid->cells();
    // Returns null when the grid is empty or has no add button.
    return cells.empty() ? nullptr : cells.back()->findChild<QWidget *>(QStringLiteral("addQuickColor"));
}

QString ColorPickerView::hexText() const {
    return m_hex->text();
}
QString ColorPickerView::brightnessText() const {
    return m_brightnessPercent->text();
}
QString ColorPickerView::opacityText() const {
    return m_opacityPercent->text();
}

void ColorPickerView::ensureVisible(QWidget *child) {
    m_scrollArea->ensureWidgetVisible(child, 0, 0);
}

QString ColorPickerView::colorHex(const Color &color) {
    // Components are truncated, not rounded. For example, 0.5 gives 127.5, which is shown as 7F,
    // and 1.0 gives FF.
    const auto byte = [](double component) { return truncated(component * 255); };
    return QString::asprintf("#%02llX%02llX%02llX", byte(color.red), byte(color.green), byte(color.blue));
}

QString ColorPickerView::percentText(double fraction) {
    // Truncated as well, so 0.999 shows as "99%".
    return QString::number(truncated(fraction * 100)) + QLatin1Char('%');
}
