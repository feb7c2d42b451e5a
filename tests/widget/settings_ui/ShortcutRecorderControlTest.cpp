#include "settings_ui/ShortcutRecorderControl.h"

#include "platform/hotkeys/KeyboardMapping.h"
#include "platform/hotkeys/VirtualKeyCodes.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdio>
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

namespace {

// The recorder under a keymap of the X server: presses carry the X keycode
// and the keysym the key sent, as Qt's key events on X11 do.
class ShortcutRecorderUnderAKeymapTest : public ShortcutRecorderControlTest {
protected:
    enum Layout { us, ru, gr, de };

    ~ShortcutRecorderUnderAKeymapTest() override {
        mapping().setTable({});
        mapping().setActiveGroup(0);
    }

    static hotkeys::InMemoryKeyboardMapping &mapping() {
        hotkeys::InMemoryKeyboardMapping *mapping = hotkeys::inMemoryKeyboardMapping();
        EXPECT_NE(mapping, nullptr) << "the test main installs the in-memory keyboard mapping";
        return *mapping;
    }

    // A few keys of us, ru, gr and de in the groups of `layouts`, in that
    // order (us,ru or ru,us,de), with the layout switched by Caps Lock, by
    // Alt+Shift and by the Menu key, and the other keys that shift or switch
    // groups or levels.
    static void useKeymap(const std::vector<Layout> &layouts, int activeGroup) {
        mapping().setTable(keymap(layouts));
        mapping().setActiveGroup(activeGroup);
    }

    static hotkeys::KeySymbolTable keymap(const std::vector<Layout> &layouts) {
        using Levels = std::vector<std::uint32_t>;
        const Levels groupKeys[] = {{XK_ISO_Next_Group, XK_Caps_Lock},
                                    {XK_Shift_L, XK_ISO_Next_Group},
                                    {XK_Alt_L, XK_ISO_Next_Group},
                                    {XK_ISO_Next_Group},
                                    {XK_Tab, XK_ISO_Left_Tab}};
        const struct {
            std::uint8_t keycode;
            Levels levels[4]; // in us, ru, gr and de
        } keys[] = {
            {kQ, {{XK_q, XK_Q}, {XK_Cyrillic_shorti}, {XK_semicolon, XK_colon}, {XK_q, XK_Q}}},
            {kS, {{XK_s, XK_S}, {XK_Cyrillic_yeru, XK_Cyrillic_YERU}, {XK_Greek_sigma}, {XK_s, XK_S}}},
            {kY, {{XK_y, XK_Y}, {XK_Cyrillic_en, XK_Cyrillic_EN}, {XK_Greek_upsilon}, {XK_z, XK_Z}}},
            {kZ, {{XK_z, XK_Z}, {XK_Cyrillic_ya, XK_Cyrillic_YA}, {XK_Greek_zeta}, {XK_y, XK_Y}}},
            {kSemicolon, {{XK_semicolon, XK_colon}, {XK_Cyrillic_zhe}, {XK_dead_acute}, {XK_odiaeresis}}},
            {kGrave,
             {{XK_grave, XK_asciitilde},
              {XK_Cyrillic_io, XK_Cyrillic_IO},
              {XK_grave, XK_asciitilde},
              {XK_dead_circumflex, XK_degree}}},
            {kComma, {{XK_comma, XK_less}, {XK_Cyrillic_be}, {XK_comma, XK_less}, {XK_comma, XK_semicolon}}},
            {kPeriod,
             {{XK_period, XK_greater}, {XK_Cyrillic_yu}, {XK_period, XK_greater}, {XK_period, XK_colon}}},
            {kSlash,
             {{XK_slash, XK_question},
              {XK_period, XK_comma},
              {XK_slash, XK_question},
              {XK_minus, XK_underscore}}},
            {kBackslash,
             {{XK_backslash, XK_bar}, {XK_backslash, XK_slash}, {XK_backslash, XK_bar}, {XK_numbersign}}},
            {23, {groupKeys[4], groupKeys[4], groupKeys[4], groupKeys[4]}},
            {66, {groupKeys[0], groupKeys[0], groupKeys[0], groupKeys[0]}},
            {50, {groupKeys[1], groupKeys[1], groupKeys[1], groupKeys[1]}},
            {64, {groupKeys[2], groupKeys[2], groupKeys[2], groupKeys[2]}},
            {135, {groupKeys[3], groupKeys[3], groupKeys[3], groupKeys[3]}},
        };
        hotkeys::KeySymbolTable table;
        for (const auto &key : keys) {
            hotkeys::KeySymbolTable::Key groups;
            for (Layout layout : layouts)
                groups.groups.push_back(key.levels[layout]);
            table.setKey(key.keycode, groups);
        }
        return table;
    }

