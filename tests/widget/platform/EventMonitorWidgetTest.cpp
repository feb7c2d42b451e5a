/*
 * Tests EventMonitor's local and global mouse monitors over real Qt widgets, and the window flags
 * and attributes that WindowChrome puts on a floating panel. A Fixture window holds an inner
 * PressCounter that ignores each press, so one click is offered to both widgets; the monitor must
 * still report it once, in global coordinates converted by Screens. A local monitor's handler can
 * return nullopt to stop the press reaching any widget, while a global monitor only listens.
 * Removing a handle stops delivery.
 */
#include "platform/EventMonitor.h"
#include "platform/Screens.h"
#include "platform/WindowChrome.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace EventMonitor;

namespace {

// Counts the presses that reach it.
class PressCounter : public QWidget {
public:
    // Each press counted here is then ignored, so Qt also offers it to the parent.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        ++presses;
        event->ignore(); // handed on to the parent as well
    }
};

// A window with a nested widget that lets presses bubble up to its parent.
struct Fixture {
    // The outer window is a PressCounter too, so a press ignored by the inner widget is delivered
    // to it as well.
    std::unique_ptr<QWidget> window = std::make_unique<PressCounter>();
    // addWidget reparents inner to the window, so destroying the window through its unique_ptr
    // also deletes inner.
    PressCounter *inner = new PressCounter;
    Fixture() {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(inner);
        window->setGeometry(100, 120, 200, 150);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

} // namespace

TEST(EventMonitorWidget, LocalMonitorSeesEachPressOnceInGlobalCoordinatesAndCanSwallowIt) {
    Fixture f;
    std::vector<MouseEvent> heard;
    bool swallow = false;
    // The handler passes the event on by returning it, or swallows it by returning nullopt.
    MonitorHandle local = addLocalMonitorForEvents(kMouseDownMask, [&](const MouseEvent &e) -> std::optional<MouseEvent> {
        heard.push_back(e);
        if (swallow)
            return std::nullopt;
        return e;
    });
    const QPoint at(20, 30);
    QTest::mouseClick(f.inner, Qt::RightButton, {}, at);
    ASSERT_EQ(heard.size(), 1u) << "a press bubbling through two widgets is one press";
    EXPECT_EQ(heard[0].type, EventType::rightMouseDown);
    // The expected location is the widget-local point mapped through mapToGlobal and then
    // Screens::fromQt.
    EXPECT_EQ(heard[0].location, Screens::fromQt(QPointF(f.inner->mapToGlobal(at))));
    EXPECT_EQ(f.inner->presses, 1);

    // Through the window, as the window system delivers it.
    QWindow *handle = f.window->windowHandle();
    // The inner point is mapped into window coordinates, so this click also lands on the inner
    // widget.
    QTest::mouseClick(handle, Qt::LeftButton, {}, f.inner->mapTo(f.window.get(), at));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].type, EventType::leftMouseDown);
    EXPECT_EQ(f.inner->presses, 2);

    swallow = true;
    QTest::mouseClick(f.inner, Qt::LeftButton, {}, at);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(f.inner->presses, 2) << "a swallowed press never reaches the widget";

    removeMonitor(local);
    // After removal the handler is no longer called, so heard stays at 3 while the widget counts
    // the press.
    QTest::mouseClick(f.inner, Qt::LeftButton, {}, at);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(f.inner->presses, 3);
}

TEST(EventMonitorWidget, GlobalMonitorAlsoHearsPressesOnTheProgramsOwnWindowsOnce) {
    Fixture f;
    std::vector<MouseEvent> heard;
    MonitorHandle global = addGlobalMonitorForEvents(
        kMouseDownMask | maskOf(EventType::leftMouseUp), [&](const MouseEvent &e) { heard.push_back(e); });
    QTest::mouseClick(f.inner, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(f.window->windowHandle(), Qt::MiddleButton, {}, QPoint(150, 10));
    // Delivery to the global monitor is paced by the in-memory backend, so the test waits until it
    // is idle before removing the monitor.
    ASSERT_TRUE(QTest::qWaitFor([] { return !inMemoryBackend()->isPacing(); }, 10000));
    removeMonitor(global);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].type, EventType::leftMouseDown);
    EXPECT_EQ(heard[1].type, EventType::leftMouseUp);
    EXPECT_EQ(heard[2].type, EventType::otherMouseDown);
    // The middle button is reported as otherMouseDown with button number 2.
    EXPECT_EQ(heard[2].buttonNumber, 2);
    // mouseLocation follows the global position of the last click.
    EXPECT_EQ(mouseLocation(), Screens::fromQt(QPointF(f.window->mapToGlobal(QPoint(150, 10)))));
}

// Whether showing takes focus is up to the window manager, so the end-to-end
// tests check that; the offscreen platform activates every window it shows.
TEST(FloatingPanel, FloatsLetsClicksThroughAndAsksNotToBeFocused) {
    // Both the clear and the opaque variants share these flags; only the shadow hint and the
    // translucent background depend on clear.
    for (const bool clear : {true, false}) {
        QWidget panel;
        WindowChrome::makeFloatingPanel(&panel, {clear});
        const Qt::WindowFlags flags = panel.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint)) << "left alone by the window manager";
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
        EXPECT_EQ((flags & Qt::WindowType_Mask), Qt::Tool) << "tool windows have no task-bar entry";
        EXPECT_EQ(flags.testFlag(Qt::NoDropShadowWindowHint), clear) << "only the opaque panel has a shadow";
        EXPECT_EQ(panel.testAttribute(Qt::WA_TranslucentBackground), clear);
        EXPECT_TRUE(WindowChrome::isFloatingPanel(&panel));

        panel.setGeometry(20, 20, 50, 50);
        // orderFront shows the panel, and the remaining attributes are checked once it is exposed.
        WindowChrome::orderFront(&panel);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        EXPECT_TRUE(WindowChrome::ignoresMouseEvents(&panel));
        EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(panel.focusPolicy(), Qt::NoFocus);
        if (!clear) {
            const QImage image = panel.grab().toImage();
            // The opaque panel paints black at its middle.
            EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::black));
        }
    }
    QWidget plain;
    // A widget never passed to makeFloatingPanel is not reported as a floating panel.
    EXPECT_FALSE(WindowChrome::isFloatingPanel(&plain));
}
