/*
 * Checks the SettingsForm building blocks on their own: truncatedValueText, the ValueSlider grid
 * mapping, and the switch, check box, slider and picker rows that addSwitch, addCheckBox,
 * addSlider and addPicker bind to an ObservableProperty. Each bound property is wrapped in a
 * CountedProperty, so a test can tell writes made by a control from values that are only shown.
 * The fixture sizes the form once; each test adds its rows and then calls show before it checks
 * geometry or input.
 */
#include "settings_ui/SettingsForm.h"
#include "model/DrawingTypes.h"
#include "platform/ObservableProperty.h"
#include "settings_ui/SwitchButton.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A published value that counts its assignments, as a store option does.
template <typename T> struct CountedProperty {
    // The callback runs on every assignment, including those made from outside the form, so the
    // expected counts include them. It captures this, so a CountedProperty must stay where it was
    // built.
    explicit CountedProperty(T initial) : property(std::move(initial), [this] { ++assignments; }) {}
    ObservableProperty<T> property;
    int assignments = 0;
};

class SettingsFormTest : public ::testing::Test {
protected:
    // Sized once here; show then only shows and waits.
    SettingsFormTest() { form.resize(540, 440); }
    void show() {
        form.show();
        // A failed ASSERT here returns only from show, so the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    SettingsForm form{QStringLiteral("Test Settings")};
};

} // namespace

// The text is the value times scale, truncated toward zero, followed by the unit.
TEST(TruncatedValueText, TruncatesTowardZeroAndAppendsTheUnit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char *unit;
        double scale;
        const char *text;
    } cases[] = {
        {0.7, "%", 100, "70%"},
        {0.29, "%", 100, "28%"}, // 0.29 * 100 is just under 29 in double precision
        {0.1, "%", 100, "10%"},
        {0.95, "%", 100, "95%"},
        {4, "pt", 1, "4pt"},
        {4.6, "pt", 1, "4pt"},
        {40, "", 1, "40"},
        {150, "", 1, "150"},
        {99.999, "", 1, "99"},
        {-0.5, "pt", 1, "0pt"},
        {-1.5, "", 1, "-1"},
        {9.2e18, "", 1, "9200000000000000000"},
        {1e19, "pt", 1, "\u2013"},
        {-1e19, "", 1, "\u2013"},
        {nan, "%", 100, "\u2013"},
        {inf, "", 1, "\u2013"},
    };
    // Worked cases: 4.6 gives 4pt and 99.999 gives 99. −0.5 truncates to 0 and reads 0pt with no
    // sign, while −1.5 reads −1. 9.2e18 still prints every digit, but 1e19, −1e19, NaN and
    // infinity give an en dash.
    for (const auto &c : cases)
        EXPECT_EQ(truncatedValueText(c.value, QString::fromUtf8(c.unit), c.scale), QString::fromUtf8(c.text))
            << c.value << " * " << c.scale;
}

// A range has (maximum − minimum) / step + 1 positions, e.g. (0.95 − 0.1) / 0.05 + 1 = 18 and (500
// − 30) / 10 + 1 = 48.
TEST(ValueSliderMapping, EveryPositionIsAStepOnTheGridAndMapsBack) {
    const struct {
        double minimum, maximum, step;
        int positions;
    } ranges[] = {{0.1, 0.95, 0.05, 18}, {30, 500, 10, 48}, {100, 500, 10, 41}, {0, 200, 5, 41},
                  {1, 30, 1, 30},        {10, 100, 1, 91}};
    for (const auto &r : ranges) {
        SliderSpec spec;
        spec.range = {r.minimum, r.maximum, r.step};
        ValueSlider slider(spec);
        ASSERT_EQ(slider.slider()->maximum() + 1, r.positions) << r.minimum << "..." << r.maximum;
        for (int p = 0; p < r.positions; ++p) {
            // valueAt gives minimum + p × step rounded to thousandths, and positionOf must invert
            // it exactly.
            const double value = slider.valueAt(p);
            // Exactly the decimal of the grid, so the stored text is clean ("0.7", not "0.7000000000000001").
            EXPECT_EQ(value, std::round((r.minimum + p * r.step) * 1000) / 1000) << p;
            EXPECT_EQ(slider.positionOf(value), p);
        }
        // The last position lands exactly on the maximum, not next to it.
        EXPECT_EQ(slider.valueAt(r.positions - 1), r.maximum);
        // Values off the range sit at its ends.
        EXPECT_EQ(slider.positionOf(r.maximum * 10 + 1), r.positions - 1);
        EXPECT_EQ(slider.positionOf(r.minimum - 1000), 0);
        // NaN has no place on the range and maps to the first position.
        EXPECT_EQ(slider.positionOf(std::numeric_limits<double>::quiet_NaN()), 0);
    }
    // The percentage texts of every intensity step read as the step itself.
    SliderSpec intensity{{0.1, 0.95, 0.05}, 150, 50, QStringLiteral("%"), 100, {}, {}};
    ValueSlider slider(intensity);
    for (int p = 0; p <= 17; ++p)
        EXPECT_EQ(truncatedValueText(slider.valueAt(p), "%", 100), QString::number(10 + 5 * p) + "%");
}

