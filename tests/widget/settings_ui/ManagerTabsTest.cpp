/*
 * Checks the cursor halo and spotlight settings tabs against a real settings store and real
 * managers. Each fixture owns a temporary settings file, the Defaults database over it, the
 * AppSettings store and both managers. A tab is built through makeTab and kept until closeTab or
 * the next makeTab. record logs every assignment of a Boolean property into log, so a test can
 * compare the exact order of manager and store writes. Showing a tab hands the stored on/off flags
 * and look to the manager. Afterwards the switches drive the manager at once and the store follows
 * after settle, which is why most store checks come after it.
 */
#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "settings_ui/ColorPickerRow.h"
#include "settings_ui/CursorSettingsView.h"
#include "settings_ui/SpotlightSettingsView.h"
#include "settings_ui/SwitchButton.h"
#include "spotlight/SpotlightManager.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The halo and spotlight tabs over a store and managers of their own.
class ManagerTabTest : public ::testing::Test {
protected:
    // Every assignment of a published Boolean, in order, as "name=value".
    template <typename Property> void record(const char *name, Property &property) {
        // The token is kept in m_tokens, so the subscription lasts as long as the fixture. The
        // lambda keeps name as a pointer, so it must outlive the fixture, as the string literals
        // passed in do.
        m_tokens.push_back(property.subscribeToChanges(
            [this, name](const bool &on) { log.push_back(std::string(name) + (on ? "=on" : "=off")); }));
    }

    // Builds the view from the fixture's store plus the given manager, at the settings content
    // size, and waits until it is exposed. A check made right after it, as at the end of the reset
    // test, therefore already sees what showing did. The new view is constructed before the
    // assignment releases the previous one.
    template <typename View, typename... Args> View *makeTab(Args &...args) {
        m_view = std::make_unique<View>(settings, args...);
        m_view->resize(540, 440);
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        // The view is held as a QWidget, so it is cast back to the type just made.
        return static_cast<View *>(m_view.get());
    }
    // Destroying the tab ends its bindings; the halo switch test shows that the store no longer
    // follows the manager after this.
    void closeTab() { m_view.reset(); }

    // The change handlers look at the flags on the next turn of the event loop.
    static void settle() { QTest::qWait(20); }

    // Construction follows declaration order: the file path feeds the database, the database feeds
    // the store, and the store feeds both managers.
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
    CursorHighlightManager halo{settings};
    SpotlightManager spotlight{settings};
    std::vector<std::string> log;

private:
    // Declared after the managers, so the subscriptions and the tab are destroyed before the
    // objects they observe.
    std::vector<Cancellable> m_tokens;
    std::unique_ptr<QWidget> m_view;
};

} // namespace

// --- Cursor Halo

TEST_F(ManagerTabTest, HaloTabShowsTheDefaults) {
    auto *tab = makeTab<CursorSettingsView>(halo);
    EXPECT_EQ(tab->navigationTitle(), "Cursor Halo Settings");
    EXPECT_EQ(tab->sectionHeaders(), (QStringList{"Cursor Halo", "Click Animation"}));
    EXPECT_FALSE(tab->enableToggle()->isChecked());
    EXPECT_EQ(tab->shapePicker()->currentText(), "Ring");
    EXPECT_EQ(tab->shapePicker()->count(), 3);
    EXPECT_EQ(tab->shapePicker()->itemText(2), "Rhombus");
    // The size slider's position is the size less ten, so position 30 reads 40. The value label
    // and the slider track keep fixed widths of 40 and 150.
    EXPECT_EQ(tab->sizeSlider()->slider()->value() + 10, 40);
    EXPECT_EQ(tab->sizeSlider()->valueLabel()->text(), "40");
    EXPECT_EQ(tab->sizeSlider()->valueLabel()->width(), 40);
    EXPECT_EQ(tab->sizeSlider()->slider()->parentWidget()->width(), 150);
    EXPECT_EQ(tab->colorRow()->color(), Color::named(NamedColor::cyan));
    EXPECT_EQ(tab->colorRow()->title(), "Halo Color");
    EXPECT_EQ(tab->animationPicker()->currentText(), "Pulse");
    EXPECT_EQ(tab->animationPicker()->itemText(1), "Ripple");
    EXPECT_EQ(tab->animationPicker()->itemText(2), "None");
    EXPECT_EQ(tab->enableToggle()->accessibleName(), "Enable Cursor Halo");
    EXPECT_EQ(tab->animationPicker()->accessibleName(), "Animation Type");
}

