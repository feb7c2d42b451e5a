/*
 * Builds grouped settings forms and the ValueSlider control. A SettingsForm is a scroll area whose
 * content column ends with a stretch, and every section header and panel is inserted before that
 * stretch. addSection opens the panel that later rows go into, and rows after the first get a
 * separator line. addSwitch, addCheckBox and addSlider send user edits to binding.set. They also
 * subscribe each control to its binding, holding the subscription until the control is destroyed.
 * Each caption label carries a property that points to its control; eventFilter uses it to turn a
 * click on the caption into a toggle or a focus change, and captionOf uses it to find the caption.
 */
#include "settings_ui/SettingsForm.h"

#include "platform/Symbols.h"
#include "settings_ui/SettingsFonts.h"
#include "settings_ui/SwitchButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

constexpr int kRowHeight = 34;
constexpr int kRowMargin = 10;
constexpr int kSectionSpacing = 18;
// Name of the dynamic property on a caption label that holds its control; captionOf and
// eventFilter read it.
constexpr char kCaptionProperty[] = "settingsFormControl";

// The symbol is drawn in the parent's text colour at its device pixel ratio, so it stays sharp on
// high-DPI screens. The label is slightly wider than the symbol and at least 16 px tall.
QLabel *endSymbol(const QString &name, int side, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::pixmap(name, QSizeF(side, side), parent->palette().color(QPalette::WindowText),
                                     parent->devicePixelRatioF()));
    label->setFixedSize(side + 4, std::max(side, 16));
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(QString()); // decoration only
    return label;
}

} // namespace

// Truncates toward zero: 0.695 with unit "%" and scale 100 gives "69%", and -2.7 gives "-2".
QString truncatedValueText(double value, const QString &unit, double scale) {
    const double product = value * scale;
    // 2^63 itself does not fit; every double below it that passes this test does.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(product) || product >= limit || product < -limit)
        return QStringLiteral("\u2013");
    return QString::number(static_cast<qint64>(std::trunc(product))) + unit;
}

// --- ValueSlider

ValueSlider::ValueSlider(const SliderSpec &spec, QWidget *parent) : QWidget(parent), m_spec(spec) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    // The slider's frame holds its end images too, as one fixed-width control.
    auto *frame = new QWidget(this);
    frame->setFixedWidth(spec.sliderWidth);
    auto *inner = new QHBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(4);
    if (!spec.minimumSymbol.isEmpty())
        inner->addWidget(endSymbol(spec.minimumSymbol, SettingsFonts::captionSymbolSize(), frame));
    m_slider = new QSlider(Qt::Horizontal, frame);
    const NumberRange &range = spec.range;
    // The positions are 0..steps. A range of 0.1 to 1.0 with step 0.05 gives round(0.9 / 0.05) =
    // 18.
    const int steps = static_cast<int>(std::lround((range.maximum - range.minimum) / range.step));
    // A maximum below the minimum gives negative steps, which collapse to a single position 0.
    m_slider->setRange(0, std::max(steps, 0));
    m_slider->setSingleStep(1);
    // A page step is a tenth of the positions and at least 1, so 18 positions give 1.
    m_slider->setPageStep(std::max(1, steps / 10));
    inner->addWidget(m_slider, 1);
    if (!spec.maximumSymbol.isEmpty())
        inner->addWidget(endSymbol(spec.maximumSymbol, SettingsFonts::title2SymbolSize(), frame));
    row->addWidget(frame);

    m_valueLabel = new QLabel(this);
    m_valueLabel->setFont(SettingsFonts::monospacedCaption());
    m_valueLabel->setAlignment(Qt::AlignCenter);
    m_valueLabel->setFixedWidth(spec.textWidth);
    row->addWidget(m_valueLabel);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // m_updating is set only while setValue moves the knob, so programmatic moves never emit
        // edited.
        if (m_updating)
            return;
        emit edited(valueAt(position));
    });
    // The slider starts at the range minimum until a binding delivers a value.
    setValue(spec.range.minimum);
}

double ValueSlider::valueAt(int position) const {
    // Position 0 is the minimum; the rounding keeps nine decimal places.
    const double raw = m_spec.range.minimum + position * m_spec.range.step;
    // Snap to the decimal grid of the step, so 0.1 + 12 * 0.05 is stored as 0.7.
    return std::round(raw * 1e9) / 1e9;
}

int ValueSlider::positionOf(double value) const {
    if (!std::isfinite(value))
        return value > 0 ? m_slider->maximum() : m_slider->minimum();
    // The nearest step is used: 0.72 on a 0.1 + 0.05 grid gives round(12.4) = 12.
    const double steps = std::round((value - m_spec.range.minimum) / m_spec.range.step);
    return static_cast<int>(std::clamp(steps, double(m_slider->minimum()), double(m_slider->maximum())));
}

void ValueSlider::setValue(double value) {
    m_value = value;
    // The text always shows the bound value, even while the knob is being dragged.
    m_valueLabel->setText(truncatedValueText(value, m_spec.unit, m_spec.textScale));
    if (m_slider->isSliderDown())
        return; // the knob stays under the user's hand while dragging
    m_updating = true;
    m_slider->setValue(positionOf(value));
    m_updating = false;
}

// --- SettingsForm

SettingsForm::SettingsForm(const QString &navigationTitle, QWidget *parent)
    : QScrollArea(parent), m_navigationTitle(navigationTitle) {
    setWindowTitle(navigationTitle);
    setAccessibleName(navigationTitle);
    // A resizable widget lets the content take the viewport's width, and the horizontal scroll bar
    // is never shown.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("settingsFormContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    // This closing stretch keeps the sections at the top; every insert goes before it at count() -
    // 1.
    m_column->addStretch(1);
    setWidget(content);
}

