/*
 * Checks the General, Annotation and About settings tabs, each shown through TabTest::show over a
 * fresh store backed by a temporary settings file. The tabs are checked for their defaults, for
 * writing the store and the database when a control is used, and for showing values assigned to
 * the store from elsewhere. countAssignments counts the later assignments of one option, and
 * choose picks a combo box item by keyboard. The Annotation tests also cover the whiteboard rule
 * that switches annotation on and the colour swatch's dialog. The About tests check its layout
 * with and without an icon.
 */
#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "settings_ui/AboutSettingsView.h"
#include "settings_ui/AnnotationSettingsView.h"
#include "settings_ui/ColorPickerRow.h"
#include "settings_ui/ColorPickerSwatch.h"
#include "settings_ui/GeneralSettingsView.h"
#include "settings_ui/SwitchButton.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A tab shown in a window of the settings content size, over a store of its own.
class TabTest : public ::testing::Test {
protected:
    // Takes ownership of the view, which replaces and so destroys any tab shown before. It returns
    // a reference taken before the move: moving the pointer leaves the widget where it is, so the
    // reference stays valid.
    template <typename View> View &show(std::unique_ptr<View> view) {
        view->resize(540, 440);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        View &shown = *view;
        m_view = std::move(view);
        return shown;
    }

    // How often an option is assigned from now on.
    template <typename T> std::shared_ptr<int> countAssignments(Setting<T> &option) {
        // The counter is shared with the subscription's lambda, so it lives as long as the
        // subscription, which m_tokens keeps until the fixture ends. Assignments made before the
        // call are not counted.
        auto count = std::make_shared<int>(0);
        m_tokens.push_back(option.subscribeToChanges([count](const T &) { ++*count; }));
        return count;
    }

    // Declared in this order so that the file exists before the database and the database before
    // the store.
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};

private:
    // Declared after the store, so the subscriptions and the tab are destroyed before it.
    std::vector<Cancellable> m_tokens;
    std::unique_ptr<QWidget> m_view;
};

QStringList itemTexts(const QComboBox *picker) {
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << picker->itemText(i);
    return texts;
}

// A failed ASSERT here returns only from this helper; the calling test carries on.
void choose(QComboBox *picker, const QString &text) {
    // By keyboard, as a user picks from a focused combo box.
    picker->setFocus();
    const int target = picker->findText(text);
    ASSERT_GE(target, 0) << qPrintable(text);
    // Steps one item at a time until the index matches, so each item in between becomes current on
    // the way.
    while (picker->currentIndex() < target)
        QTest::keyClick(picker, Qt::Key_Down);
    while (picker->currentIndex() > target)
        QTest::keyClick(picker, Qt::Key_Up);
}

} // namespace

// --- General

