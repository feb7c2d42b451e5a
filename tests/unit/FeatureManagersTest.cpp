/*
 * Tests that the cursor halo and spotlight managers copy their look from AppSettings when built,
 * follow later assignments to the options they subscribe to, and leave their on/off flags off
 * whatever the store holds. Each test gets a fresh settings store over a temporary file from the
 * fixture. A QSignalSpy on objectWillChange counts the announcements; every assignment counts,
 * even one of an equal value. One test lets managers die before the store, and only the survivors
 * must still react.
 */
#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "spotlight/SpotlightManager.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Members are built in declaration order: the temporary file, then the Defaults database over its
// path, then AppSettings over the database. Moving a member above the one it reads would hand it
// an unbuilt object.
class FeatureManagersTest : public ::testing::Test {
protected:
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
};

} // namespace

TEST_F(FeatureManagersTest, HaloManagerTakesTheStoredLookButStartsOff) {
    settings.haloShape.set(HaloShape::rhombus);
    settings.haloColor.set(Color::named(NamedColor::orange));
    settings.haloSize.set(64);
    settings.clickAnimationType.set(ClickAnimationType::ripple);
    // The stored on/off option is set to true so that the manager starting off cannot come from a
    // false stored value.
    settings.isCursorHaloEnabled.set(true);

    CursorHighlightManager halo(settings);
    // The four look options below carry non-default values, so each equality shows a value read
    // from the store.
    EXPECT_FALSE(halo.isEnabled.get()) << "the stored on/off option is not applied";
    EXPECT_EQ(halo.haloShape.get(), HaloShape::rhombus);
    EXPECT_EQ(halo.haloColor.get(), Color::named(NamedColor::orange));
    EXPECT_EQ(halo.haloSize.get(), 64);
    EXPECT_EQ(halo.clickAnimationType.get(), ClickAnimationType::ripple);
}

TEST_F(FeatureManagersTest, HaloManagerFollowsEveryLaterAssignmentAtOnce) {
    // The halo size is set to 40 below; the existing note says this equals the current value, and
    // it still produces one announcement.
    CursorHighlightManager halo(settings);
    QSignalSpy willChange(&halo, &CursorHighlightManager::objectWillChange);
    settings.haloSize.set(40); // equal to the current value: still announced
    // One announcement so far, from the size assignment alone.
    EXPECT_EQ(willChange.count(), 1);
    settings.haloShape.set(HaloShape::squircle);
    EXPECT_EQ(halo.haloShape.get(), HaloShape::squircle);
    settings.clickAnimationType.set(ClickAnimationType::none);
    EXPECT_EQ(halo.clickAnimationType.get(), ClickAnimationType::none);
    // Three announcements: one each for size, shape and click animation.
    EXPECT_EQ(willChange.count(), 3);
    settings.isCursorHaloEnabled.set(true);
    EXPECT_FALSE(halo.isEnabled.get()) << "the manager does not follow the stored on/off option";
    // The count stays at 3, so assigning the stored on/off option reaches no subscription of the
    // manager.
    EXPECT_EQ(willChange.count(), 3);
}

TEST_F(FeatureManagersTest, HaloEnabledAnnouncesEveryAssignmentAndStopTrackingKeepsIt) {
    CursorHighlightManager halo(settings);
    QSignalSpy willChange(&halo, &CursorHighlightManager::objectWillChange);
    // Each subscriber call: the new value and what the property held at that moment.
    std::vector<std::pair<bool, bool>> heard;
    // The subscriber records both the new value and what the property held at that moment. Keeping
    // the token alive keeps the subscription running for the whole test.
    Cancellable token =
        halo.isEnabled.subscribeToChanges([&](bool on) { heard.emplace_back(on, halo.isEnabled.get()); });
    halo.isEnabled.set(true);
    halo.isEnabled.set(false);
    halo.isEnabled.set(false);
    // Each pair reads (value passed to the subscriber, value the property held). The first call
    // hears true while the property still holds false, so subscribers run before the value is
    // stored. The third assignment repeats false and is still heard.
    EXPECT_EQ(heard, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, false}}));
    // Three assignments, three announcements, the repeated false included.
    EXPECT_EQ(willChange.count(), 3);

    halo.isEnabled.set(true);
    halo.stopTracking();
    // The flag set just before stopTracking is still true afterwards.
    EXPECT_TRUE(halo.isEnabled.get());
}

