#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "settings_ui/AnnotationSettingsView.h"
#include "settings_ui/CursorSettingsView.h"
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

namespace {

// The program started over a settings file that was edited by hand.
class HandEditedSettingsTest : public ::testing::Test {
protected:
    void startWith(const std::map<QString, QVariant> &handEdited) {
        {
            QSettings raw(file.path(), QSettings::IniFormat);
            for (const auto &[key, value] : handEdited)
                raw.setValue(key, value);
        }
        database = std::make_unique<Defaults>(file.path());
        settings = std::make_unique<AppSettings>(*database);
        halo = std::make_unique<CursorHighlightManager>(*settings);
        spotlight = std::make_unique<SpotlightManager>(*settings);
    }

    template <typename View> std::unique_ptr<View> show(std::unique_ptr<View> view) {
        view->resize(560, 440);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // What a slider row shows: its value text and the knob's position.
    static std::pair<QString, int> shown(const ValueSlider *slider) {
        return {slider->valueLabel()->text(), slider->slider()->value()};
    }

    test::TempSettingsFile file;
    std::unique_ptr<Defaults> database;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<CursorHighlightManager> halo;
    std::unique_ptr<SpotlightManager> spotlight;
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
    EXPECT_EQ(shown(width), std::make_pair(QString("30pt"), width->slider()->maximum()));
    annotation.reset();

    auto cursor = show(std::make_unique<CursorSettingsView>(*settings, *halo));
    EXPECT_EQ(shown(cursor->sizeSlider()), std::make_pair(QString("10"), 0));
    cursor.reset();

    auto tab = show(std::make_unique<SpotlightSettingsView>(*settings, *spotlight));
    EXPECT_EQ(shown(tab->intensitySlider()), std::make_pair(QString("10%"), 0));
    EXPECT_EQ(shown(tab->radiusSlider()),
              std::make_pair(QString("500"), tab->radiusSlider()->slider()->maximum()));
    EXPECT_EQ(shown(tab->windowSizeSlider()), std::make_pair(QString("100pt"), 0));
    EXPECT_EQ(shown(tab->offsetXSlider()), std::make_pair(QString("0pt"), 0));
    EXPECT_EQ(shown(tab->offsetYSlider()),
              std::make_pair(QString("200pt"), tab->offsetYSlider()->slider()->maximum()));
}
