/*
 * Tests starting the program over a settings file whose values were written by hand. startWith
 * writes the raw keys with QSettings, then opens Defaults and AppSettings while a Diagnostics sink
 * collects logged lines, and then builds the halo and spotlight managers that the tabs need. Tabs
 * are then shown and their slider rows compared: out-of-range numbers must appear brought into
 * range at the slider ends. A shortcut with no modifier must be logged, left unregistered and
 * shown as not set.
 */
#include "app/HotkeyManager.h"
#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "platform/Diagnostics.h"
#include "platform/hotkeys/InMemoryKeyGrabber.h"
#include "settings_ui/AnnotationSettingsView.h"
#include "settings_ui/CursorSettingsView.h"
#include "settings_ui/HotkeySettingsView.h"
#include "settings_ui/SettingsForm.h"
#include "settings_ui/SpotlightSettingsView.h"
#include "spotlight/SpotlightManager.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using hotkeys::KeyCombo;

namespace {

// The program started over a settings file that was edited by hand.
class HandEditedSettingsTest : public ::testing::Test {
protected:
    void startWith(const std::map<QString, QVariant> &handEdited) {
        {
            // QSettings is scoped so it is destroyed, writing its values out, before Defaults
            // opens the same file.
            QSettings raw(file.path(), QSettings::IniFormat);
            for (const auto &[key, value] : handEdited)
                raw.setValue(key, value);
        }
        // The sink is set only while AppSettings loads, so only lines logged while reading the
        // file are collected; it is then reset with an empty value.
        Diagnostics::setSink([this](const QString &line) { lines << line; });
        database = std::make_unique<Defaults>(file.path());
        settings = std::make_unique<AppSettings>(*database);
        Diagnostics::setSink({});
        halo = std::make_unique<CursorHighlightManager>(*settings);
        spotlight = std::make_unique<SpotlightManager>(*settings);
    }

    // Takes and returns ownership, so the caller can reset the view to close it before showing the
    // next tab.
    template <typename View> std::unique_ptr<View> show(std::unique_ptr<View> view) {
        view->resize(560, 440);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // What a slider row shows: its value text and the knob's position.
    static std::pair<QString, int> shown(const ValueSlider *slider) {
        // Pairs the value label's text with the knob position, so one comparison checks both.
        return {slider->valueLabel()->text(), slider->slider()->value()};
    }

    test::TempSettingsFile file;
    std::unique_ptr<Defaults> database;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<CursorHighlightManager> halo;
    std::unique_ptr<SpotlightManager> spotlight;
    QStringList lines;
};

} // namespace

TEST_F(HandEditedSettingsTest, TabsShowNumbersBroughtIntoTheirRanges) {
    startWith({{"lineWidth", "1e308"},
               {"haloSize", "-40"},
               {"spotlightIntensity", "-3"},
               {"spotlightRadius", "1e9"},
               {"zoomWindowSize", "-200"},
               {"zoomWindowOffsetX", "-500"},
               {"zoomWindowOffsetY", "1e6"}});

    auto annotation = show(std::make_unique<AnnotationSettingsView>(*settings));
    const ValueSlider *width = annotation->lineWidthSlider();
    // 1e308 for lineWidth shows as 30pt with the knob at its maximum.
    EXPECT_EQ(shown(width), std::make_pair(QString("30pt"), width->slider()->maximum()));
    annotation.reset();

    auto cursor = show(std::make_unique<CursorSettingsView>(*settings, *halo));
    // -40 for haloSize shows as 10 with the knob at 0.
    EXPECT_EQ(shown(cursor->sizeSlider()), std::make_pair(QString("10"), 0));
    cursor.reset();

    auto tab = show(std::make_unique<SpotlightSettingsView>(*settings, *spotlight));
    EXPECT_EQ(shown(tab->intensitySlider()), std::make_pair(QString("10%"), 0));
    EXPECT_EQ(shown(tab->radiusSlider()),
              std::make_pair(QString("500"), tab->radiusSlider()->slider()->maximum()));
    EXPECT_EQ(shown(tab->windowSizeSlider()), std::make_pair(QString("100pt"), 0));
    // A negative X offset shows as 0pt, and a huge Y offset shows as 200pt at the maximum.
    EXPECT_EQ(shown(tab->offsetXSlider()), std::make_pair(QString("0pt"), 0));
    EXPECT_EQ(shown(tab->offsetYSlider()),
              std::make_pair(QString("200pt"), tab->offsetYSlider()->slider()->maximum()));
}

// A stored plain key would be grabbed for the whole desktop: it is neither
// registered nor shown, while the other bindings work as stored.
TEST_F(HandEditedSettingsTest, APlainKeyBindingIsNotRegisteredAndShowsAsNotSet) {
    // The hotkeys value is a JSON array in which each action name is followed by its config; only
    // toggleAnnotation has zero modifiers.
    startWith({{"hotkeys",
                QByteArray(R"(["toggleAnnotation",{"keyCode":0,"modifiers":0,"action":"toggleAnnotation"},)"
                           R"("toggleWhiteboard",{"keyCode":13,"modifiers":768,"action":"toggleWhiteboard"},)"
                           R"("undo",{"keyCode":6,"modifiers":4097,"action":"undo"}])")}});
    // Loading logs exactly one line, for the binding with no modifier.
    EXPECT_EQ(lines,
              QStringList{"Shortcut for Toggle Annotation has no modifier key (Super, Shift, Alt or Ctrl) "
                          "and is not registered"});

    HotkeyManager manager;
    manager.registerHotkeys(settings->hotkeys.get()); // as the shell does at launch
    // The plain binding is skipped, so two of the three stored bindings are grabbed.
    EXPECT_FALSE(hotkeys::inMemoryGrabber()->isGrabbed({0, 0}));
    EXPECT_EQ(hotkeys::inMemoryGrabber()->grabs().size(), 2u);
    EXPECT_TRUE(hotkeys::inMemoryGrabber()->isGrabbed({13, cmdKey | shiftKey}));
    EXPECT_TRUE(hotkeys::inMemoryGrabber()->isGrabbed({6, 4097}));

    auto tab = show(std::make_unique<HotkeySettingsView>(*settings, manager));
    const auto &annotation = tab->row(HotkeyAction::toggleAnnotation);
    // The plain binding's row shows the placeholder instead of a badge.
    EXPECT_TRUE(annotation.placeholder->isVisible());
    EXPECT_EQ(annotation.placeholder->text(), "Not set");
    EXPECT_FALSE(annotation.badge->isVisible());
    EXPECT_TRUE(tab->row(HotkeyAction::toggleWhiteboard).badge->isVisible());
    EXPECT_TRUE(tab->row(HotkeyAction::undo).badge->isVisible());
}
