/*
 * Tests Screens, which turns Qt's y-down screen geometry into frames with y pointing up and the
 * origin at the primary screen's bottom-left corner. setTestScreens replaces the screens with
 * given Qt rectangles, named test-0, test-1 and so on by position; an empty list brings back the
 * platform's own, and RestoreScreens does that when a test ends. The tests cover conversion both
 * ways, the frame length for a refresh rate, how the main screen is chosen from the focused window
 * and the pointer, and which screen owns a point on a shared edge.
 */
#include "platform/Screens.h"

#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Our coordinates: origin at the primary screen's bottom-left corner, y up.
TEST(Screens, ConvertAroundThePrimaryScreensBottomLeftCorner) {
    // From Qt, x is shifted by -100 and y becomes 650 minus the Qt y, 650 being the primary's Qt
    // bottom; the second screen's Qt bottom of 300 therefore gives 350.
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
    // Going back to Qt, a rectangle's top of 600 in our coordinates becomes Qt y 650 - 600 = 50.
    EXPECT_EQ(Screens::toQt(QRectF(0, 0, 800, 600)), QRectF(100, 50, 800, 600));

    Screens::setTestScreens({});
    EXPECT_FALSE(Screens::screens().empty()) << "the offscreen platform's own screen is back";
    EXPECT_NE(Screens::screens().front().qscreen, nullptr);
}

} // namespace

TEST(Screens, FrameLengthFollowsTheDisplayRateWithinReason) {
    // The frame length is 1000 divided by the rate, cut to whole milliseconds: 1000/144 ≈ 6.9
    // gives 6 and 1000/60 gives 16. Rates that are not positive, not numbers or far too high fall
    // back to 16.
    EXPECT_EQ(Screens::frameMilliseconds(60), 16);
    EXPECT_EQ(Screens::frameMilliseconds(144), 6);
    EXPECT_EQ(Screens::frameMilliseconds(0), 16);
    EXPECT_EQ(Screens::frameMilliseconds(-1), 16);
    EXPECT_EQ(Screens::frameMilliseconds(std::nan("")), 16);
    EXPECT_EQ(Screens::frameMilliseconds(100000), 16);
}

namespace {

// A laptop on the left (primary) and a projector on the right, lower down.
// Our frames: laptop (0, 0, 1440, 900), projector (1440, -180, 1920, 1080).
const std::vector<QRectF> kLaptopAndProjector = {QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)};

// Puts the real screens back on leaving scope, even when a failed ASSERT returns early.
struct RestoreScreens {
    ~RestoreScreens() { Screens::setTestScreens({}); }
};

} // namespace

TEST(Screens, MainScreenHoldsMostOfTheFocusedWindowElseThePointerElseThePrimary) {
    RestoreScreens restore;
    Screens::setTestScreens(kLaptopAndProjector);
    const auto all = Screens::screens();
    using Window = std::optional<QRectF>;
    using Pointer = std::optional<QPointF>;
    const struct {
        const char *name;
        Window window; // global coordinates
        Pointer pointer;
        QString expected;
    } cases[] = {
        {"window on the projector, pointer on the laptop", QRectF(1600, 0, 800, 600), QPointF(100, 100),
         "test-1"},
        {"window mostly on the laptop", QRectF(1000, 0, 600, 400), QPointF(2000, 0), "test-0"},
        {"window mostly on the projector", QRectF(1300, 0, 600, 400), QPointF(100, 100), "test-1"},
        {"window split evenly: the first of equals", QRectF(1340, 0, 200, 100), std::nullopt, "test-0"},
        {"window on no screen: the pointer decides", QRectF(-10000, -10000, 1, 1), QPointF(2000, 0),
         "test-1"},
        {"no window: the pointer decides", std::nullopt, QPointF(2000, 0), "test-1"},
        {"empty window: the pointer decides", QRectF(1600, 0, 0, 0), QPointF(100, 100), "test-0"},
        {"pointer between screens: the primary", std::nullopt, QPointF(2000, 1000), "test-0"},
        {"nothing known: the primary", std::nullopt, std::nullopt, "test-0"},
    };
    // A window with area picks the screen it overlaps most, ties going to the first; for (1000, 0,
    // 600, 400) that is 440 columns on the laptop against 160. Otherwise the pointer's screen is
    // picked, else the primary. The pointer at (2000, 1000) lies in neither frame, since the
    // projector's spans y -180 to 900.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto main = Screens::pickMainScreen(all, c.window, c.pointer);
        ASSERT_TRUE(main.has_value());
        EXPECT_EQ(main->name, c.expected);
    }
    // With no screens there is nothing to pick.
    EXPECT_FALSE(Screens::pickMainScreen({}, QRectF(0, 0, 10, 10), QPointF(1, 1)).has_value());
}

TEST(Screens, ScreenUnderAPointOwnsItsLeftAndTopEdges) {
    RestoreScreens restore;
    Screens::setTestScreens(kLaptopAndProjector);
    // Qt points of the first and last pixels of each screen, and just beyond them.
    const struct {
        QPointF qtPoint;
        std::optional<QString> expected;
    } cases[] = {
        {{0, 0}, "test-0"},           {{1439, 899}, "test-0"},  {{1439.5, 450}, "test-0"},
        {{1440, 0}, "test-1"},        {{3359, 1079}, "test-1"}, {{3360, 500}, std::nullopt},
        {{100, 900}, std::nullopt},   {{-1, 10}, std::nullopt}, {{1500, 1079}, "test-1"},
        {{1500, 1080}, std::nullopt},
    };
    // Converted, Qt (1440, 0) is our (1440, 900), the projector's top edge, which it owns; Qt y
    // 1080 is our -180, its bottom edge, which it does not own.
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.qtPoint.x() << "," << c.qtPoint.y());
        const auto under = Screens::screenAt(Screens::fromQt(c.qtPoint));
        EXPECT_EQ(under ? std::optional<QString>(under->name) : std::nullopt, c.expected);
    }
    // Lookup by name returns the frame in our coordinates.
    EXPECT_EQ(Screens::screenNamed(QStringLiteral("test-1"))->frame, QRectF(1440, -180, 1920, 1080));
    EXPECT_FALSE(Screens::screenNamed(QStringLiteral("HDMI-9")).has_value());
}

TEST(Screens, TheProgramsOwnFocusedWindowLeavesTheChoiceToThePointer) {
    RestoreScreens restore;
    Screens::setTestScreens(kLaptopAndProjector);
    QWidget settingsWindow;
    // Qt geometry: a window on the laptop, the pointer on the projector.
    const QRectF onLaptop(100, 100, 600, 400);
    const QPointF onProjector(2000, 500);
    // A focused window not marked as the program's own decides by its area.
    Screens::setTestFocus(onLaptop, onProjector);
    EXPECT_EQ(Screens::mainScreen()->name, "test-0") << "another program's window decides";
    // Marked as the program's own widget, the window is set aside and the pointer decides.
    Screens::setTestFocus(onLaptop, onProjector, &settingsWindow);
    EXPECT_EQ(Screens::mainScreen()->name, "test-1");
    Screens::setTestScreens({QRectF(0, 0, 1280, 800), QRectF(1280, 0, 1920, 1080)});
    EXPECT_EQ(Screens::mainScreen()->name, "test-1") << "the focus stays while the screens change";
    Screens::setTestScreens({});
    // Clearing the screens dropped the test focus, so once they are set again the window decides.
    Screens::setTestScreens(kLaptopAndProjector);
    EXPECT_EQ(Screens::mainScreen()->name, "test-0") << "restoring the real screens forgot the focus";
}
