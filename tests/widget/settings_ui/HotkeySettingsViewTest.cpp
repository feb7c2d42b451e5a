/*
 * Tests the keyboard-shortcut tab: recording a binding in a row, the alerts for refused keys,
 * Clear, and how the grabbed hot keys follow what is stored. The fixture registers the stored
 * table with HotkeyManager and, as the shell does, registers it again after every stored change
 * through a queued call, so a saved change reaches the in-memory grabber one event-loop turn
 * later. Starting a recording leaves nothing grabbed. Cancelling, refusing a conflict or closing
 * the tab registers the stored table again at once, whereas a saved capture waits for the queued
 * registration. Combos are compared as sorted lists.
 */
#include "settings_ui/HotkeySettingsView.h"

#include "app/HotkeyManager.h"
#include "model/AppSettings.h"
#include "platform/Defaults.h"
#include "platform/hotkeys/InMemoryKeyGrabber.h"
#include "settings_ui/SettingsView.h"
#include "settings_ui/ShortcutRecorderControl.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using hotkeys::KeyCombo;

namespace {

// The title a recorder shows while it records.
const QString kPressShortcut = QStringLiteral("Press shortcut\u2026");

class HotkeySettingsViewTest : public ::testing::Test {
protected:
    // The manager registers the stored table before the view exists, and the observer is in place
    // before any change the tests make.
    HotkeySettingsViewTest() {
        manager.registerHotkeys(settings.hotkeys.get());
        // What the shell does: every stored change registers the new table one turn later.
        shellObserver = settings.hotkeys.subscribeToChanges([this](const HotkeyMap &table) {
            // Queued so that registration happens one event-loop turn after the change, not inside
            // the store's notification; the table is captured by value.
            QMetaObject::invokeMethod(
                &manager, [this, table] { manager.registerHotkeys(table); }, Qt::QueuedConnection);
        });
        view = std::make_unique<HotkeySettingsView>(settings, manager);
        view->resize(560, 420);
        view->show();
    }

    // Sorts the grabs by key code and then by modifiers, so they compare equal to combosOf
    // whatever order they were grabbed in.
    std::vector<KeyCombo> grabs() const {
        auto result = hotkeys::inMemoryGrabber()->grabs();
        std::sort(result.begin(), result.end(), [](const KeyCombo &a, const KeyCombo &b) {
            return std::tie(a.keyCode, a.modifiers) < std::tie(b.keyCode, b.modifiers);
        });
        return result;
    }
    // Uses the same ordering for a stored table and drops the action key.
    static std::vector<KeyCombo> combosOf(const HotkeyMap &table) {
        std::vector<KeyCombo> result;
        for (const auto &[action, config] : table)
            result.push_back({config.keyCode, config.modifiers});
        std::sort(result.begin(), result.end(), [](const KeyCombo &a, const KeyCombo &b) {
            return std::tie(a.keyCode, a.modifiers) < std::tie(b.keyCode, b.modifiers);
        });
        return result;
    }
    std::vector<KeyCombo> storedCombos() const { return combosOf(settings.hotkeys.get()); }

    ShortcutRecorderControl *recorder(HotkeyAction action) const { return view->row(action).recorder; }
    void clickRecorder(HotkeyAction action) { QTest::mouseClick(recorder(action), Qt::LeftButton); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Sends keys to the recorder of the row that is editing; editingHotkey is dereferenced, so
        // a row must be recording.
        QTest::keyClick(recorder(*view->editingHotkey()), key, modifiers);
    }
    // Used to check that recording disables Clear on every row.
    bool clearEnabledAnywhere() const {
        for (HotkeyAction action : allCases<HotkeyAction>()) {
            if (view->row(action).clearButton->isEnabled())
                return true;
        }
        return false;
    }
    // Asserts that an alert with an OK button is up, clicks OK, and then waits 5 ms for the click
    // to take effect.
    void dismissAlert() {
        ASSERT_NE(view->alert(), nullptr);
        QAbstractButton *ok = view->alert()->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::qWait(5);
    }

    // file, database and settings are declared before the manager and view that are built from
    // them; members are destroyed in reverse order, so the view goes first.
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
    HotkeyManager manager;
    // Keeps the subscription returned by subscribeToChanges for the fixture's lifetime.
    Cancellable shellObserver;
    std::unique_ptr<HotkeySettingsView> view;
};

} // namespace