TEST_F(ManagerTabTest, ShowingTheHaloTabHandsTheStoredStateToTheManager) {
    const struct {
        bool stored;
        bool running;
        std::vector<std::string> managerLog; // the manager's assignments while the tab is made
        int storeWrites;                     // writes of the stored flag afterwards
    } cases[] = {
        {true, false, {"halo=on"}, 1},   // left on at the last run: comes back on, stored again
        {false, true, {"halo=off"}, 1},  // on after a reset: the tab stops it
        {true, true, {"halo=on"}, 0},    // nothing changes: nothing is stored
        {false, false, {"halo=off"}, 0}, // every assignment happens, equal or not
    };
    record("halo", halo.isEnabled);
    for (const auto &c : cases) {
        settings.isCursorHaloEnabled.set(c.stored);
        halo.isEnabled.set(c.running);
        // Both look values differ from the store's 40 and ring, so the checks below show that
        // showing the tab copies the look to the manager as well.
        halo.haloSize.set(99); // a look the store does not have
        halo.haloShape.set(HaloShape::squircle);
        // Clearing here drops the entry that the set just above logged, so only assignments made
        // while the tab is shown remain.
        log.clear();
        int storeWrites = 0;
        // Subscribed after the stored flag was set, so that set is not counted. The first two
        // cases show that the store is written once when the manager's flag really changed, even
        // when the value written equals the stored one.
        Cancellable token = settings.isCursorHaloEnabled.subscribeToChanges([&](bool) { ++storeWrites; });

        auto *tab = makeTab<CursorSettingsView>(halo);
        settle();
        EXPECT_EQ(log, c.managerLog) << c.stored << c.running;
        // Whatever ran before, the manager, the switch and the store all end with the stored
        // value.
        EXPECT_EQ(halo.isEnabled.get(), c.stored);
        EXPECT_EQ(tab->enableToggle()->isChecked(), c.stored);
        EXPECT_EQ(settings.isCursorHaloEnabled.get(), c.stored);
        EXPECT_EQ(storeWrites, c.storeWrites) << c.stored << c.running;
        // The look comes along: the manager holds the stored values again.
        EXPECT_EQ(halo.haloSize.get(), 40);
        EXPECT_EQ(halo.haloShape.get(), HaloShape::ring);
        // Closing before the next case keeps only one tab bound to the manager and the store at a
        // time.
        closeTab();
    }
}

TEST_F(ManagerTabTest, HaloSwitchDrivesTheManagerAndLaterChangesAreStored) {
    auto *tab = makeTab<CursorSettingsView>(halo);
    settle();
    // The click sets the manager at once, while the store is checked only after settle.
    QTest::mouseClick(tab->enableToggle(), Qt::LeftButton);
    EXPECT_TRUE(halo.isEnabled.get()) << "the switch is bound to the manager";
    settle();
    EXPECT_TRUE(settings.isCursorHaloEnabled.get());
    // The value reaches the database behind the settings file, not only the in-memory option.
    EXPECT_EQ(database.boolValue("isCursorHaloEnabled"), true);

    // From the tray or a shortcut while the tab is shown: the switch moves and the store follows.
    halo.isEnabled.set(false);
    // An assignment to the manager moves the switch at once; the store follows after the next
    // turn.
    EXPECT_FALSE(tab->enableToggle()->isChecked());
    settle();
    EXPECT_FALSE(settings.isCursorHaloEnabled.get());

    // On and off again within one turn is no change.
    int storeWrites = 0;
    Cancellable token = settings.isCursorHaloEnabled.subscribeToChanges([&](bool) { ++storeWrites; });
    // Both assignments land in the same turn, so when the handler looks, the flag is back at its
    // stored value and nothing is written.
    halo.isEnabled.set(true);
    halo.isEnabled.set(false);
    settle();
    EXPECT_EQ(storeWrites, 0);

    // Once the tab is gone, the store no longer follows the manager.
    closeTab();
    // The manager changes with no tab shown; the store keeps its earlier off value.
    halo.isEnabled.set(true);
    settle();
    EXPECT_FALSE(settings.isCursorHaloEnabled.get());
}

