/*
 * Widget tests that build a settings window over a temporary settings file, together with the
 * cursor halo and spotlight managers it controls, then drive it with real mouse clicks and key
 * presses. They check the tab bar's titles, icons, order and separators, and how the selected cell
 * is painted. They also check that switching tabs creates and destroys content views, that Reset
 * writes defaults through to the store, and that tab buttons are accessible and show a keyboard
 * focus frame. Every test shares one fixture whose members must be built in the order they are
 * declared.
 */
#include "settings_ui/SettingsView.h"
#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "settings_ui/CursorSettingsView.h"
#include "settings_ui/GeneralSettingsView.h"
#include "settings_ui/SpotlightSettingsView.h"
#include "settings_ui/SwitchButton.h"
#include "spotlight/SpotlightManager.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SettingsViewTest : public ::testing::Test {
protected:
    // The 600-pixel width leaves room for the 500-pixel content minimum plus 20-pixel margins on
    // each side (500 + 2 × 20 = 540 ≤ 600); a narrower window would fail the content area test.
    SettingsViewTest() {
        view.resize(600, 500);
        view.show();
    }

    // Clicks the real button rather than calling a setter, so selection goes through the same
    // signal path a user triggers.
    void click(SettingsTab tab) {
        QTest::mouseClick(view.tabButton(tab), Qt::LeftButton);
        QTest::qWait(5); // lets the layout place the new tab view
    }

    // Members are built top to bottom: the file path feeds the store, the store feeds the
    // settings, and the settings feed both managers and the view. Reordering them would pass an
    // unbuilt object along; destruction runs in reverse, so the view goes first.
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
    CursorHighlightManager halo{settings};
    SpotlightManager spotlight{settings};
    SettingsView view{settings, halo, spotlight};
};

} // namespace

TEST_F(SettingsViewTest, BarShowsSixTabsInOrderWithFiveSeparators) {
    const struct {
        SettingsTab tab;
        const char *title;
        const char *icon;
    } tabs[] = {
        {SettingsTab::general, "General", "gear"},
        {SettingsTab::annotation, "Annotation", "pencil.and.outline"},
        {SettingsTab::cursor, "Cursor Halo", "sparkles"},
        {SettingsTab::spotlight, "Spotlight & Zoom", "magnifyingglass"},
        {SettingsTab::hotkeys, "Shortcuts", "keyboard"},
        {SettingsTab::about, "About", "info.circle"},
    };
    // Starting at -1 lets the first button sit at x = 0; after that, each button must start past
    // the previous button's right edge.
    int previousRight = -1;
    for (const auto &t : tabs) {
        QAbstractButton *button = view.tabButton(t.tab);
        EXPECT_EQ(button->text(), t.title);
        // The tab's raw value is its display title, so parsing is by exact title: "General" maps
        // back to its tab, while lowercase "general" gives nullopt.
        EXPECT_EQ(rawValue(t.tab), t.title);
        EXPECT_EQ(fromRaw<SettingsTab>(t.title), t.tab);
        EXPECT_EQ(settingsTabIcon(t.tab), t.icon);
        EXPECT_GT(button->x(), previousRight) << t.title << " is out of order";
        previousRight = button->geometry().right();
    }
    EXPECT_EQ(fromRaw<SettingsTab>("general"), std::nullopt);

    int separators = 0;
    // Only vertical-line frames count as separators. Six tabs need five, one between each
    // neighbouring pair and none to the right of the last tab.
    for (QFrame *frame : view.findChildren<QFrame *>()) {
        if (frame->frameShape() == QFrame::VLine) {
            ++separators;
            EXPECT_EQ(frame->height(), 20);
            EXPECT_LT(frame->x(), view.tabButton(SettingsTab::about)->x())
                << "no separator after the last tab";
        }
    }
    EXPECT_EQ(separators, 5);
    // The buttons share the bar's width.
    EXPECT_NEAR(view.tabButton(SettingsTab::general)->width(), view.tabButton(SettingsTab::about)->width(),
                1);
}