TEST_F(HotkeySettingsViewTest, DefaultTableShowsSixBadgesAndTwoUnboundRows) {
    EXPECT_EQ(view->navigationTitle(), "Keyboard Shortcuts");
    for (HotkeyAction action : allCases<HotkeyAction>()) {
        SCOPED_TRACE(displayName(action).toStdString());
        const auto &row = view->row(action);
        // In the default table only undo and redo have no binding; every other action shows a
        // badge and a Clear button.
        const bool bound = action != HotkeyAction::undo && action != HotkeyAction::redo;
        EXPECT_EQ(row.caption->text(), displayName(action));
        EXPECT_EQ(row.badge->isVisible(), bound);
        EXPECT_EQ(row.placeholder->isVisible(), !bound);
        EXPECT_EQ(row.clearButton->isVisible(), bound);
        EXPECT_TRUE(row.clearButton->isEnabled());
        EXPECT_EQ(row.recorder->title(), "Change");
        EXPECT_FALSE(row.recorder->isRecording());
        // Every recorder has the fixed size 132 by 28.
        EXPECT_EQ(row.recorder->size(), QSize(132, 28));
    }
    EXPECT_EQ(view->row(HotkeyAction::toggleAnnotation).badge->text(), "Super+Shift+S");
    EXPECT_EQ(view->row(HotkeyAction::clearAnnotations).badge->text(), "Super+Shift+C");
    EXPECT_EQ(view->row(HotkeyAction::undo).placeholder->text(), "Not set");
}

TEST_F(HotkeySettingsViewTest, RecordingReleasesTheHotKeysAndEscapeGivesThemBack) {
    const auto stored = storedCombos();
    ASSERT_EQ(grabs(), stored);
    clickRecorder(HotkeyAction::toggleAnnotation);
    EXPECT_EQ(view->editingHotkey(), HotkeyAction::toggleAnnotation);
    EXPECT_TRUE(grabs().empty()) << "an existing shortcut must reach the recorder";
    EXPECT_EQ(recorder(HotkeyAction::toggleAnnotation)->title(), kPressShortcut);
    EXPECT_TRUE(recorder(HotkeyAction::toggleAnnotation)->isRecording());
    EXPECT_FALSE(clearEnabledAnywhere()) << "Clear is disabled on every row, the recording one too";

    clickRecorder(HotkeyAction::toggleWhiteboard);
    EXPECT_EQ(view->editingHotkey(), HotkeyAction::toggleAnnotation) << "other recorders take no clicks";
    EXPECT_FALSE(recorder(HotkeyAction::toggleWhiteboard)->isRecording());

    // Escape ends recording even with Shift held, and the stored table is registered again.
    press(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(view->editingHotkey(), std::nullopt);
    EXPECT_EQ(grabs(), stored) << "cancelling registers the stored table at once";
    EXPECT_EQ(recorder(HotkeyAction::toggleAnnotation)->title(), "Change");
    EXPECT_TRUE(clearEnabledAnywhere());
    EXPECT_EQ(view->alert(), nullptr);
}

TEST_F(HotkeySettingsViewTest, ALoneKeyAsksForAModifierAndRecordingGoesOn) {
    clickRecorder(HotkeyAction::undo);
    // Z with no modifier raises an alert; recording continues and nothing is stored.
    press(Qt::Key_Z);
    ASSERT_NE(view->alert(), nullptr);
    EXPECT_TRUE(view->alert()->isVisible());
    EXPECT_EQ(view->alert()->windowTitle(), "Shortcut Not Set");
    EXPECT_EQ(view->alert()->text(), HotkeySettingsView::kModifierMessage);
    EXPECT_EQ(view->alert()->buttons().size(), 1);
    dismissAlert();
    EXPECT_EQ(view->alertMessage(), std::nullopt);
    EXPECT_EQ(view->editingHotkey(), HotkeyAction::undo);
    EXPECT_EQ(recorder(HotkeyAction::undo)->title(), kPressShortcut);
    EXPECT_TRUE(grabs().empty()) << "the hot keys stay released while the row records";
    // undo had no binding before this recording and still has none.
    EXPECT_FALSE(settings.hotkeys.get().count(HotkeyAction::undo));
}

TEST_F(HotkeySettingsViewTest, AConflictIsRefusedAndTheStoredKeysComeBack) {
    const HotkeyMap before = settings.hotkeys.get();
    clickRecorder(HotkeyAction::toggleAnnotation);
    press(Qt::Key_W, Qt::MetaModifier | Qt::ShiftModifier); // Toggle Whiteboard's shortcut
    EXPECT_EQ(view->editingHotkey(), std::nullopt);
    // The refusal registers the earlier table again and leaves it unchanged.
    EXPECT_EQ(grabs(), combosOf(before));
    EXPECT_EQ(settings.hotkeys.get(), before);
    ASSERT_NE(view->alert(), nullptr);
    EXPECT_EQ(view->alert()->text(), HotkeySettingsView::kConflictMessage);
    EXPECT_EQ(view->row(HotkeyAction::toggleAnnotation).badge->text(), "Super+Shift+S");
    dismissAlert();

    // The same key with other modifiers, and the row's own shortcut, are no conflict.
    clickRecorder(HotkeyAction::toggleAnnotation);
    // Same key W with Meta and Alt instead of Meta and Shift, so it is stored.
    press(Qt::Key_W, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(settings.hotkeys.get().at(HotkeyAction::toggleAnnotation),
              (HotkeyConfig{13, cmdKey | optionKey, HotkeyAction::toggleAnnotation}));
    // Recording the row's own current shortcut again raises no alert and ends the recording.
    clickRecorder(HotkeyAction::toggleAnnotation);
    press(Qt::Key_W, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(view->alert(), nullptr);
    EXPECT_EQ(view->editingHotkey(), std::nullopt);
}

TEST_F(HotkeySettingsViewTest, ACaptureIsStoredAndTheShellRegistersItOneTurnLater) {
    clickRecorder(HotkeyAction::toggleAnnotation);
    press(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    // Ctrl and Alt are stored as controlKey and optionKey in the modifiers.
    EXPECT_EQ(settings.hotkeys.get().at(HotkeyAction::toggleAnnotation),
              (HotkeyConfig{0, controlKey | optionKey, HotkeyAction::toggleAnnotation}));
    EXPECT_EQ(view->editingHotkey(), std::nullopt);
    // The view stores the change without registering it; the queued shell observer registers it a
    // turn later.
    EXPECT_TRUE(grabs().empty()) << "the tab leaves registration to the shell";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grabs().empty(); }));
    EXPECT_EQ(grabs(), storedCombos());
    EXPECT_TRUE(hotkeys::inMemoryGrabber()->isGrabbed({0, controlKey | optionKey}));
    EXPECT_FALSE(hotkeys::inMemoryGrabber()->isGrabbed({1, cmdKey | shiftKey}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->row(HotkeyAction::toggleAnnotation).badge->text() == "Alt+Ctrl+A"; }));

    // The stored table survives a restart of the store.
    AppSettings reloaded{database};
    // A fresh AppSettings over the same Defaults reads the new key code back.
    EXPECT_EQ(reloaded.hotkeys.get().at(HotkeyAction::toggleAnnotation).keyCode, 0u);
}