    static constexpr std::uint8_t kQ = 24, kS = 39, kY = 29, kZ = 52, kSemicolon = 47, kGrave = 49,
                                  kComma = 59, kPeriod = 60, kSlash = 61, kBackslash = 51;

    // A press as Qt delivers it: its key (0 for a key Qt has no name for), the X keycode and the keysym sent.
    void pressKey(int qtKey, Qt::KeyboardModifiers modifiers, std::uint8_t keycode, std::uint32_t keysym) {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, keycode, keysym, 0);
        QApplication::sendEvent(recorder, &event);
    }
};

} // namespace

TEST_F(ShortcutRecorderUnderAKeymapTest, KeysThatSwitchOrShiftTheGroupArePassedOverLikeShift) {
    useKeymap({us, ru}, 0);
    recorder->setRecording(true);
    const struct {
        Qt::Key qtKey;
        Qt::KeyboardModifiers modifiers;
        std::uint8_t keycode;
        std::uint32_t keysym;
    } presses[] = {
        {Qt::Key(0), Qt::NoModifier, 66, XK_ISO_Next_Group},    // grp:caps_toggle
        {Qt::Key(0), Qt::AltModifier, 50, XK_ISO_Next_Group},   // grp:alt_shift_toggle, Shift after Alt
        {Qt::Key(0), Qt::ShiftModifier, 64, XK_ISO_Next_Group}, // and Alt after Shift
        {Qt::Key(0), Qt::NoModifier, 135, XK_ISO_Next_Group},   // grp:menu_toggle
        {Qt::Key(0), Qt::NoModifier, 66, XK_ISO_Prev_Group},
        {Qt::Key(0), Qt::NoModifier, 66, XK_ISO_First_Group},
        {Qt::Key(0), Qt::NoModifier, 66, XK_ISO_Last_Group},
        {Qt::Key(0), Qt::NoModifier, 66, XK_ISO_Next_Group_Lock},
        {Qt::Key(0), Qt::NoModifier, 66, XK_ISO_Last_Group_Lock},
        {Qt::Key(0), Qt::NoModifier, 66, XK_ISO_Group_Latch},
        {Qt::Key(0), Qt::NoModifier, 66, XK_ISO_Group_Lock},
        {Qt::Key(0), Qt::NoModifier, 66, XK_ISO_Level5_Shift},
        {Qt::Key(0), Qt::MetaModifier, 66, XK_ISO_Lock},
        {Qt::Key_Mode_switch, Qt::NoModifier, 66, XK_ISO_Group_Shift},
        {Qt::Key_AltGr, Qt::NoModifier, 66, XK_ISO_Level3_Shift},
    };
    for (const auto &p : presses) {
        pressKey(p.qtKey, p.modifiers, p.keycode, p.keysym);
        EXPECT_TRUE(calls.empty()) << "keysym 0x" << std::hex << p.keysym << ": " << calls.front();
        calls.clear();
    }
    // Still waiting: the next combination is recorded; Shift+Tab, which sends ISO_Left_Tab, is a key.
    pressKey(Qt::Key_S, Qt::MetaModifier | Qt::ShiftModifier, 39, XK_S);
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier, 23, XK_ISO_Left_Tab);
    EXPECT_EQ(calls, (std::vector<std::string>{"capture 1 768", "capture 48 512"}));
}

