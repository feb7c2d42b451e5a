#include "overlay/OverlayWindow.h"
#include "model/AppSettings.h"
#include "model/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/Screens.h"
#include "platform/WindowChrome.h"
#include "support/TestSupport.h"

#include <QMoveEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// An overlay over a store of its own.
class OverlayWindowTest : public ::testing::Test {
protected:
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
};

} // namespace

TEST_F(OverlayWindowTest, AnnotationModeSwitchesClickThroughAndKeepsTheDrawing) {
    OverlayWindow window(settings, QRectF(0, 0, 640, 480));
    window.show();
    EXPECT_FALSE(window.isAnnotationMode()) << "starts click-through";
    window.setAnnotationMode(true);
    window.setAnnotationMode(true);
    EXPECT_TRUE(window.isAnnotationMode());
    window.hostingView()->drawingState().addStroke(
        DrawingStroke(Color::named(NamedColor::red), 3, DrawingTool::pen, {{1, 1}, {5, 5}}));
    window.setAnnotationMode(false);
    EXPECT_FALSE(window.isAnnotationMode());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.hostingView()->drawingState().strokes().size(), 1u);
}

TEST_F(OverlayWindowTest, ClearPostsOneNotificationAndTheRootClearsOnce) {
    OverlayWindow window(settings, QRectF(0, 0, 640, 480));
    int posted = 0;
    auto token =
        NotificationCenter::defaultCenter().addObserver(Notifications::clearAnnotations, [&] { ++posted; });
    DrawingState &state = window.hostingView()->drawingState();
    window.clearAnnotations();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(state.undoStack().size(), 1u);
}

TEST_F(OverlayWindowTest, FollowsTheMainScreenAndTheRootViewFollowsTheWindow) {
    Screens::setTestScreens({QRectF(0, 0, 800, 600)});
    OverlayWindow window(settings, QRectF(0, 0, 800, 600));
    window.show();
    Screens::setTestScreens({QRectF(0, 0, 1024, 768)});
    window.screenConfigurationChanged();
    QTest::qWait(10);
    EXPECT_EQ(WindowChrome::frame(&window).size(), QSizeF(1024, 768));
    EXPECT_EQ(window.hostingView()->size(), QSize(1024, 768));
    EXPECT_EQ(window.hostingView()->mainCanvas()->size(), QSize(1024, 768));
    Screens::setTestScreens({});
}

TEST_F(OverlayWindowTest, ComesUpAnnotatingWithTheToolbarNearTheTopRightCorner) {
    settings.isAnnotationEnabled.set(true); // as left on at the last run
    settings.toolbarPosition.set(ToolbarPosition::defaultPosition);
    OverlayWindow window(settings, QRectF(0, 0, 1200, 700));
    window.setAnnotationMode(true);
    window.show();
    QTest::qWait(10);
    const QWidget *toolbar = window.hostingView()->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->geometry().right(), 1200 - 1) << "placed against the right edge, not the left";
    EXPECT_NEAR(QRectF(toolbar->geometry()).center().y(), 50, 1);
}

TEST_F(OverlayWindowTest, TheToolbarComesBackToItsPlaceWhenTheScreenGrowsAgain) {
    const QRectF large(0, 0, 1920, 1080), small(0, 0, 1280, 800);
    struct Case {
        const char *name;
        ToolbarPosition stored;
    } cases[] = {{"dragged there", {1685, 845}}, {"never dragged", ToolbarPosition::defaultPosition}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.isAnnotationEnabled.set(true);
        settings.toolbarPosition.set(c.stored);
        Screens::setTestScreens({large});
        OverlayWindow window(settings, large);
        window.setAnnotationMode(true);
        window.show();
        QTest::qWait(10);
        const QWidget *toolbar = window.hostingView()->toolbar();
        ASSERT_NE(toolbar, nullptr);
        const QRect atPlace = toolbar->geometry();

        Screens::setTestScreens({small});
        window.screenConfigurationChanged();
        QTest::qWait(10);
        ASSERT_EQ(window.hostingView()->size(), QSize(1280, 800));
        EXPECT_TRUE(window.hostingView()->rect().contains(toolbar->geometry()))
            << "pushed on the small screen";
        EXPECT_NE(toolbar->geometry(), atPlace);

        Screens::setTestScreens({large});
        window.screenConfigurationChanged();
        QTest::qWait(10);
        EXPECT_EQ(toolbar->geometry(), atPlace) << "not back at its place";
        EXPECT_EQ(settings.toolbarPosition(), c.stored);
    }
    Screens::setTestScreens({});
}