TEST_F(HotkeySettingsViewTest, ClearRemovesTheBindingAndItsHotKey) {
    // Clear acts at once, with no recording.
    QTest::mouseClick(view->row(HotkeyAction::toggleWhiteboard).clearButton, Qt::LeftButton);
    EXPECT_FALSE(settings.hotkeys.get().count(HotkeyAction::toggleWhiteboard));
    EXPECT_TRUE(view->row(HotkeyAction::toggleWhiteboard).placeholder->isVisible());
    EXPECT_FALSE(view->row(HotkeyAction::toggleWhiteboard).clearButton->isVisible());
    // The six defaults minus the cleared binding leave five grabs once the shell registers again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grabs().size() == 5; }));
    EXPECT_FALSE(hotkeys::inMemoryGrabber()->isGrabbed({13, cmdKey | shiftKey}));
}

TEST_F(HotkeySettingsViewTest, LeavingWhileRecordingGivesTheHotKeysBack) {
    // Recording releases the grabs, so destroying the view mid-recording must register the stored
    // table again.
    clickRecorder(HotkeyAction::toggleZoom);
    ASSERT_TRUE(grabs().empty());
    view.reset(); // the tab left or the window closed
    EXPECT_EQ(grabs(), storedCombos());

    // Through the settings window, whose tab reaches the program's registrar:
    // another tab is selected while a row records.
    HotkeyRegistrar::setShared(&manager);
    // SettingsView reaches the manager through setShared, which is reset to null at the end so
    // later tests do not see this fixture's manager.
    SettingsView window(settings);
    window.show();
    QTest::mouseClick(window.tabButton(SettingsTab::hotkeys), Qt::LeftButton);
    auto *tab = qobject_cast<HotkeySettingsView *>(window.tabView());
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(tab->row(HotkeyAction::redo).recorder, Qt::LeftButton);
    ASSERT_TRUE(grabs().empty());
    // Switching to another tab while redo records gives the grabs back.
    QTest::mouseClick(window.tabButton(SettingsTab::general), Qt::LeftButton);
    EXPECT_EQ(grabs(), storedCombos());
    HotkeyRegistrar::setShared(nullptr);
}

