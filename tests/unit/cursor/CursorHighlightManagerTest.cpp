#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "spotlight/SpotlightManager.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <string>
#include <gtest/gtest.h>

namespace {

class CursorHighlightManagerTest : public ::testing::Test {
protected:
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
};

} // namespace

TEST_F(CursorHighlightManagerTest, HaloManagerTakesTheStoredLookButStartsOff) {
    settings.haloShape.set(HaloShape::rhombus);
    settings.haloColor.set(Color::named(NamedColor::orange));
    settings.haloSize.set(64);
    settings.clickAnimationType.set(ClickAnimationType::ripple);
    settings.isCursorHaloEnabled.set(true);

    CursorHighlightManager halo(settings);
    EXPECT_FALSE(halo.isEnabled.get()) << "the stored on/off option is not applied";
    EXPECT_EQ(halo.haloShape.get(), HaloShape::rhombus);
    EXPECT_EQ(halo.haloColor.get(), Color::named(NamedColor::orange));
    EXPECT_EQ(halo.haloSize.get(), 64);
    EXPECT_EQ(halo.clickAnimationType.get(), ClickAnimationType::ripple);
}

TEST_F(CursorHighlightManagerTest, HaloManagerFollowsEveryLaterAssignmentAtOnce) {
    CursorHighlightManager halo(settings);
    QSignalSpy willChange(&halo, &CursorHighlightManager::objectWillChange);
    settings.haloSize.set(40); // equal to the current value: still announced
    EXPECT_EQ(willChange.count(), 1);
    settings.haloShape.set(HaloShape::squircle);
    EXPECT_EQ(halo.haloShape.get(), HaloShape::squircle);
    settings.clickAnimationType.set(ClickAnimationType::none);
    EXPECT_EQ(halo.clickAnimationType.get(), ClickAnimationType::none);
    EXPECT_EQ(willChange.count(), 3);
    settings.isCursorHaloEnabled.set(true);
    EXPECT_FALSE(halo.isEnabled.get()) << "the manager does not follow the stored on/off option";
    EXPECT_EQ(willChange.count(), 3);
}

TEST_F(CursorHighlightManagerTest, HaloEnabledAnnouncesEveryAssignmentAndStopTrackingKeepsIt) {
    CursorHighlightManager halo(settings);
    QSignalSpy willChange(&halo, &CursorHighlightManager::objectWillChange);
    // Each subscriber call: the new value and what the property held at that moment.
    std::vector<std::pair<bool, bool>> heard;
    Cancellable token =
        halo.isEnabled.subscribeToChanges([&](bool on) { heard.emplace_back(on, halo.isEnabled.get()); });
    halo.isEnabled.set(true);
    halo.isEnabled.set(false);
    halo.isEnabled.set(false);
    EXPECT_EQ(heard, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, false}}));
    EXPECT_EQ(willChange.count(), 3);

    halo.isEnabled.set(true);
    halo.stopTracking();
    EXPECT_TRUE(halo.isEnabled.get());
}

TEST_F(CursorHighlightManagerTest, AManagerGoneBeforeTheStoreNoLongerListens) {
    CursorHighlightManager survivingHalo(settings);
    SpotlightManager survivingSpotlight(settings);
    {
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

TEST_F(CursorHighlightManagerTest, UpdateSettingsAssignsOnlyTheGivenValuesInOrder) {
    CursorHighlightManager halo(settings);
    std::vector<std::string> order;
    std::vector<Cancellable> tokens;
    tokens.push_back(halo.haloShape.subscribeToChanges([&](HaloShape) { order.push_back("shape"); }));
    tokens.push_back(halo.haloColor.subscribeToChanges([&](const Color &) { order.push_back("color"); }));
    tokens.push_back(halo.haloSize.subscribeToChanges([&](double) { order.push_back("size"); }));
    tokens.push_back(
        halo.clickAnimationType.subscribeToChanges([&](ClickAnimationType) { order.push_back("animation"); }));

    halo.updateSettings(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(order.empty()) << "nothing given, nothing assigned";

    halo.updateSettings(HaloShape::ring, Color::named(NamedColor::cyan), 40.0, ClickAnimationType::pulse);
    EXPECT_EQ(order, (std::vector<std::string>{"shape", "color", "size", "animation"}))
        << "equal values are assigned too";

    order.clear();
    halo.updateSettings(std::nullopt, Color::named(NamedColor::red), 72.0, std::nullopt);
    EXPECT_EQ(order, (std::vector<std::string>{"color", "size"}));
    EXPECT_EQ(halo.haloColor.get(), Color::named(NamedColor::red));
    EXPECT_EQ(halo.haloSize.get(), 72);
    EXPECT_EQ(halo.haloShape.get(), HaloShape::ring);
    EXPECT_EQ(settings.haloSize.get(), 40) << "the store is not written";
}