TEST_F(SettingsViewTest, OpensOnGeneralWithOnlyItsCellHighlighted) {
    EXPECT_EQ(view.selectedTab(), SettingsTab::general);
    ASSERT_NE(view.tabView(), nullptr);
    EXPECT_EQ(view.tabView()->objectName(), "General");

    // The selected cell carries the accent wash; an unselected one shows the bar behind it.
    const QImage general = view.tabButton(SettingsTab::general)->grab().toImage();
    const QImage about = view.tabButton(SettingsTab::about)->grab().toImage();
    // Pixel (3,3) sits inside the cell's corner, clear of the icon and title, so it shows only the
    // background fill.
    const QColor washed = general.pixelColor(3, 3);
    const QColor plain = about.pixelColor(3, 3);
    EXPECT_NE(washed, plain);
    const QColor accent = view.palette().color(QPalette::Highlight);
    const QColor window = view.palette().color(QPalette::Window);
    // The wash is 15% accent over 85% window. For example, a window red of 240 and an accent red
    // of 0 give 204; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR(washed.red(), window.red() * 0.85 + accent.red() * 0.15, 2);
    EXPECT_NEAR(washed.blue(), window.blue() * 0.85 + accent.blue() * 0.15, 2);
}

TEST_F(SettingsViewTest, SelectingATabReplacesTheContentWithAFreshView) {
    // A QPointer turns null once its widget is deleted, which is how the test shows the old view
    // was destroyed and not just hidden.
    QPointer<QWidget> general = view.tabView();
    click(SettingsTab::hotkeys);
    EXPECT_EQ(view.selectedTab(), SettingsTab::hotkeys);
    ASSERT_TRUE(view.tabView());
    EXPECT_EQ(view.tabView()->objectName(), "Shortcuts");
    EXPECT_TRUE(general.isNull()) << "the tab that was left is dropped";

    QPointer<QWidget> shortcuts = view.tabView();
    // Re-selecting the current tab must keep the same object; if it were rebuilt, the comparison
    // against the saved pointer would fail.
    click(SettingsTab::hotkeys);
    EXPECT_EQ(view.tabView(), shortcuts.data()) << "clicking the selected tab changes nothing";

    // Going away and coming back deletes the saved view, so the Shortcuts view seen afterwards is
    // a new instance.
    click(SettingsTab::about);
    click(SettingsTab::hotkeys);
    EXPECT_TRUE(shortcuts.isNull());
    ASSERT_TRUE(view.tabView());
    EXPECT_EQ(view.tabView()->objectName(), "Shortcuts") << "a tab selected again starts fresh";
}

TEST_F(SettingsViewTest, EveryTabGetsAtLeastItsMinimumContentArea) {
    for (SettingsTab tab : allCases<SettingsTab>()) {
        click(tab);
        ASSERT_TRUE(view.tabView());
        EXPECT_GE(view.tabView()->width(), 500) << qPrintable(rawValue(tab));
        EXPECT_GE(view.tabView()->height(), 400) << qPrintable(rawValue(tab));
        // Maps the view's origin into window coordinates so the margin check holds however deeply
        // the view is nested.
        const QPoint topLeft = view.tabView()->mapTo(&view, QPoint(0, 0));
        EXPECT_GE(topLeft.x(), 20);
        EXPECT_LE(topLeft.x() + view.tabView()->width(), view.width() - 20);
    }
}

TEST_F(SettingsViewTest, ResetRestoresEveryDefaultAndKeepsTheTab) {
    click(SettingsTab::spotlight);
    // Changes settings owned by several tabs, not only the open one, to show that Reset covers all
    // of them.
    settings.lineWidth.set(12);
    settings.haloShape.set(HaloShape::rhombus);
    settings.hotkeys.set({});
    settings.isWhiteboardMode.set(true);

    EXPECT_EQ(view.resetAction()->text(), "Reset");
    EXPECT_EQ(view.resetAction()->toolTip(), "Reset all settings to defaults");
    view.resetAction()->trigger();

    EXPECT_EQ(settings.lineWidth.get(), 4);
    EXPECT_EQ(settings.haloShape.get(), HaloShape::ring);
    EXPECT_EQ(settings.hotkeys.get(), HotkeyConfig::defaults());
    EXPECT_FALSE(settings.isWhiteboardMode.get());
    // Reads the backing store directly rather than through settings, proving the default was
    // written out during trigger().
    EXPECT_EQ(database.doubleValue("lineWidth"), 4.0) << "saved at once";
    EXPECT_EQ(view.selectedTab(), SettingsTab::spotlight);
}