TEST_F(HotkeySettingsViewTest, ResetWhileRecordingIsRegisteredByTheShell) {
    clickRecorder(HotkeyAction::undo);
    // undo gets Super+Z stored, and then redo starts recording, which releases every grab.
    press(Qt::Key_Z, Qt::MetaModifier);
    clickRecorder(HotkeyAction::redo);
    ASSERT_TRUE(grabs().empty());
    // The reset stores the default table, and the shell observer registers it even though a row is
    // still recording.
    settings.resetToDefaults();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grabs().size() == 6; }));
    EXPECT_EQ(grabs(), combosOf(HotkeyConfig::defaults()));
    // The reset does not interrupt the recording row.
    EXPECT_EQ(view->editingHotkey(), HotkeyAction::redo);
    EXPECT_EQ(recorder(HotkeyAction::redo)->title(), kPressShortcut);
    // undo has no default binding, so after the reset its row goes back to the placeholder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->row(HotkeyAction::undo).placeholder->isVisible(); }));
}

TEST_F(HotkeySettingsViewTest, InsertRecordsAndAKeyWithoutACodeIsRefusedAloud) {
    clickRecorder(HotkeyAction::toggleSpotlight);
    // Ctrl+Alt+Insert is stored, shown as a badge and grabbed.
    press(Qt::Key_Insert, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(settings.hotkeys.get().at(HotkeyAction::toggleSpotlight),
              (HotkeyConfig{114, controlKey | optionKey, HotkeyAction::toggleSpotlight}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->row(HotkeyAction::toggleSpotlight).badge->text() == "Alt+Ctrl+Insert"; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grabs().empty(); }));
    EXPECT_TRUE(hotkeys::inMemoryGrabber()->isGrabbed({114, controlKey | optionKey}));

    const HotkeyMap before = settings.hotkeys.get();
    clickRecorder(HotkeyAction::undo);
    // Ctrl+Print is refused with an alert, and recording goes on.
    press(Qt::Key_Print, Qt::ControlModifier);
    ASSERT_NE(view->alert(), nullptr) << "Ctrl+Print is not dropped without a word";
    EXPECT_TRUE(view->alert()->isVisible());
    EXPECT_EQ(view->alert()->windowTitle(), "Shortcut Not Set");
    EXPECT_EQ(view->alert()->text(), HotkeySettingsView::kUnusableKeyMessage);
    dismissAlert();
    EXPECT_EQ(view->editingHotkey(), HotkeyAction::undo) << "recording goes on for another key";
    EXPECT_EQ(settings.hotkeys.get(), before);
    // The grabs stay released while recording continues.
    EXPECT_TRUE(grabs().empty());
}

TEST_F(HotkeySettingsViewTest, TabLeavesAnIdleRowAndIsRecordedByARecordingOne) {
    // The focus checks below need the view to be the active window.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ShortcutRecorderControl *annotation = recorder(HotkeyAction::toggleAnnotation);
    clickRecorder(HotkeyAction::toggleAnnotation);
    // Escape cancels the recording and leaves focus on the recorder.
    press(Qt::Key_Escape);
    ASSERT_TRUE(annotation->hasFocus());
    // An idle recorder lets Tab move focus on to the row's Clear button.
    QTest::keyClick(annotation, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->row(HotkeyAction::toggleAnnotation).clearButton)
        << "the keyboard moves on to the row's next control";

    clickRecorder(HotkeyAction::toggleAnnotation);
    // While recording, Ctrl+Shift+Tab is captured as the shortcut instead of moving focus.
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(settings.hotkeys.get().at(HotkeyAction::toggleAnnotation),
              (HotkeyConfig{48, controlKey | shiftKey, HotkeyAction::toggleAnnotation}));
    EXPECT_TRUE(annotation->hasFocus());
}