TEST_F(ManagerTabTest, HaloLookIsHandedOverOnlyWhenTheTabIsShown) {
    auto *tab = makeTab<CursorSettingsView>(halo);
    int shapeAssignments = 0;
    // Subscribed after the tab was shown, so only the keyboard change below is counted.
    Cancellable token = halo.haloShape.subscribeToChanges([&](HaloShape) { ++shapeAssignments; });
    tab->shapePicker()->setFocus();
    // Down moves one item, from Ring to the second shape. The store changes at once and the
    // manager follows through its own subscription, so the count is one.
    QTest::keyClick(tab->shapePicker(), Qt::Key_Down);
    EXPECT_EQ(settings.haloShape.get(), HaloShape::squircle);
    EXPECT_EQ(halo.haloShape.get(), HaloShape::squircle);
    EXPECT_EQ(shapeAssignments, 1) << "through the manager's own subscription only";

    tab->animationPicker()->setFocus();
    // End selects the last animation, None.
    QTest::keyClick(tab->animationPicker(), Qt::Key_End);
    EXPECT_EQ(settings.clickAnimationType.get(), ClickAnimationType::none);

    QSlider *size = tab->sizeSlider()->slider();
    size->setFocus();
    // Right steps one unit from 40 to 41 and the label follows; End then goes to the top of the
    // range, 100.
    QTest::keyClick(size, Qt::Key_Right);
    EXPECT_EQ(settings.haloSize.get(), 41);
    EXPECT_EQ(tab->sizeSlider()->valueLabel()->text(), "41");
    QTest::keyClick(size, Qt::Key_End);
    EXPECT_EQ(settings.haloSize.get(), 100);

    EXPECT_EQ(settings.haloColor.get(), Color::named(NamedColor::cyan)) << "the colour is only shown";
}

