// The colour picker on a settings store of its own: what opening it writes,
// how its controls rebuild the drawing colour, and quick-colour editing.
#include "toolbar/ColorPickerView.h"
#include "model/AppSettings.h"
#include "support/TestSupport.h"
#include "toolbar/ColorSwatchView.h"
#include "toolbar/HueSaturationPicker.h"
#include "toolbar/SwatchGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Opaque red, whose hue, saturation and brightness are exactly 0, 1 and 1; also the colour the add
// button appends in the tests below.
const Color pureRed{1, 0, 0, 1};

// Each test gets a fresh temporary file, so settings written in one test never reach another.
struct Picker : testing::Test {
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
    // Every value written to selectedColor, in order, as recorded by the subscription below; tests
    // clear it after their own setup writes so that only the picker's writes are counted.
    std::vector<Color> colorWrites;
    // Declared after colorWrites, so it is destroyed first and its callback never appends to a
    // destroyed vector.
    Cancellable watch =
        settings.selectedColor.subscribeToChanges([this](const Color &c) { colorWrites.push_back(c); });
    std::unique_ptr<ColorPickerView> picker;

    // Replaces any earlier picker, shows it and waits until it is exposed, so geometry, scrolling
    // and clicks behave as on screen. The ASSERT leaves only this helper, not the calling test.
    void open() {
        picker = std::make_unique<ColorPickerView>(settings);
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    }
    void TearDown() override {
        // The picker goes first; then any popup still open, such as a context menu left by
        // clickQuickMenuEntry, is closed so the next test starts without one.
        picker.reset();
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
    std::vector<Color> storedQuickColors() {
        // Read back from the file, as the next start would after a quit.
        database.synchronize();
        Defaults again(file.path());
        AppSettings reloaded(again);
        return reloaded.quickColors.get();
    }
    ColorSwatchView *quickSwatch(int index) {
        // Cells are held as plain widgets; ensureVisible scrolls the picker so that a click on the
        // cell lands on it.
        auto *cell = static_cast<ColorSwatchView *>(picker->quickColorGrid()->cells().at(std::size_t(index)));
        picker->ensureVisible(cell);
        return cell;
    }
    void clickQuickMenuEntry(int index, const char *entry) {
        ColorSwatchView *cell = quickSwatch(index);
        // The context-menu request the window system sends after a right click.
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(10, 10),
                                  cell->mapToGlobal(QPoint(10, 10)));
        // Sent directly, so the test does not depend on how the platform turns a right click into
        // a menu request; the menu then opens as the active popup.
        QApplication::sendEvent(cell, &request);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), "Remove");
        EXPECT_EQ(menu->actions()[1]->text(), "Set as Current");
        // Looked up by object name, such as "remove" or "setAsCurrent", not by its visible text.
        QAction *action = menu->findChild<QAction *>(entry);
        ASSERT_NE(action, nullptr);
        // Clicking the action's centre goes through the menu's own mouse handling, as a user's
        // click would.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
};

// However many quick colours there are, the popover keeps one size and every
// part of it stays inside.
TEST_F(Picker, KeepsItsSizeAndFitsEveryPartWhateverTheQuickColours) {
    QSize first;
    // Zero, a few and many colours; the first pass fixes the size that later passes must match.
    for (int count : {0, 5, 24}) {
        SCOPED_TRACE(count);
        settings.quickColors.set(std::vector<Color>(std::size_t(count), Color{0.2, 0.4, 0.6, 1}));
        open();
        QApplication::processEvents();
        if (first.isEmpty())
            first = picker->size();
        EXPECT_EQ(picker->size(), first);
        // The actual size must be the one the layout asks for, clamped by the minimum and maximum,
        // so nothing stretches or squeezes it.
        EXPECT_EQ(picker->sizeHint().expandedTo(picker->minimumSize()).boundedTo(picker->maximumSize()),
                  first);
        const auto parts = picker->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(parts.isEmpty());
        for (const QWidget *part : parts)
            if (part->isVisible()) {
                // Only direct, visible children are checked, and each must lie wholly inside the
                // popover.
                EXPECT_TRUE(picker->rect().contains(part->geometry())) << part->metaObject()->className();
            }
    }
}

