#pragma once

#include "model/NumberRange.h"
#include "model/StringEnum.h"
#include "settings_ui/SettingsBindings.h"

#include <QComboBox>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QSlider;
class QVBoxLayout;
class SwitchButton;
class ValueSlider;

// The integer text of `value * scale`, truncated toward zero, followed by
// `unit` ("4pt", "70%"); a dash for a value that is not finite or does not fit
// a 64-bit integer.
QString truncatedValueText(double value, const QString &unit = {}, double scale = 1);

// A slider row's range, its step and its fixed widths.
struct SliderSpec {
    NumberRange range{0, 1, 1}; // the bound option's own range
    int sliderWidth = 150;
    int textWidth = 50;
    QString unit;          // appended to the value text
    double textScale = 1;  // the value text shows value * textScale
    QString minimumSymbol; // optional images at the slider's two ends
    QString maximumSymbol;
};

// A slider over a range with a fixed step, mapped to integer positions, and
// the value text beside it in a monospaced caption font. The text shows the
// bound value itself, so a stored value between steps shows as it is.
class ValueSlider : public QWidget {
    Q_OBJECT

public:
    explicit ValueSlider(const SliderSpec &spec, QWidget *parent = nullptr);

    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_valueLabel; }
    const SliderSpec &spec() const { return m_spec; }

    // Shows `value`: the nearest position (clamped to the range) and its text.
    void setValue(double value);
    double value() const { return m_value; }

    // The value of slider position `position`, on the step grid.
    double valueAt(int position) const;
    int positionOf(double value) const;

signals:
    // The user moved the slider to a new value.
    void edited(double value);

private:
    SliderSpec m_spec;
    QSlider *m_slider = nullptr;
    QLabel *m_valueLabel = nullptr;
    double m_value = 0;
    bool m_updating = false;
};

// A settings form in the grouped style: a scrollable column of sections, each
// a plain header over a panel of rows; a row holds a caption on the left and
// its control on the right. Every control gets its caption as accessible name.
class SettingsForm : public QScrollArea {
    Q_OBJECT

public:
    explicit SettingsForm(const QString &navigationTitle, QWidget *parent = nullptr);

    const QString &navigationTitle() const { return m_navigationTitle; }

    // Starts a section; the rows added next go into it.
    void addSection(const QString &header);

    // A row of `caption`, a flexible space and `control`. A click on the
    // caption toggles a toggle control and focuses any other.
    QLabel *addRow(const QString &caption, QWidget *control);
    // A row that is one widget from edge to edge.
    void addWideRow(QWidget *row);

    SwitchButton *addSwitch(const QString &caption, Binding<bool> binding);
    QCheckBox *addCheckBox(const QString &caption, Binding<bool> binding);
    ValueSlider *addSlider(const QString &caption, const SliderSpec &spec, Binding<double> binding);

    // A picker over every case of E, each item showing itemText(case).
    template <typename E>
    QComboBox *addPicker(const QString &caption, Binding<E> binding, std::function<QString(E)> itemText) {
        std::vector<E> cases = allCases<E>();
        std::vector<QString> texts;
        for (E value : cases)
            texts.push_back(itemText(value));
        auto *combo = makePicker(texts);
        addRow(caption, combo);
        QObject::connect(combo, &QComboBox::activated, combo, [binding, cases](int index) {
            if (index >= 0 && index < static_cast<int>(cases.size()))
                binding.set(cases[static_cast<std::size_t>(index)]);
        });
        holdSubscription(combo, binding.subscribe([combo, cases](const E &value) {
            const auto it = std::find(cases.begin(), cases.end(), value);
            combo->setCurrentIndex(it == cases.end() ? -1 : static_cast<int>(it - cases.begin()));
        }));
        return combo;
    }

    // The caption label of the row that holds `control`, if any.
    QLabel *captionOf(const QWidget *control) const;

    // The section headers, in order.
    QStringList sectionHeaders() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *makePicker(const std::vector<QString> &texts);
    QVBoxLayout *currentPanel();

    QString m_navigationTitle;
    QVBoxLayout *m_column = nullptr;
    QVBoxLayout *m_panel = nullptr;
    std::vector<QLabel *> m_headers;
};