TEST_F(TabTest, GeneralShowsTheDefaultsAndWritesEachControl) {
    auto &view = show(std::make_unique<GeneralSettingsView>(settings));
    EXPECT_EQ(view.navigationTitle(), "General Settings");
    EXPECT_EQ(view.sectionHeaders(), (QStringList{"App Behavior", "Toolbar"}));
    EXPECT_FALSE(view.launchAtLoginToggle()->isChecked());
    EXPECT_TRUE(view.floatingToolbarToggle()->isChecked());
    EXPECT_EQ(view.toolPicker()->currentText(), "Pen");
    EXPECT_EQ(itemTexts(view.toolPicker()),
              (QStringList{"Pen", "Highlighter", "Eraser", "Text", "Rectangle", "Circle", "Line", "Arrow"}));
    // The default toggle style is a check box; the tool picker keeps its own size.
    EXPECT_EQ(view.toolPicker()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // The picker stays at its size-hint width.
    EXPECT_EQ(view.toolPicker()->width(), view.toolPicker()->sizeHint().width());

    auto launchWrites = countAssignments(settings.launchAtLogin);
    QTest::mouseClick(view.launchAtLoginToggle(), Qt::LeftButton);
    EXPECT_TRUE(settings.launchAtLogin.get());
    EXPECT_EQ(database.boolValue("launchAtLogin"), true);
    // One click is one write, and it is saved to the database at once.
    EXPECT_EQ(*launchWrites, 1);

    QTest::mouseClick(view.floatingToolbarToggle(), Qt::LeftButton);
    EXPECT_FALSE(settings.showFloatingToolbar.get());

    choose(view.toolPicker(), "Eraser");
    EXPECT_EQ(settings.selectedTool.get(), DrawingTool::eraser);
    // The tool is saved as the text "eraser".
    EXPECT_EQ(database.string("selectedTool"), "eraser");

    // A tool chosen elsewhere (the floating toolbar) is what the picker shows.
    settings.selectedTool.set(DrawingTool::arrow);
    EXPECT_EQ(view.toolPicker()->currentText(), "Arrow");
}

// --- Annotation

TEST_F(TabTest, AnnotationShowsTheDefaultsAndFollowsChangesMadeElsewhere) {
    auto &view = show(std::make_unique<AnnotationSettingsView>(settings));
    EXPECT_EQ(view.navigationTitle(), "Annotation Settings");
    EXPECT_EQ(view.sectionHeaders(), (QStringList{"Drawing Tools", "Whiteboard Mode"}));
    EXPECT_EQ(view.colorSwatch()->color(), Color::named(NamedColor::cyan));
    // Line width positions start at 1, so position 3 reads 4pt.
    EXPECT_EQ(view.lineWidthSlider()->slider()->value() + 1, 4);
    EXPECT_EQ(view.lineWidthSlider()->valueLabel()->text(), "4pt");
    EXPECT_EQ(view.lineWidthSlider()->valueLabel()->width(), 40);
    EXPECT_EQ(view.lineWidthSlider()->slider()->parentWidget()->width(), 200) << "slider and its end images";
    EXPECT_EQ(view.autoErasePicker()->currentText(), "Off");
    EXPECT_EQ(itemTexts(view.autoErasePicker()), (QStringList{"Off", "2 Seconds", "5 Seconds", "10 Seconds"}));
    EXPECT_FALSE(view.whiteboardToggle()->isChecked());

    // 4.6 truncates to 4pt; 12 sits at position 11.
    settings.lineWidth.set(4.6);
    EXPECT_EQ(view.lineWidthSlider()->valueLabel()->text(), "4pt");
    settings.lineWidth.set(12);
    EXPECT_EQ(view.lineWidthSlider()->valueLabel()->text(), "12pt");
    EXPECT_EQ(view.lineWidthSlider()->slider()->value(), 11);
    settings.isWhiteboardMode.set(true);
    EXPECT_TRUE(view.whiteboardToggle()->isChecked());
    settings.selectedColor.set(Color::named(NamedColor::orange));
    EXPECT_EQ(view.colorSwatch()->color(), Color::named(NamedColor::orange));

    choose(view.autoErasePicker(), "10 Seconds");
    EXPECT_EQ(settings.autoEraseTimer.get(), AutoEraseTimer::tenSeconds);
    // Saved as the text "10s".
    EXPECT_EQ(database.string("autoEraseTimer"), "10s");

    QSlider *width = view.lineWidthSlider()->slider();
    width->setFocus();
    // Home and End reach the ends of the range, 1 and 30.
    QTest::keyClick(width, Qt::Key_Home);
    EXPECT_EQ(settings.lineWidth.get(), 1);
    QTest::keyClick(width, Qt::Key_End);
    EXPECT_EQ(settings.lineWidth.get(), 30);
    EXPECT_EQ(view.lineWidthSlider()->valueLabel()->text(), "30pt");
}

TEST_F(TabTest, WhiteboardSwitchAlsoSwitchesAnnotationOnButNeverOff) {
    const struct {
        bool annotationBefore;
        bool whiteboardBefore;
        bool whiteboardAfter;
        bool annotationAfter;
        int annotationWrites; // the rule assigns annotation again even when it is on
    } cases[] = {
        {false, false, true, true, 1},
        {true, false, true, true, 1},
        {true, true, false, true, 0},
        {false, true, false, false, 0},
    };
    // Both flags are set before the view is made, so the switch starts in the case's state.
    for (const auto &c : cases) {
        settings.isAnnotationEnabled.set(c.annotationBefore);
        settings.isWhiteboardMode.set(c.whiteboardBefore);
        // The view is local to the iteration and is destroyed at its end, before the next case
        // builds another.
        auto view = std::make_unique<AnnotationSettingsView>(settings);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_EQ(view->whiteboardToggle()->isChecked(), c.whiteboardBefore);
        // Counting starts after the setup assignments, so only the click counts. Turning
        // whiteboard on writes annotation once, even when it is already on; turning it off writes
        // nothing.
        auto annotationWrites = countAssignments(settings.isAnnotationEnabled);

        QTest::mouseClick(view->whiteboardToggle(), Qt::LeftButton);
        EXPECT_EQ(settings.isWhiteboardMode.get(), c.whiteboardAfter);
        EXPECT_EQ(settings.isAnnotationEnabled.get(), c.annotationAfter);
        EXPECT_EQ(*annotationWrites, c.annotationWrites)
            << "annotation " << c.annotationBefore << ", whiteboard " << c.whiteboardBefore;
        // The database matches the store in every case.
        EXPECT_EQ(database.boolValue("isAnnotationEnabled"), c.annotationAfter);
    }
}

TEST_F(TabTest, ColourSwatchOpensTheColourDialogWithAlphaAndStoresTheChoice) {
    auto &view = show(std::make_unique<AnnotationSettingsView>(settings));
    ColorPickerSwatch *swatch = view.colorSwatch();
    // The well is 32 by 24 with no text, and its centre pixel (16, 12) shows the colour.
    EXPECT_EQ(swatch->size(), QSize(32, 24));
    EXPECT_TRUE(swatch->text().isEmpty()) << "no label beside the well";
    EXPECT_EQ(swatch->accessibleName(), "Default Color");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(swatch)->role(), QAccessible::Button);

    // The well shows the colour in its middle.
    const QColor middle = swatch->grab().toImage().pixelColor(16, 12);
    EXPECT_EQ(middle, Color::named(NamedColor::cyan).toQColor());

    // Kept so the check below can show that the database entry changes once a colour is chosen.
    const auto storedBefore = database.object("selectedColor");
    QTest::mouseClick(swatch, Qt::LeftButton);
    QColorDialog *dialog = swatch->colorDialog();
    ASSERT_NE(dialog, nullptr);
    // colorDialog is non-null while the dialog is open. The dialog opens with the alpha channel
    // shown and the stored colour current.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(dialog->currentColor(), Color::named(NamedColor::cyan).toQColor());

    // Browsing in the dialog writes nothing; choosing does.
    dialog->setCurrentColor(QColor::fromRgbF(1.0f, 0.5f, 0.0f, 0.4f));
    EXPECT_EQ(settings.selectedColor.get(), Color::named(NamedColor::cyan));
    // Return accepts and closes the dialog, after which colorDialog is null again. The choice is
    // stored with its 0.4 alpha, within 0.01.
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return swatch->colorDialog() == nullptr; }));
    const Color stored = settings.selectedColor.get();
    EXPECT_NEAR(stored.red, 1.0, 0.01);
    EXPECT_NEAR(stored.green, 0.5, 0.01);
    EXPECT_NEAR(stored.blue, 0.0, 0.01);
    EXPECT_NEAR(stored.alpha, 0.4, 0.01) << "the alpha chosen is kept";
    EXPECT_NE(database.object("selectedColor"), storedBefore) << "saved at once";

    // Cancelling changes nothing.
    QTest::mouseClick(swatch, Qt::LeftButton);
    dialog = swatch->colorDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(Qt::black);
    // reject closes without a choice, so the black browsed to is never stored.
    dialog->reject();
    EXPECT_EQ(settings.selectedColor.get(), stored);
}