TEST_F(Picker, OpeningOnOpaquePureRedWritesNothing) {
    settings.selectedColor.set(pureRed);
    colorWrites.clear();
    open();
    // Red's components convert exactly, so opening writes nothing and shows full brightness.
    EXPECT_TRUE(colorWrites.empty());
    EXPECT_EQ(picker->hexText(), "#FF0000");
    EXPECT_EQ(picker->brightnessText(), "100%");
}

TEST_F(Picker, OpeningLeavesTheDrawingColourBitIdentical) {
    // Every palette colour (cyan is the default drawing colour) and a few odd ones: the hue,
    // saturation and brightness round trip would change their last bits.
    std::vector<Color> colours = Color::defaultPalette();
    colours.insert(colours.end(),
                   {{0.5, 0.5, 0.5, 1}, {1, 0, 0, 0.5}, {0.2, 0.4, 0.6, 0.8}, {0.1, 0.7, 0.3, 1}});
    for (const Color &colour : colours) {
        SCOPED_TRACE(ColorPickerView::colorHex(colour).toStdString());
        settings.selectedColor.set(colour);
        // Raw stored data taken before opening; the comparison below catches even a write of an
        // equal-looking value.
        const auto storedBefore = database.data("selectedColor");
        colorWrites.clear();
        open();
        EXPECT_TRUE(colorWrites.empty());
        EXPECT_EQ(settings.selectedColor.get(), colour);
        EXPECT_EQ(database.data("selectedColor"), storedBefore);
        // The controls still show the colour's components.
        const Color::HSBA c = colour.hsba();
        // Exact equality with hsba(): each control holds the colour's own components.
        EXPECT_EQ(picker->hue(), c.hue);
        EXPECT_EQ(picker->saturation(), c.saturation);
        EXPECT_EQ(picker->brightness(), c.brightness);
        EXPECT_EQ(picker->alpha(), c.alpha);
        EXPECT_EQ(picker->hexText(), ColorPickerView::colorHex(colour));
        picker.reset();
    }
}

TEST_F(Picker, OpacityAloneKeepsRedGreenAndBlueExactly) {
    const Color cyan = Color::named(NamedColor::cyan);
    settings.selectedColor.set(cyan);
    open();
    QSlider *opacity = picker->opacitySlider();
    picker->ensureVisible(opacity);
    opacity->setFocus();
    // One page step down changes only alpha; the expected value is cyan with the new alpha, so
    // red, green and blue must be untouched.
    QTest::keyClick(opacity, Qt::Key_PageDown);
    ASSERT_EQ(colorWrites.size(), 2u); // the set above, then the slider
    EXPECT_EQ(settings.selectedColor.get(), cyan.withAlpha(picker->alpha()));
    EXPECT_LT(picker->alpha(), 1);
    QTest::keyClick(opacity, Qt::Key_End);
    EXPECT_EQ(settings.selectedColor.get(), cyan) << "back at full opacity: the palette's cyan again";

    // A change of the tint rebuilds the colour from the components.
    QSlider *brightness = picker->brightnessSlider();
    picker->ensureVisible(brightness);
    brightness->setFocus();
    // Home takes brightness to zero, so the rebuilt colour is black while opacity stays full.
    QTest::keyClick(brightness, Qt::Key_Home);
    EXPECT_EQ(settings.selectedColor.get(), (Color{0, 0, 0, 1}));
}

TEST_F(Picker, ShowsTruncatedPercentagesAndHex) {
    settings.selectedColor.set({0.29, 0.29, 0.29, 0.29});
    open();
    // 0.29 times 100 falls just short of 29 in floating point and is truncated, not rounded, to
    // 28; opacity follows the same rule.
    EXPECT_EQ(picker->brightnessText(), "28%");
    EXPECT_EQ(picker->opacityText(), "28%");
    EXPECT_EQ(picker->hexText(), "#494949"); // 73.95 truncated
    picker.reset();
    settings.selectedColor.set({0.5, 0.5, 0.5, 1});
    open();
    // 0.5 × 255 = 127.5, truncated to 127, which is 7F.
    EXPECT_EQ(picker->hexText(), "#7F7F7F");
    EXPECT_EQ(picker->brightnessText(), "50%");
}

