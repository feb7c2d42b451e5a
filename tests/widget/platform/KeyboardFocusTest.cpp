#include "platform/KeyboardFocus.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// The user's program ("slides") holds the keyboard; a window of ours that
// refuses it borrows it for a while.
class KeyboardLoanTest : public ::testing::Test {
protected:
    QWidget slides;
    QWidget overlay{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus};

    void SetUp() override {
        overlay.resize(200, 200);
        overlay.show();
        slides.resize(100, 100);
        slides.show();
        activate(slides);
    }

    static void activate(QWidget &window) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static bool refusesKeyboard(const QWidget &window) {
        return window.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
    }
};

} // namespace

TEST_F(KeyboardLoanTest, TheKeyboardGoesBackWhenTheLastLoanEnds) {
    auto first = std::make_unique<KeyboardFocus::Loan>(&overlay);
    EXPECT_TRUE(KeyboardFocus::isLentTo(&overlay));
    EXPECT_FALSE(refusesKeyboard(overlay));
    first->request();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&overlay));

    // A second borrower in the same window (the whiteboard's canvas over the
    // main one); asking again while holding the keyboard keeps the lender.
    auto second = std::make_unique<KeyboardFocus::Loan>(&overlay);
    second->request();
    first->request();
    first.reset();
    QTest::qWait(20);
    EXPECT_TRUE(overlay.isActiveWindow()) << "a loan still lives";
    EXPECT_TRUE(KeyboardFocus::isLentTo(&overlay));

    second.reset();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&slides)) << "the keyboard went back to the slides";
    EXPECT_TRUE(refusesKeyboard(overlay));
    EXPECT_FALSE(KeyboardFocus::isLentTo(&overlay));
}

TEST_F(KeyboardLoanTest, AKeyboardTheUserMovedOnStaysWhereTheUserPutIt) {
    QWidget browser;
    browser.resize(100, 100);
    browser.show();
    activate(slides);
    std::optional<KeyboardFocus::Loan> loan(&overlay);
    loan->request();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&overlay));
    activate(browser); // a click on another window
    loan.reset();
    QTest::qWait(20);
    EXPECT_TRUE(browser.isActiveWindow());
    EXPECT_TRUE(refusesKeyboard(overlay));
}

TEST_F(KeyboardLoanTest, AWindowThatTakesOverKeepsTheFirstLender) {
    QWidget other{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus};
    other.resize(100, 100);
    other.show();
    activate(slides);
    std::optional<KeyboardFocus::Loan> first(&overlay);
    first->request();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&overlay));
    std::optional<KeyboardFocus::Loan> second(&other);
    EXPECT_TRUE(refusesKeyboard(overlay)) << "the first window's loan ended";
    second->request();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    first.reset(); // ended already: changes nothing
    EXPECT_TRUE(KeyboardFocus::isLentTo(&other));
    second.reset();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&slides)) << "back to the slides, not to the first borrower";
}

TEST_F(KeyboardLoanTest, ALoanThatFindsTheKeyboardWithItsWindowHasNoLenderFromAnEarlierLoan) {
    std::optional<KeyboardFocus::Loan> first(&overlay);
    first->request();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&overlay));
    first.reset(); // the keyboard is on its way back to the slides...
    std::optional<KeyboardFocus::Loan> second(&overlay);
    second->request(); // ...when the next text starts, and finds it still with the overlay
    ASSERT_TRUE(QTest::qWaitForWindowActive(&overlay));
    second.reset();
    QTest::qWait(20);
    EXPECT_FALSE(slides.isActiveWindow()) << "the first loan's lender got the keyboard";
    EXPECT_TRUE(refusesKeyboard(overlay));
}