// Two sections, a switch and a check box bound to the same flag, and a slider, checked for titles,
// accessibility and row layout.
TEST_F(SettingsFormTest, SectionsRowsAndAccessibleNames) {
    CountedProperty<bool> flag(false);
    CountedProperty<double> width(4);
    form.addSection("First");
    SwitchButton *toggle = form.addSwitch("A Switch", bindingTo(flag.property));
    QCheckBox *box = form.addCheckBox("A Box", bindingTo(flag.property));
    form.addSection("Second");
    ValueSlider *slider = form.addSlider("A Slider", SliderSpec{{1, 30, 1}, 200, 40, "pt", 1, {}, {}},
                                         bindingTo(width.property));
    show();

    EXPECT_EQ(form.sectionHeaders(), (QStringList{"First", "Second"}));
    EXPECT_EQ(form.navigationTitle(), "Test Settings");
    EXPECT_EQ(form.accessibleName(), "Test Settings");

    const struct {
        QWidget *control;
        const char *name;
        QAccessible::Role role;
    } controls[] = {
        {toggle, "A Switch", QAccessible::CheckBox},
        {box, "A Box", QAccessible::CheckBox},
        {slider->slider(), "A Slider", QAccessible::Slider},
    };
    for (const auto &c : controls) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(iface, nullptr) << c.name;
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        EXPECT_EQ(iface->role(), c.role) << c.name;
        // Caption on the left, control on the right of the same row.
        QLabel *caption = form.captionOf(c.control == slider->slider() ? slider : c.control);
        ASSERT_NE(caption, nullptr) << c.name;
        EXPECT_EQ(caption->text(), c.name);
        const QPoint captionAt = caption->mapTo(&form, QPoint(0, 0));
        const QPoint controlAt = c.control->mapTo(&form, QPoint(0, 0));
        // The caption ends left of the control, and their vertical centres lie within 3 pixels of
        // each other.
        EXPECT_LT(captionAt.x() + caption->width(), controlAt.x()) << c.name;
        EXPECT_NEAR(captionAt.y() + caption->height() / 2, controlAt.y() + c.control->height() / 2, 3) << c.name;
    }
    // The slider and its text keep their fixed widths; the text asks for the
    // system's monospaced face (which face answers is the machine's business:
    // fontconfig does not call every monospaced face fixed-pitch).
    EXPECT_EQ(slider->slider()->parentWidget()->width(), 200);
    EXPECT_EQ(slider->valueLabel()->width(), 40);
    const QFont valueFont = slider->valueLabel()->font();
    EXPECT_TRUE(valueFont.fixedPitch());
    EXPECT_EQ(valueFont.styleHint(), QFont::Monospace);
    // The family is compared with the system's fixed font and not checked against the font
    // database's fixed-pitch list.
    EXPECT_EQ(valueFont.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(slider->valueLabel()->text(), "4pt");
}

TEST_F(SettingsFormTest, SwitchFollowsClicksKeysAndItsCaptionAndWritesEachTime) {
    CountedProperty<bool> flag(false);
    form.addSection("Section");
    SwitchButton *toggle = form.addSwitch("Flag", bindingTo(flag.property));
    show();
    ASSERT_FALSE(toggle->isChecked());

    // A click sets the flag, one write.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(flag.property.get());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(flag.assignments, 1);

    toggle->setFocus();
    // Space on the focused switch toggles it back, a second write.
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_FALSE(flag.property.get());
    EXPECT_EQ(flag.assignments, 2);

    // A click on the caption toggles its switch, a third write.
    QTest::mouseClick(form.captionOf(toggle), Qt::LeftButton);
    EXPECT_TRUE(flag.property.get()) << "the caption toggles its switch";
    EXPECT_EQ(flag.assignments, 3);

    // A change made elsewhere moves the switch without writing back.
    flag.property.set(false);
    EXPECT_FALSE(toggle->isChecked());
    // Four is the three control writes plus this outside set; the switch adds none of its own.
    EXPECT_EQ(flag.assignments, 4);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(toggle);
    // The accessible state follows the bound value and turns checked after the outside set.
    EXPECT_FALSE(iface->state().checked);
    flag.property.set(true);
    EXPECT_TRUE(iface->state().checked);
    EXPECT_TRUE(iface->state().checkable);
}