TEST_F(Picker, WheelPressRebuildsTheColourWithBrightnessAndOpacityKept) {
    settings.selectedColor.set({0, 0, 0.5, 0.5}); // blue at half brightness and opacity
    open();
    colorWrites.clear();
    HueSaturationPicker *wheel = picker->wheel();
    picker->ensureVisible(wheel);
    const QPointF centre = wheel->wheelSquare().center();
    const double r = wheel->wheelSquare().width() / 2;
    // A point half a radius straight above the centre gives hue 0 and saturation near 0.5; the
    // tolerance allows for the click's pixel rounding.
    QTest::mouseClick(wheel, Qt::LeftButton, {}, QPointF(centre.x(), centre.y() - r / 2).toPoint());
    ASSERT_EQ(colorWrites.size(), 1u);
    EXPECT_NEAR(picker->hue(), 0, 1e-9);
    EXPECT_NEAR(picker->saturation(), 0.5, 0.03);
    const Color written = colorWrites[0];
    EXPECT_NEAR(written.red, 0.5, 1e-9);
    // With hue 0 and brightness 0.5, red equals the brightness and green is 0.5 × (1 −
    // saturation), about 0.25 at saturation 0.5; alpha 0.5 is kept from the old colour.
    EXPECT_NEAR(written.green, 0.5 * (1 - picker->saturation()), 1e-9);
    EXPECT_DOUBLE_EQ(written.alpha, 0.5);
    // The components keep the hue the user chose, even where the colour cannot carry it (black).
    QTest::mouseClick(wheel, Qt::LeftButton, {}, QPointF(centre.x() - r / 2, centre.y()).toPoint());
    EXPECT_NEAR(picker->hue(), 0.75, 0.01);
    const double chosenHue = picker->hue();
    picker->ensureVisible(picker->brightnessSlider());
    picker->brightnessSlider()->setFocus();
    QTest::keyClick(picker->brightnessSlider(), Qt::Key_Home);
    EXPECT_EQ(settings.selectedColor.get(), (Color{0, 0, 0, 0.5}));
    // The hue stays exactly what was clicked, although black has no hue of its own.
    EXPECT_EQ(picker->hue(), chosenHue);
}

TEST_F(Picker, SlidersRebuildTheColourAndOpacityLeavesTheHexAlone) {
    settings.selectedColor.set({0, 1, 0, 1});
    open();
    colorWrites.clear();
    QSlider *brightness = picker->brightnessSlider();
    picker->ensureVisible(brightness);
    brightness->setFocus();
    QTest::keyClick(brightness, Qt::Key_Home);
    ASSERT_EQ(colorWrites.size(), 1u);
    EXPECT_EQ(settings.selectedColor.get(), (Color{0, 0, 0, 1}));
    EXPECT_EQ(picker->brightnessText(), "0%");
    // The wheel is given the new brightness too.
    EXPECT_EQ(picker->wheel()->brightness(), 0);
    QTest::keyClick(brightness, Qt::Key_End);
    // Back at full brightness the colour is green again, which works only because the hue was kept
    // through black.
    EXPECT_EQ(settings.selectedColor.get(), (Color{0, 1, 0, 1})); // the hue survived black
    // The brightness slider is tinted with the current hue at full brightness.
    EXPECT_EQ(brightness->palette().color(QPalette::Highlight), QColor(0, 255, 0));

    QSlider *opacity = picker->opacitySlider();
    picker->ensureVisible(opacity);
    opacity->setFocus();
    const QString hexBefore = picker->hexText();
    QTest::keyClick(opacity, Qt::Key_Home);
    EXPECT_EQ(settings.selectedColor.get(), (Color{0, 1, 0, 0}));
    EXPECT_EQ(picker->opacityText(), "0%");
    // The hex text carries red, green and blue only, so an opacity change leaves it as it was.
    EXPECT_EQ(picker->hexText(), hexBefore);
}

TEST_F(Picker, QuickColourClickStoresThatExactColourOnce) {
    settings.selectedColor.set(pureRed);
    open();
    colorWrites.clear();
    // Index 1 of the quick colours the fresh store holds; its value only needs to differ from the
    // red selected above.
    const Color yellow = settings.quickColors.get().at(1);
    QTest::mouseClick(quickSwatch(1), Qt::LeftButton);
    // Exactly one write, of exactly the stored value, not one rebuilt from the components.
    ASSERT_EQ(colorWrites.size(), 1u);
    EXPECT_EQ(settings.selectedColor.get(), yellow);
    EXPECT_NEAR(picker->hue(), yellow.hsba().hue, 1e-12); // the components follow the new colour
    EXPECT_EQ(picker->hexText(), ColorPickerView::colorHex(yellow));
}

