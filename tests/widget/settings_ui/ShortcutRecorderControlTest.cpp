#include "settings_ui/ShortcutRecorderControl.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A parent that records every key press passed on to it.
class KeySink : public QWidget {
public:
    int keysSeen = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keysSeen; }
};

class ShortcutRecorderControlTest : public ::testing::Test {
protected:
    ShortcutRecorderControlTest() {
        recorder = new ShortcutRecorderControl(&parent);
        recorder->setGeometry(10, 10, 132, 28);
        recorder->onBegin = [this] { calls.push_back("begin"); };
        recorder->onCancel = [this] { calls.push_back("cancel"); };
        recorder->onRequireModifier = [this] { calls.push_back("modifier"); };
        recorder->onUnusableKey = [this] { calls.push_back("unusable"); };
        recorder->onCapture = [this](std::uint32_t keyCode, std::uint32_t modifiers) {
            calls.push_back("capture " + std::to_string(keyCode) + " " + std::to_string(modifiers));
        };
        parent.resize(200, 60);
        parent.show();
        parent.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&parent));
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(recorder, &event);
    }

    KeySink parent;
    ShortcutRecorderControl *recorder;
    std::vector<std::string> calls;
};

} // namespace

TEST_F(ShortcutRecorderControlTest, AClickBeginsEveryTimeAndTakesTheKeyboard) {
    QTest::mouseClick(recorder, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin"}));
    EXPECT_TRUE(recorder->hasFocus());
    EXPECT_FALSE(recorder->isRecording()) << "only the host switches the state";
    recorder->setRecording(true);
    QTest::mouseClick(recorder, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "begin"}));
}

TEST_F(ShortcutRecorderControlTest, IdleKeysDoNothingAndAreNotPassedOn) {
    QTest::keyClick(recorder, Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier);
    QTest::keyClick(recorder, Qt::Key_Escape);
    QTest::keyClick(recorder, Qt::Key_Tab);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(parent.keysSeen, 0);
}

TEST_F(ShortcutRecorderControlTest, RecordingTurnsEachFirstPressIntoOneCall) {
    recorder->setRecording(true);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *call;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, "modifier"},
        {Qt::Key_A, Qt::ShiftModifier, "capture 0 512"},
        {Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier, "capture 0 768"},
        {Qt::Key_S, Qt::MetaModifier | Qt::ShiftModifier, "capture 1 768"},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, "capture 0 6144"},
        {Qt::Key_Escape, Qt::MetaModifier, "cancel"},
        {Qt::Key_Escape, Qt::NoModifier, "cancel"},
        {Qt::Key_F1, Qt::ControlModifier, "capture 122 4096"}, // outside the name table: its own code
        {Qt::Key_F5, Qt::NoModifier, "modifier"},
        {Qt::Key_Left, Qt::AltModifier | Qt::KeypadModifier, "capture 123 2048"},
        {Qt::Key_Tab, Qt::ControlModifier, "capture 48 4096"}, // Tab stays with the recorder
        {Qt::Key_Backtab, Qt::ShiftModifier, "capture 48 512"},
        {Qt::Key_Tab, Qt::NoModifier, "modifier"},
        {Qt::Key_Insert, Qt::ControlModifier, "capture 114 4096"},
        {Qt::Key_Insert, Qt::MetaModifier | Qt::ShiftModifier, "capture 114 768"},
        // Keys no binding can hold are refused aloud, with or without modifiers.
        {Qt::Key_Print, Qt::ControlModifier, "unusable"},
        {Qt::Key_Print, Qt::NoModifier, "unusable"},
        {Qt::Key_VolumeUp, Qt::AltModifier, "unusable"},
        {Qt::Key_Help, Qt::MetaModifier, "unusable"},
        {Qt::Key_Backspace, Qt::ShiftModifier, "capture 51 512"},
        {Qt::Key_5, Qt::MetaModifier | Qt::KeypadModifier, "capture 87 256"},
    };
    for (const auto &c : cases) {
        calls.clear();
        QTest::keyClick(recorder, c.key, c.modifiers);
        EXPECT_EQ(calls, (std::vector<std::string>{c.call})) << c.call;
    }
    EXPECT_EQ(parent.keysSeen, 0) << "no key is passed on";
}

TEST_F(ShortcutRecorderControlTest, RepeatsModifierKeysAndCapsLockCallNothing) {
    recorder->setRecording(true);
    press(Qt::Key_A, Qt::ShiftModifier);
    press(Qt::Key_A, Qt::ShiftModifier, true);
    press(Qt::Key_A, Qt::ShiftModifier, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"capture 0 512"})) << "one call for a held key";

    calls.clear();
    for (Qt::Key key :
         {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta, Qt::Key_Alt, Qt::Key_Super_L, Qt::Key_CapsLock})
        press(key, Qt::ShiftModifier);
    EXPECT_TRUE(calls.empty()) << "pressing only a modifier key calls nothing";

    // Caps Lock on gives no modifier flag: a lone letter still asks for one.
    press(Qt::Key_A);
    EXPECT_EQ(calls, (std::vector<std::string>{"modifier"}));
}

TEST_F(ShortcutRecorderControlTest, RecordingKeepsTheWindowShortcutsAway) {
    recorder->setRecording(true);
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    QApplication::sendEvent(recorder, &override);
    EXPECT_TRUE(override.isAccepted()) << "Ctrl+Q goes to the recorder, not to a menu item";
    recorder->setRecording(false);
    QKeyEvent idle(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    idle.ignore();
    QApplication::sendEvent(recorder, &idle);
    EXPECT_FALSE(idle.isAccepted());
}

TEST_F(ShortcutRecorderControlTest, LooksFollowTheStateAndTheNameStaysFixed) {
    recorder->setTitle("Change");
    recorder->setRecording(false);
    const QColor idleFill = recorder->fillColor();
    QImage idle = recorder->grab().toImage();
    recorder->setTitle(QStringLiteral("Press shortcut\u2026"));
    recorder->setRecording(true);
    EXPECT_EQ(recorder->fillColor(), recorder->palette().color(QPalette::Highlight));
    EXPECT_NE(recorder->fillColor(), idleFill);
    EXPECT_EQ(recorder->titleColor(), QColor(Qt::white));
    const QImage recording = recorder->grab().toImage();
    EXPECT_EQ(recording.pixelColor(66, 3), recorder->palette().color(QPalette::Highlight))
        << "filled to the edge";
    EXPECT_NE(idle.pixelColor(66, 3), recording.pixelColor(66, 3));

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(recorder);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Record keyboard shortcut");
}

TEST_F(ShortcutRecorderControlTest, IdleTabMovesTheFocusOnWhileRecordingTabIsAKey) {
    auto *before = new QPushButton(QStringLiteral("before"), &parent);
    auto *after = new QPushButton(QStringLiteral("after"), &parent);
    QWidget::setTabOrder(before, recorder);
    QWidget::setTabOrder(recorder, after);
    before->show();
    after->show();

    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->hasFocus());
    QTest::keyClick(recorder, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus()) << "Tab leaves an idle recorder";
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->hasFocus());
    QTest::keyClick(recorder, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus()) << "Shift+Tab too";
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "begin"}));

    calls.clear();
    QTest::mouseClick(recorder, Qt::LeftButton);
    recorder->setRecording(true);
    QTest::keyClick(recorder, Qt::Key_Tab);
    QTest::keyClick(recorder, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(recorder->hasFocus()) << "a recording row keeps the keyboard";
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "modifier", "capture 48 512"}));
    EXPECT_EQ(parent.keysSeen, 0);
}