TEST_F(FeatureManagersTest, AManagerGoneBeforeTheStoreNoLongerListens) {
    CursorHighlightManager survivingHalo(settings);
    SpotlightManager survivingSpotlight(settings);
    {
        // These two managers subscribe to the same store and are destroyed at the end of this
        // block, before any assignment below.
        CursorHighlightManager halo(settings);
        SpotlightManager spotlight(settings);
    }
    // The departed managers' subscriptions ended with them (the sanitizer build
    // would stop on a write into a freed manager); the others still follow.
    settings.haloShape.set(HaloShape::squircle);
    settings.magnificationFactor.set(MagnificationFactor::x8);
    EXPECT_EQ(survivingHalo.haloShape.get(), HaloShape::squircle);
    EXPECT_EQ(survivingSpotlight.magnificationFactor.get(), MagnificationFactor::x8);
}

TEST_F(FeatureManagersTest, SpotlightManagerTakesTheStoredLookButStartsOff) {
    settings.spotlightIntensity.set(0.4);
    settings.spotlightRadius.set(220);
    settings.magnificationFactor.set(MagnificationFactor::x4);
    settings.isSpotlightEnabled.set(true);
    settings.isZoomEnabled.set(true);

    SpotlightManager spotlight(settings);
    // Both stored flags were true, yet both start false.
    EXPECT_FALSE(spotlight.isSpotlightEnabled.get());
    EXPECT_FALSE(spotlight.isZoomEnabled.get());
    // The lens generation starts at 0 before any zoom assignment.
    EXPECT_EQ(spotlight.zoomGeneration(), 0);
    EXPECT_DOUBLE_EQ(spotlight.spotlightIntensity.get(), 0.4);
    EXPECT_DOUBLE_EQ(spotlight.spotlightRadius.get(), 220);
    EXPECT_EQ(spotlight.magnificationFactor.get(), MagnificationFactor::x4);

    settings.spotlightIntensity.set(0.5);
    // A later store assignment reaches the manager at once.
    EXPECT_DOUBLE_EQ(spotlight.spotlightIntensity.get(), 0.5);
    settings.zoomWindowSize.set(300); // not one of the manager's subscriptions
    settings.isSpotlightEnabled.set(false);
    // The stored flag was set to false, and the manager's flag was already false, so this holds
    // whether or not the manager follows the stored flag.
    EXPECT_FALSE(spotlight.isSpotlightEnabled.get());
}

TEST_F(FeatureManagersTest, TogglesFlipTheFlagsAndEveryZoomAssignmentRaisesTheGeneration) {
    SpotlightManager spotlight(settings);
    QSignalSpy willChange(&spotlight, &SpotlightManager::objectWillChange);

    spotlight.toggleSpotlight();
    EXPECT_TRUE(spotlight.isSpotlightEnabled.get());
    spotlight.toggleSpotlight();
    EXPECT_FALSE(spotlight.isSpotlightEnabled.get());
    // Two spotlight toggles leave the generation at 0.
    EXPECT_EQ(spotlight.zoomGeneration(), 0) << "the spotlight does not touch the lens generation";

    spotlight.toggleZoom();
    EXPECT_TRUE(spotlight.isZoomEnabled.get());
    // Each zoom assignment adds one to the generation: the toggle takes it to 1, assigning the
    // equal value true takes it to 2, and the second toggle takes it to 3.
    EXPECT_EQ(spotlight.zoomGeneration(), 1);
    spotlight.isZoomEnabled.set(true); // assigning the same value counts too
    EXPECT_EQ(spotlight.zoomGeneration(), 2);
    spotlight.toggleZoom();
    EXPECT_FALSE(spotlight.isZoomEnabled.get());
    EXPECT_EQ(spotlight.zoomGeneration(), 3);
    // Five announcements: two spotlight toggles, two zoom toggles and one direct zoom assignment.
    EXPECT_EQ(willChange.count(), 5);
}