TEST_F(ShortcutRecorderUnderAKeymapTest, AKeyIsNamedByItsLatinLetterUnderAGroupWithout) {
    const struct {
        std::vector<Layout> layouts;
        int activeGroup;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::uint8_t keycode;
        std::uint32_t keysym;
        const char *call;
    } cases[] = {
        // The S key under us,ru, in each group, and under ru,us in ru: S.
        {{us, ru}, 0, Qt::Key_S, Qt::MetaModifier | Qt::ShiftModifier, 39, XK_S, "capture 1 768"},
        {{us, ru}, 1, 0x42b, Qt::MetaModifier | Qt::ShiftModifier, 39, XK_Cyrillic_YERU, "capture 1 768"},
        {{ru, us}, 0, 0x42b, Qt::MetaModifier | Qt::ShiftModifier, 39, XK_Cyrillic_YERU, "capture 1 768"},
        {{ru, us}, 0, 0x42b, Qt::NoModifier, 39, XK_Cyrillic_yeru, "modifier"},
        {{us, ru}, 1, 0x401, Qt::ControlModifier, 49, XK_Cyrillic_IO, "capture 50 4096"}, // the ` key
        // A label that a binding can hold in the group in effect names the key.
        {{us, ru},
         1,
         Qt::Key_Period,
         Qt::ControlModifier | Qt::AltModifier,
         61,
         XK_period,
         "capture 47 6144"},
        // No group with a Latin label: the key cannot be used.
        {{ru}, 0, 0x42b, Qt::MetaModifier | Qt::ShiftModifier, 39, XK_Cyrillic_YERU, "unusable"},
    };
    recorder->setRecording(true);
    for (const auto &c : cases) {
        useKeymap(c.layouts, c.activeGroup);
        calls.clear();
        pressKey(c.qtKey, c.modifiers, c.keycode, c.keysym);
        EXPECT_EQ(calls, (std::vector<std::string>{c.call}))
            << "keycode " << int(c.keycode) << " in group " << c.activeGroup << " of " << c.layouts.size();
    }
}

TEST_F(ShortcutRecorderUnderAKeymapTest, ARecordedShortcutStandsOnThePressedKeyInTheGroupItWasPressedIn) {
    const struct {
        std::vector<Layout> layouts;
        int activeGroup;
        std::uint8_t keycode;
        std::uint32_t keysym; // what the key sends in that group
        const char *call;
    } cases[] = {
        // us,ru in ru: б and ю carry the us comma and period, which ru has on
        // its own period key; no shortcut can stand on them there.
        {{us, ru}, 1, kComma, XK_Cyrillic_be, "unusable"},
        {{us, ru}, 1, kPeriod, XK_Cyrillic_yu, "unusable"},
        {{us, ru}, 1, kSlash, XK_period, "capture 47 768"}, // ru's period key: its period
        {{us, ru}, 1, kBackslash, XK_backslash, "capture 42 768"},
        {{us, ru}, 0, kComma, XK_comma, "capture 43 768"}, // in us, the key of the comma
        {{us, ru}, 0, kPeriod, XK_period, "capture 47 768"},
        // us,gr: the key of Q types ; in gr, and records as Q, which stands on it in both groups.
        {{us, gr}, 1, kQ, XK_semicolon, "capture 12 768"},
        {{us, gr}, 0, kQ, XK_q, "capture 12 768"},
        {{us, gr}, 0, kSemicolon, XK_semicolon, "capture 41 768"},
        {{us, gr}, 1, kSemicolon, XK_dead_acute, "unusable"}, // the us ; stands on the Q key in gr
        {{us, gr}, 1, kComma, XK_comma, "capture 43 768"},
        // ru,us,de: a key is named by the first group with a Latin letter (Y of us, not Z of de).
        {{ru, us, de}, 0, kY, XK_Cyrillic_en, "capture 16 768"},
        {{ru, us, de}, 0, kZ, XK_Cyrillic_ya, "capture 6 768"},
        {{ru, us, de}, 2, kY, XK_z, "capture 6 768"}, // in de: its own letter
        {{ru, us, de}, 2, kSemicolon, XK_odiaeresis, "unusable"},
        // de,us: the us ; stands on the key of ö while us is in effect.
        {{de, us}, 1, kSemicolon, XK_semicolon, "capture 41 768"},
        {{de, us}, 1, kZ, XK_z, "capture 6 768"},
    };
    recorder->setRecording(true);
    for (const auto &c : cases) {
        useKeymap(c.layouts, c.activeGroup);
        calls.clear();
        pressKey(0, Qt::MetaModifier | Qt::ShiftModifier, c.keycode, c.keysym);
        const std::string where = "keycode " + std::to_string(c.keycode) + " in group " +
                                  std::to_string(c.activeGroup) + " of " + std::to_string(c.layouts.size());
        EXPECT_EQ(calls, (std::vector<std::string>{c.call})) << where;
        // What was recorded stands on the pressed key in that group, as the grabber places it.
        std::uint32_t keyCode = 0;
        if (std::sscanf(c.call, "capture %u", &keyCode) == 1) {
            const auto keysym = VirtualKeyCodes::keysym(keyCode);
            ASSERT_TRUE(keysym) << where;
            const auto keys = keymap(c.layouts).shortcutKeycodes(*keysym, c.activeGroup);
            EXPECT_NE(std::find(keys.begin(), keys.end(), c.keycode), keys.end()) << where;
        }
    }
}
