#include "platform/Screens.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Our coordinates: origin at the primary screen's bottom-left corner, y up.
TEST(Screens, ConvertAroundThePrimaryScreensBottomLeftCorner) {
    Screens::setTestScreens({QRectF(100, 50, 800, 600), QRectF(900, 0, 400, 300)});
    const auto all = Screens::screens();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].frame, QRectF(0, 0, 800, 600));
    EXPECT_EQ(all[1].frame, QRectF(800, 350, 400, 300)); // its bottom lies 350 above ours
    EXPECT_EQ(Screens::mainScreen()->frame, all[0].frame);

    EXPECT_EQ(Screens::fromQt(QPointF(100, 50)), QPointF(0, 600)); // the primary's top-left corner
    for (const QPointF p : {QPointF(0, 0), QPointF(123.5, -7), QPointF(1300, 300)})
        EXPECT_EQ(Screens::fromQt(Screens::toQt(p)), p);
    const QRectF r(10, 20, 30, 40);
    EXPECT_EQ(Screens::toQt(Screens::fromQt(r)), r);
    EXPECT_EQ(Screens::toQt(QRectF(0, 0, 800, 600)), QRectF(100, 50, 800, 600));

    Screens::setTestScreens({});
    EXPECT_FALSE(Screens::screens().empty()) << "the offscreen platform's own screen is back";
    EXPECT_NE(Screens::screens().front().qscreen, nullptr);
}

} // namespace

TEST(Screens, FrameLengthFollowsTheDisplayRateWithinReason) {
    EXPECT_EQ(Screens::frameMilliseconds(60), 16);
    EXPECT_EQ(Screens::frameMilliseconds(144), 6);
    EXPECT_EQ(Screens::frameMilliseconds(0), 16);
    EXPECT_EQ(Screens::frameMilliseconds(-1), 16);
    EXPECT_EQ(Screens::frameMilliseconds(std::nan("")), 16);
    EXPECT_EQ(Screens::frameMilliseconds(100000), 16);
}
