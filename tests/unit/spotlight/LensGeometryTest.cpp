/*
 * Checks LensGeometry's coordinate helpers. lensOrigin places a square lens at an offset from the
 * cursor and clamps it into an optional visible frame. viewPoint flips a global y-up point into a
 * window's y-down view. ZoomCaptureCoordinates::imagePoint turns a point into scaled image pixels
 * relative to a screen.
 */
#include "spotlight/LensGeometry.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char *name;
    QPointF cursor;
    double offsetX;
    double offsetY;
    std::optional<QRectF> visible;
    QPointF expected;
};

// Visible frame of a 1440x900 screen with its top 25 points left out.
const QRectF kVisible(0, 0, 1440, 875);

} // namespace

TEST(LensGeometry, LensSitsBesideTheCursorAndStaysInsideTheVisibleFrame) {
    // The origin is the lens's lower-left corner in y-up points: x = cursor + offsetX and y =
    // cursor - offsetY - size, e.g. 500 - 30 - 200 = 270. Clamping then pulls it in, e.g. 1430 +
    // 200 passes 1440 and becomes 1240, and 875 - (-200) - 200 = 875 drops to 875 - 200 = 675.
    // When the frame is smaller than the lens, its lower-left edge wins, giving 10 or 20.
    const PlacementCase cases[] = {
        {"right of and below the cursor", {500, 500}, 30, 30, kVisible, {530, 270}},
        {"far right edge pulls it back over the cursor", {1400, 500}, 30, 30, kVisible, {1240, 270}},
        {"bottom edge lifts it", {500, 100}, 30, 30, kVisible, {530, 0}},
        {"top edge lowers it", {500, 875}, 30, -200, kVisible, {530, 675}},
        {"larger offsets move it further right and down", {500, 500}, 80, 90, kVisible, {580, 210}},
        {"frame narrower than the lens: the near edge wins", {50, 500}, 30, 30, QRectF(10, 0, 150, 875), {10, 270}},
        {"frame lower than the lens: the near edge wins", {50, 100}, 30, 30, QRectF(0, 20, 1440, 120), {80, 20}},
        {"cursor on another screen is held at the nearest edge", {-700, 1200}, 30, 30, kVisible, {0, 675}},
        {"no screen: no clamping", {-700, 1200}, 30, 30, std::nullopt, {-670, 970}},
    };
    for (const auto &c : cases) {
        // Every case uses a 200-point lens.
        const QPointF origin = LensGeometry::lensOrigin(c.cursor, 200, c.offsetX, c.offsetY, c.visible);
        EXPECT_DOUBLE_EQ(origin.x(), c.expected.x()) << c.name;
        EXPECT_DOUBLE_EQ(origin.y(), c.expected.y()) << c.name;
    }
}

TEST(LensGeometry, GlobalPointsMapToViewAndImageCoordinates) {
    // A window left of the primary screen: y is flipped against the window's top edge.
    EXPECT_EQ(LensGeometry::viewPoint({100, 100}, QRectF(-1440, 0, 2880, 900)), QPointF(1540, 800));
    EXPECT_EQ(LensGeometry::viewPoint({0, 0}, QRectF(0, 0, 800, 600)), QPointF(0, 600));

    // Image points keep y upwards, are scaled, and are neither clamped nor rounded.
    EXPECT_EQ(ZoomCaptureCoordinates::imagePoint({720.25, 450}, QRectF(0, 0, 1440, 900), 2), QPointF(1440.5, 900));
    EXPECT_EQ(ZoomCaptureCoordinates::imagePoint({-100, 50}, QRectF(0, 0, 1440, 900), 1), QPointF(-100, 50));
    // (1500 - 1440) * 1.5 = 90 and (950 - 900) * 1.5 = 75.
    EXPECT_EQ(ZoomCaptureCoordinates::imagePoint({1500, 950}, QRectF(1440, 900, 800, 600), 1.5),
              QPointF(90, 75));
}