TEST_F(SettingsViewTest, TabButtonsCarryTheirTitlesAsAccessibleNamesWithoutMnemonics) {
    for (SettingsTab tab : allCases<SettingsTab>()) {
        QAbstractButton *button = view.tabButton(tab);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), rawValue(tab)) << "the ampersand stays in the name";
        EXPECT_EQ(iface->role(), QAccessible::Button);
        // An empty shortcut means the "&" in "Spotlight & Zoom" was not turned into a mnemonic.
        EXPECT_TRUE(button->shortcut().isEmpty()) << qPrintable(rawValue(tab));
    }
    // "Spotlight & Zoom" would otherwise make Alt+Space select its tab.
    QTest::keyClick(&view, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(view.selectedTab(), SettingsTab::general);
}

TEST_F(SettingsViewTest, EachTabShowsItsOwnViewAndResetShowsTheDefaultsInPlace) {
    click(SettingsTab::general);
    auto *general = qobject_cast<GeneralSettingsView *>(view.tabView());
    ASSERT_NE(general, nullptr);
    QTest::mouseClick(general->floatingToolbarToggle(), Qt::LeftButton);
    ASSERT_FALSE(settings.showFloatingToolbar.get());
    view.resetAction()->trigger();
    // The existing view must reflect the defaults at once, because Reset leaves the same view in
    // place instead of rebuilding it.
    EXPECT_TRUE(general->floatingToolbarToggle()->isChecked());
    EXPECT_EQ(view.tabView(), general) << "the same tab view stays";

    // With the halo on, a reset stores it off; the switch keeps showing the
    // running halo until the tab is shown again.
    click(SettingsTab::cursor);
    auto *cursor = qobject_cast<CursorSettingsView *>(view.tabView());
    ASSERT_NE(cursor, nullptr);
    QTest::mouseClick(cursor->enableToggle(), Qt::LeftButton);
    settings.haloSize.set(80);
    // The short waits let queued updates from the halo manager settle before the state is read.
    QTest::qWait(20);
    ASSERT_TRUE(settings.isCursorHaloEnabled.get());
    view.resetAction()->trigger();
    QTest::qWait(20);
    EXPECT_FALSE(settings.isCursorHaloEnabled.get());
    EXPECT_TRUE(halo.isEnabled.get());
    EXPECT_TRUE(cursor->enableToggle()->isChecked());
    // The slider label shows 40, the default, even though the size was set to 80 just before the
    // reset.
    EXPECT_EQ(cursor->sizeSlider()->valueLabel()->text(), "40");
    click(SettingsTab::about);
    click(SettingsTab::cursor);
    EXPECT_FALSE(halo.isEnabled.get()) << "showing the tab again applies the stored option";

    click(SettingsTab::spotlight);
    ASSERT_NE(qobject_cast<SpotlightSettingsView *>(view.tabView()), nullptr);
    EXPECT_EQ(view.tabButton(SettingsTab::spotlight)->text(), "Spotlight & Zoom");
}

TEST_F(SettingsViewTest, TabKeyShowsAFocusFrameOnTheTabButtonItReaches) {
    view.activateWindow();
    // Keyboard focus changes only in an active window, so the test waits for activation before
    // pressing Tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QAbstractButton *annotation = view.tabButton(SettingsTab::annotation);
    // Sends Tab to whatever widget has focus now, since that widget hands focus on. A failing
    // ASSERT inside the lambda only returns from the lambda.
    const auto pressTab = [] {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key_Tab);
    };
    // At most ten presses, so a broken focus chain fails the assertion below instead of looping
    // forever.
    for (int i = 0; i < 10 && !annotation->hasFocus(); ++i)
        pressTab();
    ASSERT_TRUE(annotation->hasFocus());
    const QImage focused = annotation->grab().toImage();
    pressTab();
    ASSERT_FALSE(annotation->hasFocus());
    const QImage unfocused = annotation->grab().toImage();
    ASSERT_EQ(focused.size(), unfocused.size());

    // The style's frame runs round the cell, just inside its edges.
    const int inset = 2;
    // These are the last pixel indices moved in by the inset. For example, a width of 100 gives
    // right = 97.
    const int right = focused.width() - 1 - inset, bottom = focused.height() - 1 - inset;
    const int midX = focused.width() / 2, midY = focused.height() / 2;
    const QPoint sides[] = {{inset, midY}, {right, midY}, {midX, inset}, {midX, bottom}};
    for (const QPoint &p : sides)
        EXPECT_NE(focused.pixel(p), unfocused.pixel(p)) << "frame at " << p.x() << "," << p.y();
    // Column 0 must look the same with and without focus, showing that the frame is drawn inside
    // the cell's outer edge.
    EXPECT_EQ(focused.pixel(0, midY), unfocused.pixel(0, midY)) << "the frame stays inside the cell";
}
