/*
 * Checks HotkeyManager against an in-memory key grabber: which identifiers each registration uses
 * up, which lines it prints to stdout when a grab is refused, and how its grabs follow
 * keyboard-mapping changes. Tests drive the grabber directly, making other clients hold
 * combinations, swapping the keymap and pressing combinations. PostedNotifications counts what
 * those presses post through the default NotificationCenter. Posting happens in a later event-loop
 * turn, so each press is followed by a short QTest::qWait before counts are read. A second fixture
 * builds keymaps from us, fr and ru groups, so one physical key can carry different letters in
 * different groups.
 */
#include "app/HotkeyManager.h"
#include "model/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/hotkeys/InMemoryKeyGrabber.h"

#include <QTest>
#include <X11/keysym.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace hotkeys;

namespace {

// Counts every notification a hot key can post.
class PostedNotifications {
public:
    // Subscribes to each of the eight notifications in the list below when constructed. The tokens
    // are kept in m_tokens for the object's lifetime, and tests make a fresh instance around each
    // press so its counts cover only that press.
    PostedNotifications() {
        for (const QString &name : {Notifications::toggleAnnotation, Notifications::toggleWhiteboard,
                                    Notifications::toggleCursorHalo, Notifications::toggleSpotlight,
                                    Notifications::toggleZoom, Notifications::clearAnnotations,
                                    Notifications::undoAnnotation, Notifications::redoAnnotation}) {
            // Each observer captures its own name, so one lambda body serves all eight and the
            // counts stay apart in m_counts.
            m_tokens.push_back(
                NotificationCenter::defaultCenter().addObserver(name, [this, name] { ++m_counts[name]; }));
        }
    }
    // Answers zero for a name never posted without inserting it into the map, which is what lets
    // the method stay const.
    int count(const QString &name) const { return m_counts.count(name) ? m_counts.at(name) : 0; }
    // Sums over every name. Tests compare this with a single name's count to prove a press posted
    // nothing besides the expected notification.
    int total() const {
        int sum = 0;
        for (const auto &[name, n] : m_counts)
            sum += n;
        return sum;
    }

private:
    std::map<QString, int> m_counts;
    std::vector<Cancellable> m_tokens;
};

class HotkeyManagerTest : public ::testing::Test {
protected:
    // The grabber is reached through a free function and shared by every test. Any combination a
    // test makes another client hold must be released before the test ends, or it would still be
    // held in the next test.
    InMemoryKeyGrabber &grabber() { return *inMemoryGrabber(); }
    // Builds the key code plus modifiers form that the grabber's isGrabbed and press take.
    KeyCombo combo(const HotkeyConfig &config) { return {config.keyCode, config.modifiers}; }

    // Each test gets a fresh manager. Tests that check what destruction releases reset this
    // pointer themselves.
    std::unique_ptr<HotkeyManager> manager = std::make_unique<HotkeyManager>();
};

} // namespace