TEST_F(ManagerTabTest, HaloColourRowShowsTheStoredColourAndOffersNoEditor) {
    // Set before the tab exists, so the row starts out red.
    settings.haloColor.set(Color::named(NamedColor::red));
    auto *tab = makeTab<CursorSettingsView>(halo);
    QWidget *circle = tab->colorRow()->circle();
    EXPECT_EQ(circle->size(), QSize(24, 24));
    // The centre pixel of the 24 by 24 disc is the stored colour.
    EXPECT_EQ(circle->grab().toImage().pixelColor(12, 12), Color::named(NamedColor::red).toQColor());
    EXPECT_EQ(circle->accessibleName(), "Halo Color");

    // Clicking the disc opens no modal colour dialog and leaves the store as it was.
    QTest::mouseClick(circle, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no colour dialog";
    EXPECT_EQ(settings.haloColor.get(), Color::named(NamedColor::red));

    // A colour set elsewhere shows; a transparent one leaves only the faint outline.
    settings.haloColor.set(Color::named(NamedColor::clear));
    const QImage clear = circle->grab().toImage();
    // With a clear colour the centre pixel matches the corner at (0, 0), so nothing opaque is
    // painted over the ground there.
    EXPECT_EQ(clear.pixelColor(12, 12), clear.pixelColor(0, 0)) << "the ground shows through the disc";
}

// --- Spotlight & Zoom

TEST_F(ManagerTabTest, SpotlightTabShowsTheDefaults) {
    auto *tab = makeTab<SpotlightSettingsView>(spotlight);
    EXPECT_EQ(tab->navigationTitle(), "Spotlight & Zoom Settings");
    EXPECT_EQ(tab->accessibleName(), "Spotlight & Zoom Settings");
    EXPECT_EQ(tab->sectionHeaders(), (QStringList{"Spotlight", "Zoom Lens"}));
    // One row per slider: its expected value text, the fixed width of that text, and the name used
    // both as accessible name and as caption.
    const struct {
        ValueSlider *slider;
        const char *text;
        int textWidth;
        const char *name;
    } sliders[] = {
        {tab->intensitySlider(), "70%", 50, "Dimming Intensity"},
        {tab->radiusSlider(), "150", 50, "Cutout Radius"},
        {tab->windowSizeSlider(), "200pt", 60, "Window Size"},
        {tab->offsetXSlider(), "30pt", 50, "Offset X (Right)"},
        {tab->offsetYSlider(), "30pt", 50, "Offset Y (Up)"},
    };
    for (const auto &s : sliders) {
        EXPECT_EQ(s.slider->valueLabel()->text(), s.text) << s.name;
        EXPECT_EQ(s.slider->valueLabel()->width(), s.textWidth) << s.name;
        EXPECT_EQ(s.slider->slider()->parentWidget()->width(), 150) << s.name;
        EXPECT_EQ(s.slider->slider()->accessibleName(), s.name);
        EXPECT_EQ(tab->captionOf(s.slider)->text(), s.name);
    }
    // The position is a step index. With 0.7 at position 12 and a step of 0.05, as the Left key
    // shows below, the grid starts at 0.7 − 12 × 0.05 = 0.1.
    EXPECT_EQ(tab->intensitySlider()->slider()->value(), 12);
    EXPECT_EQ(tab->magnificationPicker()->currentText(), "2x");
    EXPECT_EQ(tab->magnificationPicker()->count(), 4);
    EXPECT_EQ(tab->magnificationPicker()->itemText(0), "1.5x");
    EXPECT_TRUE(tab->crosshairToggle()->isChecked());
    EXPECT_FALSE(tab->spotlightToggle()->isChecked());
    EXPECT_FALSE(tab->zoomToggle()->isChecked());
}

TEST_F(ManagerTabTest, SpotlightValueTextsTruncate) {
    const struct {
        double intensity;
        const char *text;
    } cases[] = {{0.1, "10%"}, {0.95, "95%"}, {0.29, "28%"}, {0.555, "55%"}};
    auto *tab = makeTab<SpotlightSettingsView>(spotlight);
    for (const auto &c : cases) {
        settings.spotlightIntensity.set(c.intensity);
        EXPECT_EQ(tab->intensitySlider()->valueLabel()->text(), c.text) << c.intensity;
    }
    // 12.9 and 499.99 likewise drop their fractions and read 12pt and 499.
    settings.zoomWindowOffsetY.set(12.9);
    EXPECT_EQ(tab->offsetYSlider()->valueLabel()->text(), "12pt");
    settings.spotlightRadius.set(499.99);
    EXPECT_EQ(tab->radiusSlider()->valueLabel()->text(), "499");
}

TEST_F(ManagerTabTest, ShowingTheSpotlightTabSwitchesTheSpotlightFirstThenTheLens) {
    // Stored before recording starts, so the log below holds only what showing the tab does.
    settings.isSpotlightEnabled.set(true);
    settings.isZoomEnabled.set(true);
    record("spotlight", spotlight.isSpotlightEnabled);
    record("zoom", spotlight.isZoomEnabled);
    record("stored spotlight", settings.isSpotlightEnabled);
    record("stored zoom", settings.isZoomEnabled);

    auto *tab = makeTab<SpotlightSettingsView>(spotlight);
    settle();
    // The manager first, the store after it, each flag once.
    EXPECT_EQ(log, (std::vector<std::string>{"spotlight=on", "zoom=on", "stored spotlight=on", "stored zoom=on"}));
    EXPECT_TRUE(tab->spotlightToggle()->isChecked());
    EXPECT_TRUE(tab->zoomToggle()->isChecked());
    closeTab();

    // Shown again with the lens on: the lens is started again, and nothing is stored.
    log.clear();
    // Taken before the second showing. It rises by one because showing starts the lens again even
    // though its flag is already on.
    const auto generation = spotlight.zoomGeneration();
    makeTab<SpotlightSettingsView>(spotlight);
    settle();
    // The stored flags already match, so only the manager's assignments appear and no store
    // entries.
    EXPECT_EQ(log, (std::vector<std::string>{"spotlight=on", "zoom=on"}));
    EXPECT_EQ(spotlight.zoomGeneration(), generation + 1);
}

TEST_F(ManagerTabTest, SpotlightSwitchesDriveTheManagerAndTheOtherControlsOnlyTheStore) {
    auto *tab = makeTab<SpotlightSettingsView>(spotlight);
    settle();
    // Each zoom click reaches the manager at once and the store only after settle.
    QTest::mouseClick(tab->zoomToggle(), Qt::LeftButton);
    EXPECT_TRUE(spotlight.isZoomEnabled.get());
    settle();
    EXPECT_TRUE(settings.isZoomEnabled.get());
    QTest::mouseClick(tab->zoomToggle(), Qt::LeftButton);
    EXPECT_FALSE(spotlight.isZoomEnabled.get()) << "the lens stops at once";
    settle();
    EXPECT_FALSE(settings.isZoomEnabled.get());

    // The tray or a shortcut switches the spotlight while the tab is shown.
    spotlight.toggleSpotlight();
    EXPECT_TRUE(tab->spotlightToggle()->isChecked());
    settle();
    EXPECT_TRUE(settings.isSpotlightEnabled.get());

    // Sliders, the picker and the crosshair switch write the store alone.
    record("spotlight", spotlight.isSpotlightEnabled);
    record("zoom", spotlight.isZoomEnabled);
    QSlider *radius = tab->radiusSlider()->slider();
    radius->setFocus();
    // One step right moves the radius from 150 to 160; the manager's radius follows from the
    // store.
    QTest::keyClick(radius, Qt::Key_Right);
    EXPECT_EQ(settings.spotlightRadius.get(), 160);
    EXPECT_EQ(spotlight.spotlightRadius.get(), 160) << "the manager follows the store";
    QSlider *intensity = tab->intensitySlider()->slider();
    intensity->setFocus();
    // One step left from 0.7 gives 0.65, shown as 65%.
    QTest::keyClick(intensity, Qt::Key_Left);
    EXPECT_EQ(settings.spotlightIntensity.get(), 0.65);
    EXPECT_EQ(tab->intensitySlider()->valueLabel()->text(), "65%");
    QSlider *size = tab->windowSizeSlider()->slider();
    size->setFocus();
    QTest::keyClick(size, Qt::Key_End);
    EXPECT_EQ(settings.zoomWindowSize.get(), 500);
    QSlider *offsetX = tab->offsetXSlider()->slider();
    offsetX->setFocus();
    // One step right from 30 gives 35.
    QTest::keyClick(offsetX, Qt::Key_Right);
    EXPECT_EQ(settings.zoomWindowOffsetX.get(), 35);
    tab->magnificationPicker()->setFocus();
    QTest::keyClick(tab->magnificationPicker(), Qt::Key_End);
    EXPECT_EQ(settings.magnificationFactor.get(), MagnificationFactor::x8);
    // The factor is saved in the database as its text, "8x".
    EXPECT_EQ(database.string("magnificationFactor"), "8x");
    QTest::mouseClick(tab->crosshairToggle(), Qt::LeftButton);
    EXPECT_FALSE(settings.showZoomCrosshair.get());
    settle();
    // After a turn the log is still empty, so none of these controls assigned either on/off flag.
    EXPECT_TRUE(log.empty()) << "the on/off flags were not touched";
}

TEST_F(ManagerTabTest, ResetKeepsTheManagerUntilTheTabIsShownAgain) {
    auto *tab = makeTab<SpotlightSettingsView>(spotlight);
    QTest::mouseClick(tab->spotlightToggle(), Qt::LeftButton);
    settle();
    // ASSERT because the reset below must start from a stored on.
    ASSERT_TRUE(settings.isSpotlightEnabled.get());
    settings.spotlightRadius.set(300);

    // The reset writes only the store. The manager keeps running, and the switch, which is bound
    // to the manager, stays on.
    settings.resetToDefaults();
    settle();
    EXPECT_FALSE(settings.isSpotlightEnabled.get());
    EXPECT_TRUE(spotlight.isSpotlightEnabled.get());
    EXPECT_TRUE(tab->spotlightToggle()->isChecked()) << "the switch shows the manager";
    EXPECT_EQ(tab->radiusSlider()->valueLabel()->text(), "150") << "store-bound controls show the defaults";
    closeTab();

    // Showing again hands the reset store's off flag to the manager, without a settle.
    makeTab<SpotlightSettingsView>(spotlight);
    EXPECT_FALSE(spotlight.isSpotlightEnabled.get()) << "the next showing switches the spotlight off";
}