void SettingsForm::addSection(const QString &header) {
    QWidget *content = widget();
    // The gap is added only between sections, not above the first one.
    const int at = m_column->count() - 1; // before the closing stretch
    if (!m_headers.empty())
        m_column->insertSpacing(at, kSectionSpacing - m_column->spacing());

    auto *title = new QLabel(header, content);
    title->setTextFormat(Qt::PlainText);
    title->setFont(SettingsFonts::sectionHeader());
    title->setAccessibleName(header);
    title->setContentsMargins(4, 0, 0, 0);
    m_column->insertWidget(m_column->count() - 1, title);
    m_headers.push_back(title);

    auto *panel = new QFrame(content);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    panel->setAccessibleName(header);
    // The new panel becomes current, and addWideRow adds to it until the next section.
    m_panel = new QVBoxLayout(panel);
    m_panel->setContentsMargins(0, 0, 0, 0);
    m_panel->setSpacing(0);
    m_column->insertWidget(m_column->count() - 1, panel);
}

QVBoxLayout *SettingsForm::currentPanel() {
    // Rows added before any section go into an untitled one, whose empty header then appears in
    // sectionHeaders().
    if (!m_panel)
        addSection(QString());
    return m_panel;
}

void SettingsForm::addWideRow(QWidget *row) {
    QVBoxLayout *panel = currentPanel();
    // The separator goes only between rows, never above the first one.
    if (panel->count() > 0) {
        auto *line = new QFrame(panel->parentWidget());
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setContentsMargins(kRowMargin, 0, 0, 0);
        panel->addWidget(line);
    }
    // The row is reparented from the form into the panel's widget.
    row->setParent(panel->parentWidget());
    row->setMinimumHeight(kRowHeight);
    panel->addWidget(row);
}

QLabel *SettingsForm::addRow(const QString &caption, QWidget *control) {
    // The row has no parent until addWideRow puts it into the panel.
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowMargin, 4, kRowMargin, 4);
    auto *label = new QLabel(caption, row);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(kCaptionProperty, QVariant::fromValue(static_cast<QObject *>(control)));
    // The form filters the caption's mouse events; see eventFilter.
    label->installEventFilter(this);
    layout->addWidget(label);
    layout->addStretch(1);
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    // An accessible name the caller already set, as addCheckBox does, is kept.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(caption);
    addWideRow(row);
    return label;
}

QLabel *SettingsForm::captionOf(const QWidget *control) const {
    // Returns the first label whose property matches, or null for a control that was not added
    // through addRow.
    for (QLabel *label : widget()->findChildren<QLabel *>()) {
        if (label->property(kCaptionProperty).value<QObject *>() == control)
            return label;
    }
    return nullptr;
}

QStringList SettingsForm::sectionHeaders() const {
    QStringList headers;
    for (const QLabel *header : m_headers)
        headers << header->text();
    return headers;
}

bool SettingsForm::eventFilter(QObject *watched, QEvent *event) {
    // A caption takes its own presses, so the release below belongs to it.
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel *>(watched) &&
        watched->property(kCaptionProperty).value<QObject *>())
        return true;
    // Only a left-button release inside the caption acts, so a press that is dragged off the
    // caption does nothing. A disabled control lets the event pass through.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *label = qobject_cast<QLabel *>(watched);
        auto *control = label ? qobject_cast<QWidget *>(label->property(kCaptionProperty).value<QObject *>())
                              : nullptr;
        if (control && control->isEnabled() && label->rect().contains(static_cast<QMouseEvent *>(event)->pos())) {
            auto *button = qobject_cast<QAbstractButton *>(control);
            // click() toggles the button and emits clicked(), so the binding updates as it would
            // for a user click.
            if (button && button->isCheckable())
                button->click();
            else
                control->setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

SwitchButton *SettingsForm::addSwitch(const QString &caption, Binding<bool> binding) {
    auto *button = new SwitchButton(caption);
    addRow(caption, button);
    // clicked() comes from the user (mouse, keyboard, accessibility), never from setChecked().
    connect(button, &QAbstractButton::clicked, button, [binding](bool on) { binding.set(on); });
    // The subscription delivers the current value at once, which sets the initial state. It is
    // held by the button, so it ends when the button does.
    holdSubscription(button, binding.subscribe([button](const bool &on) { button->setChecked(on); }));
    return button;
}

QCheckBox *SettingsForm::addCheckBox(const QString &caption, Binding<bool> binding) {
    auto *box = new QCheckBox();
    box->setAccessibleName(caption);
    addRow(caption, box);
    connect(box, &QAbstractButton::clicked, box, [binding](bool on) { binding.set(on); });
    holdSubscription(box, binding.subscribe([box](const bool &on) { box->setChecked(on); }));
    return box;
}

ValueSlider *SettingsForm::addSlider(const QString &caption, const SliderSpec &spec, Binding<double> binding) {
    auto *slider = new ValueSlider(spec);
    // The inner QSlider gets the caption as its accessible name; addRow gives it to the
    // ValueSlider as well.
    slider->slider()->setAccessibleName(caption);
    addRow(caption, slider);
    connect(slider, &ValueSlider::edited, slider, [binding](double value) { binding.set(value); });
    // setValue is guarded by m_updating, so a value that arrives from the binding does not emit
    // edited back to it.
    holdSubscription(slider, binding.subscribe([slider](const double &value) { slider->setValue(value); }));
    return slider;
}

QComboBox *SettingsForm::makePicker(const std::vector<QString> &texts) {
    auto *combo = new QComboBox();
    // The items are added in the given order, so addPicker's combo index equals the index into its
    // cases.
    for (const QString &text : texts)
        combo->addItem(text);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return combo;
}
