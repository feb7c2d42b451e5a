/*
 * Tests the cursor halo window and the click animation windows, using an in-memory pointer backend
 * in place of a real mouse. CursorHighlightManager is built over a temporary settings store.
 * Enabling it and moving the fake pointer shows the halo window, whose hosted HaloView is checked
 * for its look, position, render and paint counts, and exact pixels. The click tests press real Qt
 * widgets, then wait for the backend to stop pacing before counting the animation windows the
 * manager made. ClickAnimationWindow is also tested alone: the test pauses its QVariantAnimation
 * and steps its clock to compare the view against atProgress.
 */
#include "cursor/ClickAnimationWindow.h"
#include "cursor/CursorHighlightManager.h"
#include "cursor/HaloWindow.h"
#include "model/AppSettings.h"
#include "model/StringEnum.h"
#include "platform/EventMonitor.h"
#include "platform/WindowChrome.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <ostream>

// Readable halos in failure messages.
static void PrintTo(const HaloView &view, std::ostream *out) {
    *out << rawValue(view.shape).toStdString() << ' '
         << view.color.toQColor().name(QColor::HexArgb).toStdString() << ' ' << view.size;
}

namespace {

// Each test gets its own temporary settings file. Members are built in declaration order, so the
// file exists before Defaults opens its path, and Defaults exists before AppSettings reads from
// it.
class HaloWindowsTest : public ::testing::Test {
protected:
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
};

// Dereferences the installed backend without a check;
// MovingTheHaloMovesItsWindowAndDrawsNothingAgain asserts it is non-null before using it.
EventMonitor::InMemoryBackend &pointer() {
    return *EventMonitor::inMemoryBackend();
}

} // namespace

TEST_F(HaloWindowsTest, NewHaloWindowIsAHidden40PointClickThroughPanelWithACyanRing) {
    HaloWindow window;
    EXPECT_EQ(WindowChrome::frame(&window), QRectF(0, 0, 40, 40));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(WindowChrome::isFloatingPanel(&window));
    // The content must be a HostingView of exactly HaloView; otherwise the dynamic_cast gives null
    // and the ASSERT stops the test before rootView is read.
    auto *content = dynamic_cast<HostingView<HaloView> *>(window.contentView());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->rootView(), (HaloView{HaloShape::ring, Color::named(NamedColor::cyan), 40}));
}

TEST_F(HaloWindowsTest, MovingTheHaloMovesItsWindowAndDrawsNothingAgain) {
    ASSERT_NE(EventMonitor::inMemoryBackend(), nullptr);
    CursorHighlightManager halo(settings);
    halo.isEnabled.set(true);
    pointer().moveMouse({200, 200});
    // The halo window appears some time after the first move, so the test polls instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return halo.haloWindow()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(halo.haloWindow()));
    HostingViewBase *content = halo.haloWindow()->contentView();
    // renderCount and paintCount are checked separately below: the first should rise only when the
    // look changes, and the second should stay put across moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->renderCount() == 1; }));
    // The platform may expose a new window more than once; let that settle.
    for (int last = -1; last != content->paintCount();) {
        // Loops until two samples taken 100 ms apart match, so late exposes land in the baseline
        // and are not blamed on the moves.
        last = content->paintCount();
        QTest::qWait(100);
    }
    const int paints = content->paintCount();

    // Thirty moves of (+7, -3) each; the last one is at (200 + 210, 200 - 90) = (410, 110), the
    // centre the wait below looks for.
    for (int i = 1; i <= 30; ++i)
        pointer().moveMouse({200.0 + 7 * i, 200.0 - 3 * i});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return WindowChrome::frame(halo.haloWindow()).center() == QPointF(410, 110); }));
    // A short grace period lets any stray render or paint arrive before the counts are compared.
    QTest::qWait(20);
    EXPECT_EQ(content->renderCount(), 1) << "the halo is drawn once per look";
    EXPECT_EQ(content->paintCount(), paints) << "a move repaints nothing";

    // Changing a look setting while the halo is enabled must cause exactly one more render.
    settings.haloColor.set(Color::named(NamedColor::red));
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->renderCount() == 2; })) << "a new look draws again";
}

TEST_F(HaloWindowsTest, ALookChangedWhileOffIsWhatTheNextStartShows) {
    CursorHighlightManager halo(settings);
    halo.isEnabled.set(true);
    pointer().moveMouse({200, 200});
    ASSERT_TRUE(QTest::qWaitFor([&] { return halo.haloWindow()->isVisible(); }));
    // The halo is turned off first, so the new size and shape are set while no window tracks the
    // pointer.
    halo.isEnabled.set(false);

    settings.haloSize.set(80);
    settings.haloShape.set(HaloShape::rhombus);
    halo.isEnabled.set(true);
    // Checked right after re-enabling and before any move, so the view must already carry the new
    // look.
    auto *content = dynamic_cast<HostingView<HaloView> *>(halo.haloWindow()->contentView());
    ASSERT_NE(content, nullptr);
    const HaloView expected{HaloShape::rhombus, Color::named(NamedColor::cyan), 80};
    EXPECT_EQ(content->rootView(), expected) << "the look is current from the start";

    pointer().moveMouse({300, 250});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return WindowChrome::frame(halo.haloWindow()).center() == QPointF(300, 250); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(halo.haloWindow()));
    // The centre (300, 250) minus half of 80 on each axis gives the top-left corner (260, 210).
    EXPECT_EQ(WindowChrome::frame(halo.haloWindow()), QRectF(260, 210, 80, 80));

    // Converted to the reference image's premultiplied ARGB format so the pixels compare directly.
    const QImage shown =
        halo.haloWindow()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shown.size(), QSize(80, 80));
    // A diamond with its corners 37 points from the centre: on its edge from
    // the top corner to the right one, and nothing where the old 34-point ring ran.
    EXPECT_GE(qAlpha(shown.pixel(58, 21)), 200);
    // A clear centre shows the diamond is drawn as an outline, not filled.
    EXPECT_EQ(qAlpha(shown.pixel(56, 40)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(40, 40)), 0);
    // The reference is made by painting the expected HaloView, antialiased, into a transparent 80
    // by 80 image, the same size as the window grab.
    QImage reference(80, 80, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the reference image is read.
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        expected.paint(painter, QSizeF(80, 80));
    }
    EXPECT_TRUE(test::differingPixels(shown, reference).empty()) << "the window draws exactly that halo";
}

