#include "platform/KeyboardFocus.h"
#include "platform/X11.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <qpa/qplatformnativeinterface.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

// Another program's window that holds the keyboard ("the slides"), on a
// connection of its own, and a window of ours that refuses the keyboard and
// borrows it for a while, as the overlay's text field does. No window
// manager: the server alone decides who gets the keyboard.
class KeyboardLoanOnX : public ::testing::Test {
protected:
    xcb_connection_t *other = nullptr;
    xcb_window_t slides = XCB_NONE;
    QWidget overlay{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                 Qt::WindowDoesNotAcceptFocus};

    void SetUp() override {
        other = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(other));
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
        slides = xcb_generate_id(other);
        xcb_create_window(other, XCB_COPY_FROM_PARENT, slides, screen->root, 0, 0, 300, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(other, slides);
        focusSlides();

        overlay.setAttribute(Qt::WA_ShowWithoutActivating);
        overlay.setGeometry(50, 50, 200, 200);
        overlay.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
        ASSERT_EQ(focus(), slides);
    }

    void TearDown() override { xcb_disconnect(other); }

    // As a window manager gives the slides the keyboard: at the server's time now.
    void focusSlides() {
        xcb_set_input_focus(other, XCB_INPUT_FOCUS_PARENT, slides, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    }

    // A click of the user's at (x, y) on the screen.
    void click(int x, int y) {
        xcb_warp_pointer(other, XCB_NONE, xcb_setup_roots_iterator(xcb_get_setup(other)).data->root, 0, 0, 0,
                         0, std::int16_t(x), std::int16_t(y));
        xcb_test_fake_input(other, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(other, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(other);
    }

    // The X input focus, asked on Qt's connection: after every request the program made.
    static xcb_window_t focus() {
        xcb_connection_t *c = X11::qtConnection();
        const X11::Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return reply ? reply->focus : XCB_NONE;
    }

    static xcb_window_t id(const QWidget &window) { return xcb_window_t(window.winId()); }

    // Qt's times: of the last event it read from the server, and of the user's last action it read.
    static quintptr qtTime(const char *which) {
        return quintptr(QGuiApplication::platformNativeInterface()->nativeResourceForScreen(
            which, QGuiApplication::primaryScreen()));
    }

    // Lends the keyboard to the overlay and waits until Qt has heard of it.
    void borrow(std::optional<KeyboardFocus::Loan> &loan) {
        loan.emplace(&overlay);
        loan->request();
        ASSERT_EQ(focus(), id(overlay));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == overlay.windowHandle(); }));
    }
};

} // namespace

// The user clicked the overlay, and a while later the slides took the
// keyboard, of which the program heard nothing (no event of its windows came
// since the click): the text field's request still wins over the slides', and
// the keyboard still goes back to them.
TEST_F(KeyboardLoanOnX, TheKeyboardIsLentAndGivenBackThoughTheProgramHeardNothingSinceTheUsersLastClick) {
    click(100, 100);
    ASSERT_TRUE(QTest::qWaitFor([] { return qtTime("apptime") != 0 && qtTime("appusertime") != 0; }))
        << "Qt read no click";
    QTest::qWait(100); // every event of the click read
    QTest::qSleep(30);
    focusSlides();

    std::optional<KeyboardFocus::Loan> loan(&overlay);
    loan->request();
    EXPECT_EQ(focus(), id(overlay)) << "the overlay did not get the keyboard";

    QTest::qSleep(30);
    loan.reset();
    EXPECT_EQ(focus(), slides) << "the keyboard did not go back";
}

namespace {

struct GiveBackCase {
    const char *name;
    bool lenderIsOurs; // a window of the program's own held the keyboard before the loan
};

void PrintTo(const GiveBackCase &c, std::ostream *out) { *out << c.name; }

class KeyboardLoanGiveBack : public KeyboardLoanOnX, public ::testing::WithParamInterface<GiveBackCase> {};

} // namespace

// Qt learns who has the keyboard as it goes back, before it handles any event
// it has queued: a click on the toolbar read meanwhile opens a menu, and Qt's
// own late notice of the loss must not close that menu.
TEST_P(KeyboardLoanGiveBack, QtKnowsAtOnceWhoHasTheKeyboardAndAMenuOpenedThenStaysOpen) {
    QWidget settings;
    if (GetParam().lenderIsOurs) {
        settings.setGeometry(400, 50, 200, 200);
        settings.show();
        settings.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    }
    QWindow *const lender = GetParam().lenderIsOurs ? settings.windowHandle() : nullptr;
    const xcb_window_t lenderId = GetParam().lenderIsOurs ? id(settings) : slides;

    std::optional<KeyboardFocus::Loan> loan;
    borrow(loan);
    loan.reset();
    EXPECT_EQ(QGuiApplication::focusWindow(), lender) << "Qt still takes the overlay for the focused window";
    EXPECT_EQ(focus(), lenderId);

    QWidget toolbar{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                 Qt::WindowDoesNotAcceptFocus};
    toolbar.setGeometry(50, 300, 100, 40);
    toolbar.show();
    QMenu menu(&toolbar);
    menu.addAction("Pen");
    menu.addAction("Text");
    menu.popup(QPoint(60, 340));
    QTest::qWait(800); // longer than Qt waits before it acts on a lost focus
    EXPECT_TRUE(menu.isVisible()) << "the menu opened right after the give-back closed by itself";
    EXPECT_EQ(focus(), lenderId);
}

INSTANTIATE_TEST_SUITE_P(, KeyboardLoanGiveBack,
                         ::testing::Values(GiveBackCase{"ToAnotherProgram", false},
                                           GiveBackCase{"ToAWindowOfOurs", true}),
                         [](const auto &info) { return std::string(info.param.name); });