// --- About

TEST_F(TabTest, AboutShowsTheIconNameDescriptionAndThreeFacts) {
    auto &view = show(std::make_unique<AboutSettingsView>());
    EXPECT_EQ(view.iconLabel()->size(), QSize(64, 64));
    ASSERT_FALSE(view.iconLabel()->pixmap().isNull());
    // The pixmap's device-independent size fits inside the 64 by 64 label.
    const QSizeF iconSize = view.iconLabel()->pixmap().deviceIndependentSize();
    EXPECT_LE(iconSize.width(), 64);
    EXPECT_LE(iconSize.height(), 64);
    EXPECT_EQ(view.nameLabel()->text(), "Quorrivel");
    EXPECT_TRUE(view.nameLabel()->font().bold());
    EXPECT_EQ(view.descriptionLabel()->text(), "Screen Annotation & Presentation Tool");

    const QStringList expected{"Built with Qt 6 & X11", "Linux with an X11 session", "System Tray Utility"};
    ASSERT_EQ(view.factRows().size(), 3);
    // leading holds the left edge of the previous row, −1 before the first, so each later row must
    // match it.
    int leading = -1;
    for (int i = 0; i < 3; ++i) {
        QWidget *row = view.factRows()[i];
        auto labels = row->findChildren<QLabel *>();
        ASSERT_EQ(labels.size(), 2);
        EXPECT_FALSE(labels[0]->pixmap().isNull()) << "a symbol of our own";
        EXPECT_EQ(labels[1]->text(), expected[i]);
        const int left = row->mapTo(&view, QPoint(0, 0)).x();
        if (leading >= 0) {
            EXPECT_EQ(left, leading) << "the facts line up at their leading edge";
        }
        leading = left;
    }
    // The icon and the name are centred.
    const auto centreX = [&](QWidget *w) { return w->mapTo(&view, QPoint(w->width() / 2, 0)).x(); };
    // centreX maps a widget's horizontal centre into view coordinates; both centres lie within 2
    // pixels of half the view width.
    EXPECT_NEAR(centreX(view.iconLabel()), view.width() / 2, 2);
    EXPECT_NEAR(centreX(view.nameLabel()), view.width() / 2, 2);
    EXPECT_EQ(view.accessibleName(), "About");
}

TEST_F(TabTest, AboutWithoutAnIconKeepsAnEmptyFrameAndTheSameLayout) {
    AboutSettingsView withIcon;
    // A resource path with no file leaves a null pixmap, and the layout must stay the same.
    AboutSettingsView withoutIcon(QStringLiteral(":/no-such-icon.svg"));
    // Both views are shown at the same size so their geometries can be compared directly.
    for (QWidget *view : {static_cast<QWidget *>(&withIcon), static_cast<QWidget *>(&withoutIcon)}) {
        view->resize(540, 440);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    EXPECT_TRUE(withoutIcon.iconLabel()->pixmap().isNull());
    EXPECT_EQ(withoutIcon.iconLabel()->geometry(), withIcon.iconLabel()->geometry());
    EXPECT_EQ(withoutIcon.nameLabel()->geometry(), withIcon.nameLabel()->geometry());
    EXPECT_EQ(withoutIcon.factRows()[2]->geometry(), withIcon.factRows()[2]->geometry());
}