TEST_F(HotkeyManagerTest, DefaultTableTakesIdentifiersOneToSixAndReRegisteringContinues) {
    ASSERT_NE(inMemoryGrabber(), nullptr);
    manager->registerHotkeys(HotkeyConfig::defaults());
    EXPECT_EQ(manager->hotkeyRefs().size(), 6u);
    // The counter holds the next identifier to hand out: six registrations starting at 1 leave it
    // at 7.
    EXPECT_EQ(manager->hotkeyIDCounter(), 7u);
    std::set<std::uint32_t> ids;
    for (const auto &[id, action] : manager->hotkeyActions())
        ids.insert(id);
    EXPECT_EQ(ids, (std::set<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    for (const auto &[action, config] : HotkeyConfig::defaults())
        EXPECT_TRUE(grabber().isGrabbed(combo(config))) << qPrintable(rawValue(action));

    // Registering again first releases the six earlier grabs and then continues from the counter,
    // so the new identifiers are 7 to 12 rather than reusing 1 to 6.
    manager->registerHotkeys(HotkeyConfig::defaults());
    ids.clear();
    for (const auto &[id, action] : manager->hotkeyActions())
        ids.insert(id);
    EXPECT_EQ(ids, (std::set<std::uint32_t>{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(grabber().grabs().size(), 6u) << "the old registrations were released first";
}

TEST_F(HotkeyManagerTest, RefusedBindingPrintsOneLineAndUsesUpItsIdentifier) {
    HotkeyMap table = HotkeyConfig::defaults();
    const KeyCombo zoom = combo(table.at(HotkeyAction::toggleZoom));
    grabber().holdByOtherClient(zoom);
    // Undo is not among the defaults, so this table has seven entries. That is where the seven
    // attempts counted below come from.
    table[HotkeyAction::undo] = HotkeyConfig{52, cmdKey, HotkeyAction::undo}; // no such key

    // Two refusals are expected, each for a different reason, and each should print a line with
    // its own code, in the order the table is walked.
    testing::internal::CaptureStdout();
    manager->registerHotkeys(table);
    const std::string output = testing::internal::GetCapturedStdout();
    // Released straight after the registration, because the grabber is shared with later tests.
    grabber().releaseFromOtherClient(zoom);

    EXPECT_EQ(output, "Failed to register hotkey for Toggle Zoom: -9878\n"
                      "Failed to register hotkey for Undo: -9879\n");
    EXPECT_EQ(manager->hotkeyRefs().size(), 5u);
    // Refused attempts use up an identifier too: seven attempts starting from 1 leave the counter
    // at 8, although only five grabs succeeded.
    EXPECT_EQ(manager->hotkeyIDCounter(), 8u) << "seven attempts, seven identifiers";
    for (const auto &[id, action] : manager->hotkeyActions()) {
        EXPECT_NE(action, HotkeyAction::toggleZoom);
        EXPECT_NE(action, HotkeyAction::undo);
    }
}

TEST_F(HotkeyManagerTest, LayoutChangeKeepsEveryShortcutWorkingUnderItsIdentifier) {
    const HotkeyMap table = HotkeyConfig::defaults();
    manager->registerHotkeys(table);
    // startListening installs the handler that turns a press into a notification. Without it, the
    // presses below would not be handled.
    manager->startListening();
    const auto refs = manager->hotkeyRefs();
    std::vector<std::uint32_t> everyKey;
    for (const auto &[action, config] : table)
        everyKey.push_back(config.keyCode);

    testing::internal::CaptureStdout();
    // Announces a mapping change that touches every default key. The manager re-grabs each one in
    // place, keeping its ref and identifier, and prints nothing.
    grabber().changeKeyboardMapping(everyKey);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(manager->hotkeyRefs(), refs);
    EXPECT_EQ(manager->hotkeyIDCounter(), 7u) << "the hot keys move; they are not registered anew";
    for (const auto &[action, config] : table) {
        // A fresh counter per action, so a press that also fired another action would show up in
        // total().
        PostedNotifications posted;
        EXPECT_EQ(grabber().press(combo(config)), noErr) << qPrintable(rawValue(action));
        // Posting waits for a later event-loop turn, so the count is read only after the loop has
        // run.
        QTest::qWait(5);
        EXPECT_EQ(posted.count(HotkeyManager::notificationName(action)), 1) << qPrintable(rawValue(action));
    }

    // While a shortcut is recorded nothing is registered, and a change grabs nothing back.
    manager->unregisterAllHotkeys();
    grabber().changeKeyboardMapping(everyKey);
    EXPECT_TRUE(grabber().grabs().empty());
}

TEST_F(HotkeyManagerTest, ShortcutTakenUnderANewLayoutPrintsTheRefusalLine) {
    const HotkeyMap table = HotkeyConfig::defaults();
    manager->registerHotkeys(table);
    manager->startListening();
    // This second manager also hears the mapping change. Because the expected output below is
    // exactly one line, it proves that a manager holding no hot keys prints nothing.
    HotkeyManager bystander; // holds no hot keys, so it has nothing to say
    const KeyCombo whiteboard = combo(table.at(HotkeyAction::toggleWhiteboard));
    const KeyCombo annotation = combo(table.at(HotkeyAction::toggleAnnotation));
    grabber().holdByOtherClient(whiteboard);

    testing::internal::CaptureStdout();
    // Both keys are in the change: whiteboard is refused because another client holds it, while
    // annotation is re-grabbed normally.
    grabber().changeKeyboardMapping({whiteboard.keyCode, annotation.keyCode});
    const std::string output = testing::internal::GetCapturedStdout();
    grabber().releaseFromOtherClient(whiteboard);

    EXPECT_EQ(output, "Failed to register hotkey for Toggle Whiteboard: -9878\n");
    PostedNotifications posted;
    // With whiteboard's grab lost, nothing handles its combination, and the press reports
    // eventNotHandledErr.
    EXPECT_EQ(grabber().press(whiteboard), eventNotHandledErr);
    EXPECT_EQ(grabber().press(annotation), noErr);
    QTest::qWait(5);
    EXPECT_EQ(posted.count(Notifications::toggleAnnotation), 1);
    EXPECT_EQ(posted.total(), 1);

    // Freed under the next layout: it works again, without a word.
    testing::internal::CaptureStdout();
    // The next change that includes the freed key grabs it again with no output. A refusal at a
    // mapping change therefore does not drop the shortcut for good.
    grabber().changeKeyboardMapping({whiteboard.keyCode});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(grabber().press(whiteboard), noErr);
    QTest::qWait(5);
    EXPECT_EQ(posted.count(Notifications::toggleWhiteboard), 1);
}

TEST_F(HotkeyManagerTest, ShortcutsWithoutAKeyInTheLayoutWorkOnceALayoutBringsTheirKey) {
    HotkeyMap table = HotkeyConfig::defaults();
    std::vector<std::uint32_t> letters;
    for (const auto &[action, config] : table)
        letters.push_back(config.keyCode);
    // Another program holds Super+Shift+Z: left out, whatever the layout.
    table[HotkeyAction::undo] = HotkeyConfig{6, cmdKey | shiftKey, HotkeyAction::undo};
    const KeyCombo undo = combo(table.at(HotkeyAction::undo));
    // Held before registration, so undo's refusal comes from the other client and not from a
    // missing key. Its key code 6 is not among the letters taken away below.
    grabber().holdByOtherClient(undo);

    // Started under a layout without Latin letters: every letter is refused and said so.
    grabber().changeKeyboardMapping({}, letters);
    testing::internal::CaptureStdout();
    manager->registerHotkeys(table);
    manager->startListening();
    const std::string output = testing::internal::GetCapturedStdout();
    for (const auto &[action, config] : HotkeyConfig::defaults())
        EXPECT_NE(
            output.find("Failed to register hotkey for " + displayName(action).toStdString() + ": -9879\n"),
            std::string::npos)
            << output;
    EXPECT_NE(output.find("Failed to register hotkey for Undo: -9878\n"), std::string::npos) << output;
    // Seven lines: one for each of the six defaults missing its key, plus one for the held undo.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 7) << output;
    EXPECT_TRUE(manager->hotkeyRefs().empty());

    // A change that still lacks them leaves them waiting, without a word.
    testing::internal::CaptureStdout();
    // The letters are still missing, so the waiting shortcuts are not attempted again and no
    // second line is printed.
    grabber().changeKeyboardMapping({}, letters);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(grabber().grabs().empty());

    // The letters come back: each shortcut works, under the identifier its attempt took.
    grabber().releaseFromOtherClient(undo);
    testing::internal::CaptureStdout();
    // The letters return after undo was released. The six waiting shortcuts are grabbed, but undo
    // is not, because it was refused for being held and not for lacking a key.
    grabber().changeKeyboardMapping(letters);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(manager->hotkeyRefs().size(), 6u);
    // Seven attempts starting at 1 leave the counter at 8, and grabbing the waiting shortcuts took
    // no new identifiers.
    EXPECT_EQ(manager->hotkeyIDCounter(), 8u) << "nothing was registered anew";
    for (const auto &[action, config] : HotkeyConfig::defaults()) {
        const auto id = std::find_if(manager->hotkeyActions().begin(), manager->hotkeyActions().end(),
                                     [&](const auto &entry) { return entry.second == action; });
        ASSERT_NE(id, manager->hotkeyActions().end()) << qPrintable(rawValue(action));
        // The first registration used identifiers 1 to 7. A waiting shortcut with a higher one
        // would have been registered anew.
        EXPECT_LE(id->first, 7u);
        PostedNotifications posted;
        EXPECT_EQ(grabber().press(combo(config)), noErr) << qPrintable(rawValue(action));
        QTest::qWait(5);
        EXPECT_EQ(posted.count(HotkeyManager::notificationName(action)), 1) << qPrintable(rawValue(action));
    }
    EXPECT_FALSE(grabber().isGrabbed(undo)) << "a combination taken at registration stays out";

    // A table registered under such a layout (a shortcut changed in the settings) waits as well...
    table.erase(HotkeyAction::undo);
    // Moves zoom to a key that is also removed below, so the new binding waits like the rest.
    table[HotkeyAction::toggleZoom].keyCode = 16; // Y
    letters.push_back(16);
    grabber().changeKeyboardMapping({}, letters);
    testing::internal::CaptureStdout();
    manager->registerHotkeys(table);
    // The output is not checked, but the capture must still be ended before the next
    // CaptureStdout.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(manager->hotkeyRefs().empty());
    grabber().changeKeyboardMapping(letters);
    EXPECT_EQ(manager->hotkeyRefs().size(), 6u);
    EXPECT_TRUE(grabber().isGrabbed({16, cmdKey | shiftKey}));
    // ...and recording a shortcut, which releases them all, forgets those waiting.
    grabber().changeKeyboardMapping({}, letters);
    manager->registerHotkeys(table);
    manager->unregisterAllHotkeys();
    grabber().changeKeyboardMapping(letters);
    EXPECT_TRUE(grabber().grabs().empty());
}

TEST_F(HotkeyManagerTest, AShortcutWithoutAKeyInTheLayoutIsSaidOnceInARun) {
    HotkeyMap table = HotkeyConfig::defaults();
    std::vector<std::uint32_t> letters;
    for (const auto &[action, config] : table)
        letters.push_back(config.keyCode);
    manager->registerHotkeys(table);
    manager->startListening();
    // Counts the newline characters printed while `change` runs, which is one per refusal line.
    const auto linesFor = [&](const std::function<void()> &change) {
        testing::internal::CaptureStdout();
        change();
        const std::string output = testing::internal::GetCapturedStdout();
        return std::count(output.begin(), output.end(), '\n');
    };

    // A keymap without the letters (setxkbmap ru), then one with them, and so on.
    const auto toCyrillic = [&] { grabber().changeKeyboardMapping({}, letters); };
    const auto toLatin = [&] { grabber().changeKeyboardMapping(letters); };
    // Each of the six shortcuts prints its missing-key line the first time it stops working.
    EXPECT_EQ(linesFor(toCyrillic), 6) << "each shortcut is said to lack its key when it stops working";
    EXPECT_EQ(linesFor(toLatin), 0);
    EXPECT_EQ(manager->hotkeyRefs().size(), 6u);
    // Three more round trips between the two keymaps. Each must stay silent, because each shortcut
    // has already been reported once.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(linesFor(toCyrillic), 0) << "said again at round " << round;
        EXPECT_EQ(linesFor(toLatin), 0);
    }
    for (const auto &[action, config] : table) {
        PostedNotifications posted;
        EXPECT_EQ(grabber().press(combo(config)), noErr) << qPrintable(rawValue(action));
        QTest::qWait(5);
        EXPECT_EQ(posted.count(HotkeyManager::notificationName(action)), 1) << qPrintable(rawValue(action));
    }

    // Registered anew under the keymap without them (a shortcut changed in the
    // settings): only the binding not said before is said.
    table[HotkeyAction::toggleZoom].keyCode = 16; // Y
    letters.push_back(16);
    toCyrillic();
    testing::internal::CaptureStdout();
    manager->registerHotkeys(table);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to register hotkey for Toggle Zoom: -9879\n");
    EXPECT_EQ(linesFor(toLatin), 0);
    EXPECT_EQ(manager->hotkeyRefs().size(), 6u) << "every one registered once the letters came back";
}

// Registered while the letters are missing, and Super+Shift+S is taken before they return. The
// refusal then comes at the mapping change, is printed once, and is retried silently at every
// later change.
TEST_F(HotkeyManagerTest, AShortcutTakenWhenALayoutBringsItsKeyIsSaidAndComesBackOnceItIsFree) {
    const HotkeyMap table = HotkeyConfig::defaults();
    std::vector<std::uint32_t> letters;
    for (const auto &[action, config] : table)
        letters.push_back(config.keyCode);
    const KeyCombo annotation = combo(table.at(HotkeyAction::toggleAnnotation));

    // Started under a keymap without the letters; another program holds
    // Super+Shift+S by the time a keymap with them comes.
    grabber().changeKeyboardMapping({}, letters);
    testing::internal::CaptureStdout();
    manager->registerHotkeys(table);
    manager->startListening();
    // Ends the capture of the six missing-key lines printed by the registration; they are not
    // under test here.
    testing::internal::GetCapturedStdout();
    grabber().holdByOtherClient(annotation);
    testing::internal::CaptureStdout();
    grabber().changeKeyboardMapping(letters);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to register hotkey for Toggle Annotation: -9878\n");
    EXPECT_EQ(manager->hotkeyRefs().size(), 5u);
    EXPECT_FALSE(grabber().isGrabbed(annotation));

    // Still held at the next changes: not said again.
    testing::internal::CaptureStdout();
    grabber().changeKeyboardMapping({}, letters);
    grabber().changeKeyboardMapping(letters);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(manager->hotkeyRefs().size(), 5u);

    // The other program lets go: the next change brings it back, without a word.
    grabber().releaseFromOtherClient(annotation);
    testing::internal::CaptureStdout();
    // Even an empty change list makes the manager retry the shortcut held earlier, which now
    // succeeds under its original identifier.
    grabber().changeKeyboardMapping({});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(manager->hotkeyRefs().size(), 6u);
    EXPECT_EQ(manager->hotkeyIDCounter(), 7u) << "under the identifier its first attempt took";
    PostedNotifications posted;
    EXPECT_EQ(grabber().press(annotation), noErr);
    QTest::qWait(5);
    EXPECT_EQ(posted.count(Notifications::toggleAnnotation), 1);
}

namespace {

// The in-memory grabber on a keymap of us, fr and ru keys in the groups a
// test chooses, with other programs holding keys as a test says.
class HotkeyManagerUnderAKeymapTest : public HotkeyManagerTest {
protected:
    // The values index the symbols array in keymap(), so their order must match the us, fr, ru
    // column order there.
    enum Layout { us, fr, ru };
    // Key codes used by keymap(). kUsW and kUsZ carry W and Z in us, and swap them in fr.
    static constexpr std::uint8_t kS = 39, kUsW = 25, kUsZ = 52, kH = 43, kL = 46, kX = 53, kC = 54;
    static constexpr UInt32 kSuperShift = cmdKey | shiftKey;

    // The manager is reset first so that its grabs go. Then any key the tests made another client
    // hold is freed and the keymap cleared, because the shared grabber would otherwise carry them
    // into the next test.
    ~HotkeyManagerUnderAKeymapTest() override {
        manager.reset();
        for (std::uint8_t key : {kS, kUsW, kUsZ})
            grabber().releaseKeyFromOtherClient(key, kSuperShift);
        grabber().clearKeymap();
    }

    // The keys of the default shortcuts and the one W and Z trade between us and fr.
    static KeySymbolTable keymap(const std::vector<Layout> &layouts) {
        // Builds one group per requested layout from that layout's column. For example,
        // keymap({us, fr}) gives kUsW the groups {w} and {z}, while keymap({ru}) leaves no Latin
        // letter on any key.
        const struct {
            std::uint8_t keycode;
            std::uint32_t symbols[3]; // in us, fr and ru
        } keys[] = {
            {kS, {XK_s, XK_s, XK_Cyrillic_yeru}}, {kUsW, {XK_w, XK_z, XK_Cyrillic_tse}},
            {kUsZ, {XK_z, XK_w, XK_Cyrillic_ya}}, {kH, {XK_h, XK_h, XK_Cyrillic_er}},
            {kL, {XK_l, XK_l, XK_Cyrillic_de}},   {kX, {XK_x, XK_x, XK_Cyrillic_che}},
            {kC, {XK_c, XK_c, XK_Cyrillic_es}},
        };
        KeySymbolTable table;
        for (const auto &key : keys) {
            KeySymbolTable::Key groups;
            for (Layout layout : layouts)
                groups.groups.push_back({key.symbols[layout]});
            table.setKey(key.keycode, groups);
        }
        return table;
    }

    // The lines printed while `change` runs.
    static std::string linesDuring(const std::function<void()> &change) {
        testing::internal::CaptureStdout();
        change();
        return testing::internal::GetCapturedStdout();
    }

    // Whether pressing Super+Shift with `keycode` posts the action's notification.
    bool keyActs(std::uint8_t keycode, HotkeyAction action) {
        // True only if this action's notification was posted exactly once and nothing else was
        // posted. A press that fired a different action therefore counts as false.
        PostedNotifications posted;
        grabber().pressKey(keycode, kSuperShift);
        QTest::qWait(5);
        return posted.count(HotkeyManager::notificationName(action)) == 1 && posted.total() == 1;
    }
};

} // namespace

// The second argument of setKeymap picks the active group. In group 1 (fr), W sits on kUsZ, which
// another client holds, so the whiteboard shortcut is refused there but works on kUsW in group 0.
TEST_F(HotkeyManagerUnderAKeymapTest, AKeyHeldInOneGroupIsSaidOnceHoweverOftenTheGroupComesBack) {
    // us,fr; another program holds Super+Shift on the key that carries W in fr.
    grabber().setKeymap(keymap({us, fr}), 0);
    grabber().holdKeyByOtherClient(kUsZ, kSuperShift);
    manager->registerHotkeys(HotkeyConfig::defaults());
    manager->startListening();

    std::string output;
    // Ten round trips between the groups must add up to a single refusal line, because the key
    // stays held throughout.
    for (int round = 0; round < 10; ++round) {
        output += linesDuring([&] { grabber().setKeymap(keymap({us, fr}), 1); });
        EXPECT_FALSE(keyActs(kUsZ, HotkeyAction::toggleWhiteboard)) << "round " << round;
        output += linesDuring([&] { grabber().setKeymap(keymap({us, fr}), 0); });
        EXPECT_TRUE(keyActs(kUsW, HotkeyAction::toggleWhiteboard)) << "round " << round;
    }
    EXPECT_EQ(output, "Failed to register hotkey for Toggle Whiteboard: -9878\n");

    // Freed: it works in fr at the next switch there, silently. Taken again
    // after that: said again, as the key was free in between.
    grabber().releaseKeyFromOtherClient(kUsZ, kSuperShift);
    // Once the key is released, switching to fr grabs it silently. When it is taken again later it
    // is reported again, because it was free in between.
    EXPECT_EQ(linesDuring([&] { grabber().setKeymap(keymap({us, fr}), 1); }), "");
    EXPECT_TRUE(keyActs(kUsZ, HotkeyAction::toggleWhiteboard));
    grabber().setKeymap(keymap({us, fr}), 0);
    grabber().holdKeyByOtherClient(kUsZ, kSuperShift);
    EXPECT_EQ(linesDuring([&] {
                  grabber().setKeymap(keymap({us, fr}), 1);
              }),
              "Failed to register hotkey for Toggle Whiteboard: -9878\n");
}

TEST_F(HotkeyManagerUnderAKeymapTest, AKeyTakenWhileItsLetterWasMissingIsSaidWhenTheLetterComesBack) {
    // Started under us; then ru alone, where S has no key; meanwhile another
    // program takes Super+Shift on the S key; then us,ru.
    grabber().setKeymap(keymap({us}), 0);
    manager->registerHotkeys(HotkeyConfig::defaults());
    manager->startListening();
    // Six lines: ru alone carries none of the default shortcuts' letters.
    const std::string missing = linesDuring([&] { grabber().setKeymap(keymap({ru}), 0); });
    EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 6) << missing;
    grabber().holdKeyByOtherClient(kS, kSuperShift);

    // The S letter returns in group 0 on a key now held by another client. Its refusal is printed
    // even though the shortcut was already reported once, as missing its key.
    EXPECT_EQ(linesDuring([&] {
                  grabber().setKeymap(keymap({us, ru}), 0);
              }),
              "Failed to register hotkey for Toggle Annotation: -9878\n");
    // Switching groups in the same keymap leaves annotation on the same held key, so nothing new
    // is printed.
    EXPECT_EQ(linesDuring([&] {
                  grabber().setKeymap(keymap({us, ru}), 1);
              }),
              "")
        << "the same key, still held";
    EXPECT_FALSE(keyActs(kS, HotkeyAction::toggleAnnotation));
    EXPECT_TRUE(keyActs(kH, HotkeyAction::toggleCursorHalo)) << "the others work in ru on their us keys";

    grabber().releaseKeyFromOtherClient(kS, kSuperShift);
    EXPECT_EQ(linesDuring([&] { grabber().setKeymap(keymap({us, ru}), 0); }), "");
    EXPECT_TRUE(keyActs(kS, HotkeyAction::toggleAnnotation));
}

TEST_F(HotkeyManagerUnderAKeymapTest, AShortcutWaitingForItsLetterComesBackOnceAnotherProgramLetsItsKeyGo) {
    // Started under ru alone; another program takes the S key while
    // Super+Shift+S waits for a layout with S.
    grabber().setKeymap(keymap({ru}), 0);
    // Registering under ru alone reports all six shortcuts as missing their keys before anything
    // is grabbed.
    const std::string missing = linesDuring([&] {
        manager->registerHotkeys(HotkeyConfig::defaults());
        manager->startListening();
    });
    EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 6) << missing;
    grabber().holdKeyByOtherClient(kS, kSuperShift);

    EXPECT_EQ(linesDuring([&] {
                  grabber().setKeymap(keymap({us, ru}), 0);
              }),
              "Failed to register hotkey for Toggle Annotation: -9878\n");
    // Five grabs: every default except annotation, whose key is held.
    EXPECT_EQ(manager->hotkeyRefs().size(), 5u);
    // Three more mapping changes while the key stays held, all silent.
    EXPECT_EQ(linesDuring([&] {
                  grabber().setKeymap(keymap({us, ru}), 1);
                  grabber().setKeymap(keymap({ru}), 0);
                  grabber().setKeymap(keymap({us, ru}), 0);
              }),
              "")
        << "said once for the key held";
    EXPECT_FALSE(keyActs(kS, HotkeyAction::toggleAnnotation));

    // The other program quits and us comes: it works, under the identifier its first attempt took.
    grabber().releaseKeyFromOtherClient(kS, kSuperShift);
    EXPECT_EQ(linesDuring([&] { grabber().setKeymap(keymap({us}), 0); }), "");
    EXPECT_EQ(manager->hotkeyRefs().size(), 6u);
    // No new attempt was made, so the counter still reflects the first six attempts starting at 1.
    EXPECT_EQ(manager->hotkeyIDCounter(), 7u);
    EXPECT_TRUE(keyActs(kS, HotkeyAction::toggleAnnotation));
}
TEST_F(HotkeyManagerTest, RecordsTheGivenActionNotTheConfigsOwn) {
    // The config names toggleZoom, yet the manager must record the action passed as the first
    // argument.
    manager->registerHotkey(HotkeyAction::redo, HotkeyConfig{5, cmdKey, HotkeyAction::toggleZoom});
    ASSERT_EQ(manager->hotkeyActions().size(), 1u);
    EXPECT_EQ(manager->hotkeyActions().begin()->second, HotkeyAction::redo);
}

TEST_F(HotkeyManagerTest, EachActionPostsItsNotificationInALaterTurn) {
    const struct {
        HotkeyAction action;
        QString notification;
    } cases[] = {
        {HotkeyAction::toggleAnnotation, Notifications::toggleAnnotation},
        {HotkeyAction::toggleWhiteboard, Notifications::toggleWhiteboard},
        {HotkeyAction::toggleCursorHalo, Notifications::toggleCursorHalo},
        {HotkeyAction::toggleSpotlight, Notifications::toggleSpotlight},
        {HotkeyAction::toggleZoom, Notifications::toggleZoom},
        {HotkeyAction::clearAnnotations, Notifications::clearAnnotations},
        {HotkeyAction::undo, Notifications::undoAnnotation},
        {HotkeyAction::redo, Notifications::redoAnnotation},
    };
    HotkeyMap table;
    std::uint32_t key = 0;
    // key++ gives the eight actions key codes 0 to 7, so no two share a combination.
    for (const auto &c : cases)
        table[c.action] = HotkeyConfig{key++, cmdKey | optionKey, c.action};
    manager->registerHotkeys(table);
    manager->startListening();

    for (const auto &c : cases) {
        PostedNotifications posted;
        EXPECT_EQ(grabber().press(combo(table.at(c.action))), noErr);
        // Zero right after the press proves the post waits for the event loop and does not happen
        // inside the key event.
        EXPECT_EQ(posted.total(), 0) << "posted inside the key event";
        QTest::qWait(5);
        EXPECT_EQ(posted.count(c.notification), 1) << qPrintable(c.notification);
        EXPECT_EQ(posted.total(), 1);
    }
}

TEST_F(HotkeyManagerTest, ListeningInstallsOneHandlerAndStopsCleanly) {
    // stopListening with no handler installed must leave the ref null and do nothing else.
    manager->stopListening(); // nothing installed: nothing happens
    EXPECT_EQ(manager->eventHandlerRef(), nullptr);

    manager->registerHotkeys(HotkeyConfig::defaults());
    const KeyCombo annotation = combo(HotkeyConfig::defaults().at(HotkeyAction::toggleAnnotation));
    manager->startListening();
    const EventHandlerRef handler = manager->eventHandlerRef();
    // A second start keeps the first handler. Two handlers would post two notifications per press,
    // which the count below rules out.
    manager->startListening();
    EXPECT_EQ(manager->eventHandlerRef(), handler);

    PostedNotifications posted;
    grabber().press(annotation);
    QTest::qWait(5);
    EXPECT_EQ(posted.count(Notifications::toggleAnnotation), 1) << "one handler, one notification";

    manager->stopListening();
    EXPECT_EQ(manager->eventHandlerRef(), nullptr);
    // Once stopped, nothing handles the press, and the wait confirms that no late post arrives.
    EXPECT_EQ(grabber().press(annotation), eventNotHandledErr);
    QTest::qWait(5);
    EXPECT_EQ(posted.total(), 1);

    // Listening can start again after a stop, with a new handler.
    manager->startListening();
    EXPECT_NE(manager->eventHandlerRef(), nullptr);
    grabber().press(annotation);
    QTest::qWait(5);
    EXPECT_EQ(posted.count(Notifications::toggleAnnotation), 2);
}

TEST_F(HotkeyManagerTest, UnknownIdentifierIsHandledAndPostsNothing) {
    manager->startListening();
    // A hot key of this process that the manager never registered.
    EventHotKeyRef stranger = nullptr;
    // Registered straight through RegisterEventHotKey with an identifier the manager never issued.
    ASSERT_EQ(RegisterEventHotKey(9, controlKey, {fourCharCodeValue("QRVL"), 999},
                                  GetApplicationEventTarget(), 0, &stranger),
              noErr);
    PostedNotifications posted;
    // noErr means the manager's handler took the event; the check that follows shows it posted
    // nothing for the unknown identifier.
    EXPECT_EQ(grabber().press({9, controlKey}), noErr);
    QTest::qWait(5);
    EXPECT_EQ(posted.total(), 0);
    // Released here because the registration lives outside the manager and would otherwise outlast
    // the test.
    UnregisterEventHotKey(stranger);
}

TEST_F(HotkeyManagerTest, UnregisteringKeepsTheCounterAndDestroyingReleasesEverything) {
    manager->registerHotkeys(HotkeyConfig::defaults());
    manager->startListening();
    manager->unregisterAllHotkeys();
    EXPECT_TRUE(manager->hotkeyRefs().empty());
    EXPECT_TRUE(manager->hotkeyActions().empty());
    EXPECT_TRUE(grabber().grabs().empty());
    // Unregistering empties the refs, actions and grabs but keeps the counter at 7, so later
    // registrations do not reuse identifiers 1 to 6.
    EXPECT_EQ(manager->hotkeyIDCounter(), 7u);
    manager->unregisterAllHotkeys(); // nothing registered: nothing happens

    manager->registerHotkeys(HotkeyConfig::defaults());
    const KeyCombo annotation = combo(HotkeyConfig::defaults().at(HotkeyAction::toggleAnnotation));
    // Destroying a manager that holds grabs must release every one of them, leaving no registered
    // hot key behind.
    manager.reset();
    EXPECT_TRUE(grabber().grabs().empty());
    EXPECT_EQ(registeredHotKeyCount(), 0u);
    EXPECT_EQ(grabber().press(annotation), eventNotHandledErr);
}

TEST_F(HotkeyManagerTest, ATaskQueuedBeforeTheManagerDiesDoesNothing) {
    manager->registerHotkeys(HotkeyConfig::defaults());
    manager->startListening();
    PostedNotifications posted;
    grabber().press(combo(HotkeyConfig::defaults().at(HotkeyAction::toggleSpotlight)));
    // The press queued a post; destroying the manager before the loop runs must drop it, so
    // nothing is posted afterwards.
    manager.reset();
    QTest::qWait(5);
    EXPECT_EQ(posted.total(), 0);
}
