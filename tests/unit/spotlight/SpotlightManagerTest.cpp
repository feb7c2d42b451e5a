/*
 * Checks how SpotlightManager relates to an AppSettings store backed by a temporary settings file.
 * The manager copies the spotlight look (intensity, radius, magnification) from the store and
 * keeps following later store writes, but both of its enabled flags start off whatever the store
 * holds. Toggles and assignments notify through objectWillChange, and every zoom-flag assignment
 * advances zoomGeneration. updateSettings assigns only the optional arguments it is given: look
 * values go to the manager, and zoom-window and crosshair options go to the store and its
 * database.
 */
#include "spotlight/SpotlightManager.h"
#include "model/AppSettings.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class SpotlightManagerTest : public ::testing::Test {
protected:
    // Declared in construction order: the file must exist before Defaults opens its path, and
    // Defaults before AppSettings wraps it.
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
};

} // namespace

TEST_F(SpotlightManagerTest, SpotlightManagerTakesTheStoredLookButStartsOff) {
    settings.spotlightIntensity.set(0.4);
    settings.spotlightRadius.set(220);
    settings.magnificationFactor.set(MagnificationFactor::x4);
    settings.isSpotlightEnabled.set(true);
    settings.isZoomEnabled.set(true);

    SpotlightManager spotlight(settings);
    EXPECT_FALSE(spotlight.isSpotlightEnabled.get());
    EXPECT_FALSE(spotlight.isZoomEnabled.get());
    EXPECT_EQ(spotlight.zoomGeneration(), 0);
    EXPECT_DOUBLE_EQ(spotlight.spotlightIntensity.get(), 0.4);
    EXPECT_DOUBLE_EQ(spotlight.spotlightRadius.get(), 220);
    EXPECT_EQ(spotlight.magnificationFactor.get(), MagnificationFactor::x4);

    // No call is needed here: a store write made after construction reaches the manager's own
    // value.
    settings.spotlightIntensity.set(0.5);
    EXPECT_DOUBLE_EQ(spotlight.spotlightIntensity.get(), 0.5);
    settings.zoomWindowSize.set(300); // not one of the manager's subscriptions
    settings.isSpotlightEnabled.set(false);
    EXPECT_FALSE(spotlight.isSpotlightEnabled.get());
}

TEST_F(SpotlightManagerTest, TogglesFlipTheFlagsAndEveryZoomAssignmentRaisesTheGeneration) {
    SpotlightManager spotlight(settings);
    QSignalSpy willChange(&spotlight, &SpotlightManager::objectWillChange);

    spotlight.toggleSpotlight();
    EXPECT_TRUE(spotlight.isSpotlightEnabled.get());
    spotlight.toggleSpotlight();
    EXPECT_FALSE(spotlight.isSpotlightEnabled.get());
    EXPECT_EQ(spotlight.zoomGeneration(), 0) << "the spotlight does not touch the lens generation";

    spotlight.toggleZoom();
    EXPECT_TRUE(spotlight.isZoomEnabled.get());
    EXPECT_EQ(spotlight.zoomGeneration(), 1);
    spotlight.isZoomEnabled.set(true); // assigning the same value counts too
    EXPECT_EQ(spotlight.zoomGeneration(), 2);
    spotlight.toggleZoom();
    EXPECT_FALSE(spotlight.isZoomEnabled.get());
    EXPECT_EQ(spotlight.zoomGeneration(), 3);
    // Five: two spotlight toggles plus three zoom assignments, the one that repeats the current
    // value included.
    EXPECT_EQ(willChange.count(), 5);
}

TEST_F(SpotlightManagerTest, UpdateSettingsAssignsOnlyThePresentValues) {
    SpotlightManager spotlight(settings);
    QSignalSpy willChange(&spotlight, &SpotlightManager::objectWillChange);
    QSignalSpy storeWillChange(&settings, &AppSettings::objectWillChange);

    // No arguments means no assignments, so neither object notifies.
    spotlight.updateSettings();
    EXPECT_EQ(willChange.count(), 0);
    EXPECT_EQ(storeWillChange.count(), 0);

    // The crosshair alone goes to the store and leaves the manager untouched.
    spotlight.updateSettings(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             false);
    EXPECT_FALSE(settings.showZoomCrosshair.get());
    // A fallback of true makes this check fail unless false was really written under the key in
    // the database.
    EXPECT_FALSE(database.boolValue(rawValue(SettingsKey::showZoomCrosshair)).value_or(true));
    EXPECT_EQ(willChange.count(), 0);

    // Arguments are intensity, radius, magnification, zoom window size, its x and y offsets, then
    // the crosshair flag; only the first three are the manager's, hence three notifications.
    spotlight.updateSettings(0.3, 90, MagnificationFactor::x8, 260, 12, 14, true);
    EXPECT_DOUBLE_EQ(spotlight.spotlightIntensity.get(), 0.3);
    EXPECT_DOUBLE_EQ(spotlight.spotlightRadius.get(), 90);
    EXPECT_EQ(spotlight.magnificationFactor.get(), MagnificationFactor::x8);
    EXPECT_EQ(willChange.count(), 3);
    // The look values are the manager's own: the store keeps its options.
    EXPECT_DOUBLE_EQ(settings.spotlightIntensity.get(), 0.7);
    EXPECT_DOUBLE_EQ(settings.zoomWindowSize.get(), 260);
    EXPECT_DOUBLE_EQ(settings.zoomWindowOffsetX.get(), 12);
    EXPECT_DOUBLE_EQ(settings.zoomWindowOffsetY.get(), 14);
    EXPECT_TRUE(settings.showZoomCrosshair.get());
    EXPECT_DOUBLE_EQ(database.doubleValue(rawValue(SettingsKey::zoomWindowSize)).value_or(0), 260);
}