TEST_F(Picker, AddButtonSitsOnTheLastCellWhileFewerThanTenColours) {
    struct Case {
        int count;
        bool hasAdd;
    };
    // No add button with zero colours or with ten; with one to nine it sits inside the last cell.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{9, true}, Case{10, false}}) {
        SCOPED_TRACE(c.count);
        settings.quickColors.set(std::vector<Color>(std::size_t(c.count), Color{0, 0, 1, 1}));
        open();
        EXPECT_EQ(int(picker->quickColorGrid()->cells().size()), c.count);
        EXPECT_EQ(picker->addButton() != nullptr, c.hasAdd);
        if (c.hasAdd) {
            EXPECT_EQ(picker->addButton()->parentWidget(), picker->quickColorGrid()->cells().back());
        }
        // Opening selects no cell, whatever the colours are.
        for (QWidget *cell : picker->quickColorGrid()->cells())
            EXPECT_FALSE(static_cast<ColorSwatchView *>(cell)->isSelected());
        picker.reset();
    }
}

TEST_F(Picker, AddingAppendsTheDrawingColourUpToTen) {
    settings.selectedColor.set(pureRed);
    // Two free places: the first click gives nine colours, the second ten.
    settings.quickColors.set(std::vector<Color>(8, Color{0, 0, 1, 1}));
    open();
    picker->ensureVisible(picker->addButton());
    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    ASSERT_EQ(settings.quickColors.get().size(), 9u);
    picker->ensureVisible(picker->addButton());
    // Duplicates are allowed, so the same colour becomes a second entry.
    QTest::mouseClick(picker->addButton(), Qt::LeftButton); // the same colour again: a second entry
    const auto stored = storedQuickColors();
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored[8], pureRed);
    EXPECT_EQ(stored[9], pureRed);
    // At ten colours the add button is gone.
    EXPECT_EQ(picker->addButton(), nullptr);
    // Ten colours: eight in the first row, two at the left of the second.
    SwatchGrid *grid = picker->quickColorGrid();
    // Same x means same column, and a larger y means a later row.
    EXPECT_EQ(grid->rows(), 2);
    EXPECT_EQ(grid->cellCentre(8).x(), grid->cellCentre(0).x());
    EXPECT_EQ(grid->cellCentre(9).x(), grid->cellCentre(1).x());
    EXPECT_GT(grid->cellCentre(8).y(), grid->cellCentre(7).y());
    EXPECT_EQ(grid->cellCentre(7).y(), grid->cellCentre(0).y());
}

TEST_F(Picker, RemoveMovesLaterColoursUpAndStoresTheList) {
    const std::vector<Color> three{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    settings.quickColors.set(three);
    open();
    // Removing the first of three moves the other two up one place; the list read back from the
    // file must show that.
    clickQuickMenuEntry(0, "remove");
    const auto stored = storedQuickColors();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], three[1]);
    EXPECT_EQ(stored[1], three[2]);
    ASSERT_EQ(picker->quickColorGrid()->cells().size(), 2u);
    EXPECT_EQ(static_cast<ColorSwatchView *>(picker->quickColorGrid()->cells()[1])->color(), three[2]);
    // With two colours left, the add button moves to the new last cell.
    EXPECT_EQ(picker->addButton()->parentWidget(), picker->quickColorGrid()->cells()[1]);
}

TEST_F(Picker, SetAsCurrentActsLikeAClick) {
    const std::vector<Color> three{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    settings.quickColors.set(three);
    settings.selectedColor.set(pureRed);
    open();
    // Only the selected colour changes; the quick-colour list stays as it was.
    clickQuickMenuEntry(2, "setAsCurrent");
    EXPECT_EQ(settings.selectedColor.get(), three[2]);
    EXPECT_EQ(settings.quickColors.get(), three);
}

TEST_F(Picker, EmptyQuickColoursOfferNoWayToAdd) {
    settings.quickColors.set({});
    open();
    EXPECT_TRUE(picker->quickColorGrid()->cells().empty());
    EXPECT_EQ(picker->addButton(), nullptr);
    // An empty grid asks for no height at this width, so it takes no room in the popover.
    EXPECT_EQ(picker->quickColorGrid()->heightForWidth(248), 0);
}

} // namespace