TEST_F(HaloWindowsTest, AClickOnTheProgramsOwnWindowIsAnimatedOnce) {
    CursorHighlightManager halo(settings);
    halo.isEnabled.set(true);
    QPushButton button(QStringLiteral("Own window"));
    int clicked = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicked; });
    button.setGeometry(300, 200, 160, 60);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    // The click goes through the window handle at the button's middle (80, 30 of a 160 by 60
    // button), so the animation's centre should match the centre of the button's frame.
    QTest::mouseClick(button.windowHandle(), Qt::LeftButton, {}, QPoint(80, 30));
    EXPECT_EQ(clicked, 1) << "the click goes on to its window";
    // Polls isPacing for up to 10 seconds until the backend has delivered what it queued, and only
    // then counts the animation windows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pointer().isPacing(); }, 10000));
    ASSERT_EQ(halo.clickAnimationWindows().size(), 1u);
    EXPECT_EQ(WindowChrome::frame(halo.clickAnimationWindows().front()).center(),
              WindowChrome::frame(&button).center());
    // The second click goes through the widget itself with the right button, and it must add a
    // second window marked as a right click.
    QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pointer().isPacing(); }, 10000));
    ASSERT_EQ(halo.clickAnimationWindows().size(), 2u);
    EXPECT_TRUE(halo.clickAnimationWindows().back()->view().isRightClick);
}

TEST_F(HaloWindowsTest, ClickWindowAnimatesOnceFromItsFirstShowAndEndsClear) {
    // The arguments are the centre, colour, size, animation type and right-click flag, in the same
    // order as the ClickAnimationView fields.
    ClickAnimationWindow window({400, 300}, Color::named(NamedColor::orange), 60, ClickAnimationType::ripple, false);
    EXPECT_TRUE(WindowChrome::isFloatingPanel(&window));
    EXPECT_EQ(WindowChrome::frame(&window).center(), QPointF(400, 300));
    // Before showing, the view holds its starting scale of 0.1.
    EXPECT_EQ(window.view().scale, 0.1);
    EXPECT_FALSE(window.isAnimationRunning()) << "nothing runs before the window shows";

    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isAnimationRunning());
    // The animation runs to its end in real time, leaving scale at 1.5 and opacity at 0 while the
    // colour stays the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isAnimationRunning(); }));
    EXPECT_DOUBLE_EQ(window.view().scale, 1.5);
    EXPECT_DOUBLE_EQ(window.view().opacity, 0);
    EXPECT_EQ(window.view().color, Color::named(NamedColor::orange));

    // Hiding and then showing again checks that the animation belongs to the first show only.
    window.hide();
    window.show(); // shown again: the animation does not restart
    EXPECT_FALSE(window.isAnimationRunning());
}

TEST_F(HaloWindowsTest, ClickAnimationTakesFourTenthsOfASecondAlongItsCurve) {
    const ClickAnimationView start{Color::named(NamedColor::cyan), 60, ClickAnimationType::pulse, false};
    ClickAnimationWindow window({400, 300}, start.color, start.size, start.type, start.isRightClick);
    window.show();
    // The test moves the animation's clock itself.
    auto *animation = window.findChild<QVariantAnimation *>();
    ASSERT_NE(animation, nullptr);
    // Paused so that only setCurrentTime moves the view, with no timer advancing between samples.
    animation->pause();
    // Each time in ms maps to a progress of ms / 400. At 200 ms that is 0.5, so the view must
    // equal start.atProgress(0.5).
    for (const int ms : {0, 100, 200, 300, 399}) {
        animation->setCurrentTime(ms);
        const ClickAnimationView expected = start.atProgress(ms / 400.0);
        EXPECT_DOUBLE_EQ(window.view().scale, expected.scale) << ms << " ms";
        EXPECT_DOUBLE_EQ(window.view().opacity, expected.opacity) << ms << " ms";
    }
    // 400 ms is the full duration, so the animation finishes and stops running.
    animation->setCurrentTime(400);
    EXPECT_DOUBLE_EQ(window.view().scale, 1.5) << "grown and faded out at 0.4 s";
    EXPECT_DOUBLE_EQ(window.view().opacity, 0);
    EXPECT_FALSE(window.isAnimationRunning());
}