TEST_F(SettingsFormTest, SwitchKnobRestsAtTheSideOfItsState) {
    CountedProperty<bool> flag(false);
    SwitchButton *toggle = form.addSwitch("Flag", bindingTo(flag.property));
    show();
    // Off rests the knob at position 0.
    EXPECT_EQ(toggle->knobPosition(), 0);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The knob moves over time after the click; the wait ends when it reaches 1.0, or fails after
    // 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->knobPosition() == 1.0; }, 5000));

    // On: the accent fills the track's left part, the white knob its right end.
    const QImage on = toggle->grab().toImage();
    const QColor accent = toggle->palette().color(QPalette::Highlight);
    const int midY = on.height() / 2;
    // x = 8 on the middle row lies in the accent-filled part, which matches the palette's
    // highlight within 8 per channel.
    const QColor left = on.pixelColor(8, midY);
    EXPECT_NEAR(left.red(), accent.red(), 8);
    EXPECT_NEAR(left.blue(), accent.blue(), 8);
    EXPECT_EQ(on.pixelColor(on.width() - 10, midY), QColor(Qt::white));

    flag.property.set(false); // from elsewhere
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->knobPosition() == 0.0; }, 5000));
    const QImage off = toggle->grab().toImage();
    // Off: the white knob now sits at the left end (x = 10), and the right end at width − 8 is no
    // longer white.
    EXPECT_EQ(off.pixelColor(10, midY), QColor(Qt::white));
    EXPECT_NE(off.pixelColor(off.width() - 8, midY), QColor(Qt::white));
}

TEST_F(SettingsFormTest, SliderWritesEachStepAndShowsTheStoredValue) {
    CountedProperty<double> value(4.6);
    ValueSlider *slider = form.addSlider("Width", SliderSpec{{1, 30, 1}, 200, 40, "pt", 1, {}, {}},
                                         bindingTo(value.property));
    show();
    EXPECT_EQ(slider->valueLabel()->text(), "4pt") << "a stored value between steps shows truncated";
    EXPECT_EQ(value.assignments, 0) << "showing a value writes nothing";

    slider->slider()->setFocus();
    QTest::keyClick(slider->slider(), Qt::Key_Right);
    EXPECT_EQ(value.property.get(), 6) << "4.6 sits at the position of 5; one step right is 6";
    EXPECT_EQ(slider->valueLabel()->text(), "6pt");
    QTest::keyClick(slider->slider(), Qt::Key_End);
    EXPECT_EQ(value.property.get(), 30);
    QTest::keyClick(slider->slider(), Qt::Key_Right);
    EXPECT_EQ(value.property.get(), 30) << "the slider keeps to its range";
    QTest::keyClick(slider->slider(), Qt::Key_Home);
    EXPECT_EQ(value.property.get(), 1);
    EXPECT_EQ(slider->valueLabel()->text(), "1pt");

    // Dragging the knob to the far right passes through the steps and ends at the maximum.
    QSlider *s = slider->slider();
    const int y = s->height() / 2;
    const int before = value.assignments;
    // Presses near the left end and moves in 8-pixel steps to the right edge, so the value passes
    // through many steps.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(4, y));
    for (int x = 4; x <= s->width(); x += 8)
        QTest::mouseMove(s, QPoint(x, y));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() - 1, y));
    EXPECT_EQ(value.property.get(), 30);
    // More than five writes show that the drag wrote along the way.
    EXPECT_GT(value.assignments - before, 5) << "the value follows the drag, not only its end";
    EXPECT_EQ(slider->valueLabel()->text(), "30pt");

    // 12.9 reads 12pt, truncated, while the knob goes to position 12. Positions start at 1 here,
    // so that is the step for 13.
    value.property.set(12.9);
    EXPECT_EQ(slider->valueLabel()->text(), "12pt");
    EXPECT_EQ(s->value(), 12) << "position of the nearest step";
}

TEST_F(SettingsFormTest, PickerListsEveryCaseAndStoresTheChosenOne) {
    CountedProperty<AutoEraseTimer> timer(AutoEraseTimer::off);
    // The names come from displayName; four cases are listed, Off first and 10 Seconds last.
    QComboBox *picker = form.addPicker<AutoEraseTimer>("Timer", bindingTo(timer.property),
                                                       [](AutoEraseTimer t) { return displayName(t); });
    show();
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->itemText(0), "Off");
    EXPECT_EQ(picker->itemText(3), "10 Seconds");
    EXPECT_EQ(picker->currentText(), "Off");
    EXPECT_EQ(picker->accessibleName(), "Timer");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker)->role(), QAccessible::ComboBox);

    picker->setFocus();
    // Down moves from Off to the next case, two seconds, with one write.
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(timer.property.get(), AutoEraseTimer::twoSeconds);
    EXPECT_EQ(timer.assignments, 1);

    // The outside set is the second assignment; the picker only shows it.
    timer.property.set(AutoEraseTimer::tenSeconds);
    EXPECT_EQ(picker->currentText(), "10 Seconds");
    EXPECT_EQ(timer.assignments, 2) << "showing the value writes nothing back";
}
