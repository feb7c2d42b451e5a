/*
 * Tests how AppSettings loads, repairs, publishes and stores its options through the
 * SettingsStoreTest fixture. From their use here, store() plants a raw value before start() builds
 * the settings; stored() and raw() read the database the settings write to, and onDisk() reads the
 * file's lines. The tests cover several areas: the first start writing defaults, batching of file
 * writes, and keeping changes made by another copy of the program. They also cover repairing
 * unreadable or out-of-range values, migrating hotkey tables, and the order of announcement,
 * publication and writing on each assignment. Reset, and values JSON cannot hold, are tested too.
 */
#include "unit/model/SettingsStoreFixture.h"

#include "platform/Diagnostics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <map>
#include <variant>

using namespace std::chrono_literals;

namespace {

// Wraps the literal as a QByteArray so the QVariant handed to store() holds bytes, the form the
// JSON-valued options are read back in through the SettingsJson decoders.
QByteArray json(const char *text) {
    return QByteArray(text);
}

// With nothing stored, one start writes all 25 keys. That count also appears in the write test,
// the start test and the reset test below, so a new option means changing all of them.
TEST_F(SettingsStoreTest, FirstStartWritesEveryKeyWithItsDefault) {
    start();
    auto file = raw();
    EXPECT_EQ(file->allKeys().size(), 25);
    for (SettingsKey key : allCases<SettingsKey>())
        EXPECT_TRUE(file->contains(rawValue(key))) << rawValue(key).toStdString();

    // Booleans and enum options are stored as text such as "false", "pen" or "2x", and numbers
    // read back as doubles. Colours, positions and hotkeys are JSON and are compared after
    // decoding.
    EXPECT_EQ(stored("isAnnotationEnabled").toString(), "false");
    EXPECT_EQ(stored("showZoomCrosshair").toString(), "true");
    EXPECT_EQ(stored("selectedTool").toString(), "pen");
    EXPECT_EQ(stored("autoEraseTimer").toString(), "off");
    EXPECT_EQ(stored("magnificationFactor").toString(), "2x");
    EXPECT_EQ(stored("lineWidth").toDouble(), 4.0);
    EXPECT_EQ(stored("spotlightIntensity").toDouble(), 0.7);
    EXPECT_EQ(SettingsJson::decodeColor(stored("selectedColor").toByteArray()),
              Color::named(NamedColor::cyan));
    EXPECT_EQ(SettingsJson::decodeColors(stored("quickColors").toByteArray()), Color::quickSelectDefaults());
    EXPECT_EQ(SettingsJson::decodePosition(stored("toolbarPosition").toByteArray()), ToolbarPosition{});
    // The hotkeys array alternates an action name and a binding object. The defaults hold six
    // bindings (erasing one leaves five further down), so the array has 12 elements.
    const auto hotkeys = QJsonDocument::fromJson(stored("hotkeys").toByteArray()).array();
    EXPECT_EQ(hotkeys.size(), 12);
    EXPECT_EQ(SettingsJson::decodeHotkeys(stored("hotkeys").toByteArray()), HotkeyConfig::defaults());
}

TEST_F(SettingsStoreTest, CreatingTheStoreWritesTheFileOnceAndAssignmentsFollowShortly) {
    // An unreadable lineWidth is planted so that the start has something to repair within its
    // single write.
    store("lineWidth", "not a number");
    AppSettings &s = start();
    // Building the settings costs exactly one file write, which covers both the defaults and the
    // repaired lineWidth.
    EXPECT_EQ(database().fileWrites(), 1);
    EXPECT_FALSE(database().hasUnwrittenChanges());
    const QList<QByteArray> lines = onDisk();
    EXPECT_TRUE(lines.contains("lineWidth=4")); // the unreadable value replaced at once
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.contains('='); }),
              25);

    // A burst of 40 toggles, each in a turn of its own, then a 100-step drag.
    for (int i = 0; i < 40; ++i) {
        // Forty toggles is an even count, so isWhiteboardMode ends where it began, at false. Each
        // toggle gets its own event-loop turn so that any delayed write can interleave.
        s.isWhiteboardMode.modify([](bool &on) { on = !on; });
        QCoreApplication::processEvents();
    }
    for (int step = 1; step <= 100; ++step) {
        // Step 100 sets 100 / 4 = 25, the last value written.
        s.lineWidth.set(step / 4.0);
        QCoreApplication::processEvents();
    }
    // stored() reads the database, which holds the value at once, while the file catches up only
    // after a delay. That is why the next line polls the file for up to 5 seconds.
    EXPECT_EQ(stored("lineWidth").toDouble(), 25.0); // the store and the database hold it at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return onDisk().contains("lineWidth=25"); }, 5000));
    EXPECT_TRUE(onDisk().contains("isWhiteboardMode=false"));
    // The start's one write plus one or two batched writes for 140 assignments. An upper bound is
    // used because the exact count depends on timing.
    EXPECT_LE(database().fileWrites(), 3); // one, or two when the loops outlasted the longest wait
}

// The file's line of `key` given `value`, as a hand edit or another program
// would change it while the store runs.
void editLine(const QString &file, const QByteArray &key, const QByteArray &value) {
    // Reads the whole file, rewrites every line that begins with the key and '=', or inserts a new
    // line after the first one. An empty value leaves a bare "key=" line, which the test below
    // removes to make a key missing.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    bool edited = false;
    for (QByteArray &line : lines) {
        if (line.startsWith(key + '=')) {
            line = key + '=' + value;
            edited = true;
        }
    }
    if (!edited)
        lines.insert(1, key + '=' + value); // after [General]
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
}

// A start writes only what loading changed (a missing key, a value it cannot
// read, a number out of range): what another program wrote between the load
// and the first write survives it, and a complete, valid file is not written.
TEST_F(SettingsStoreTest, AStartWritesOnlyWhatLoadingChanged) {
    // The first start writes a complete file that the rest of the test edits by hand.
    start();
    // "4.0" reads as a valid width, so a later start must leave this text alone rather than
    // rewrite it as "4".
    editLine(path(), "lineWidth", "4.0"); // valid, though not as the program writes it
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray complete = file.readAll();
    file.close();
    {
        // A second settings object on the same file. The test calls synchronize itself, so the
        // checks do not depend on the fixture's timing.
        Defaults defaults(path(), 1h);
        AppSettings settings(defaults);
        EXPECT_EQ(settings.lineWidth(), 4.0);
        EXPECT_FALSE(defaults.hasUnwrittenChanges());
        // Nothing was repaired, so synchronize succeeds without touching the file, and the bytes
        // stay identical.
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(defaults.fileWrites(), 0);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), complete);
        file.close();

        // Another copy changes two options; this one changes a third.
        editLine(path(), "lineWidth", "12");
        // The two hand edits stand for another running copy. The one assignment below must be
        // written without undoing them.
        editLine(path(), "isWhiteboardMode", "true");
        settings.isCursorHaloEnabled.set(true);
        // synchronize writes only this copy's changed key, so the file keeps lineWidth=12 and
        // isWhiteboardMode=true beside the new isCursorHaloEnabled=true.
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_TRUE(onDisk().contains("lineWidth=12"));
        EXPECT_TRUE(onDisk().contains("isWhiteboardMode=true"));
        EXPECT_TRUE(onDisk().contains("isCursorHaloEnabled=true"));
    }

    // A missing key, an unreadable value and a number out of range are
    // written at the start, and only they.
    editLine(path(), "haloSize", "");
    editLine(path(), "selectedTool", "chisel");
    // 9999 lies above spotlightRadius's range, so it loads at the upper end, 500.
    editLine(path(), "spotlightRadius", "9999");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Removes the bare line that editLine left, which turns the empty value into a missing key.
    QByteArray text = file.readAll().replace("haloSize=\n", "");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    Defaults defaults(path(), 1h);
    AppSettings settings(defaults);
    // The three repairs are pending but not yet written.
    EXPECT_TRUE(defaults.hasUnwrittenChanges());
    // Edits made after the load and before the write must survive, because only the repaired keys
    // are written.
    editLine(path(), "lineWidth", "13");
    editLine(path(), "isWhiteboardMode", "false");
    ASSERT_TRUE(defaults.synchronize());
    const QList<QByteArray> lines = onDisk();
    // haloSize and selectedTool return to their defaults, the radius is clamped, and the three
    // other lines are hand edits and an earlier assignment that were all kept.
    for (const char *line : {"haloSize=40", "selectedTool=pen", "spotlightRadius=500", "lineWidth=13",
                             "isWhiteboardMode=false", "isCursorHaloEnabled=true"})
        EXPECT_TRUE(lines.contains(line)) << line;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.contains('='); }),
              25);
}

// Sets all 25 options to values other than their defaults. Values such as 0.29 and 1/3 would fail
// the exact comparisons after the restart if the stored form lost precision.
TEST_F(SettingsStoreTest, EveryOptionSurvivesARestart) {
    AppSettings &s = start();
    s.isAnnotationEnabled.set(true);
    s.isWhiteboardMode.set(true);
    s.isCursorHaloEnabled.set(true);
    s.isSpotlightEnabled.set(true);
    s.isZoomEnabled.set(true);
    s.selectedTool.set(DrawingTool::arrow);
    s.selectedColor.set(Color{0.1, 0.29, 0.9, 0.25});
    s.lineWidth.set(12.5);
    s.quickColors.set({Color{0, 0, 0, 1}, Color{1.0 / 3.0, 0.5, 0.25, 0.75}});
    s.haloShape.set(HaloShape::rhombus);
    s.haloColor.set(Color{0.5, 0.5, 0.5, 1});
    s.haloSize.set(73.5);
    s.clickAnimationType.set(ClickAnimationType::none);
    s.spotlightIntensity.set(0.35);
    s.spotlightRadius.set(500);
    s.magnificationFactor.set(MagnificationFactor::x1_5);
    s.zoomWindowSize.set(321);
    s.zoomWindowOffsetX.set(40);
    s.zoomWindowOffsetY.set(0.1);
    s.showZoomCrosshair.set(false);
    s.autoEraseTimer.set(AutoEraseTimer::tenSeconds);
    s.showFloatingToolbar.set(false);
    s.toolbarPosition.set({120.5, 80});
    // A table with a single undo binding: key code 6 with two modifier flags combined.
    s.hotkeys.set({{HotkeyAction::undo, {6, cmdKey | optionKey, HotkeyAction::undo}}});
    s.launchAtLogin.set(true);

    // A second start reads the file the first one wrote.
    AppSettings &r = start();
    EXPECT_TRUE(r.isAnnotationEnabled() && r.isWhiteboardMode() && r.isCursorHaloEnabled() &&
                r.isSpotlightEnabled() && r.isZoomEnabled() && r.launchAtLogin());
    EXPECT_EQ(r.selectedTool(), DrawingTool::arrow);
    EXPECT_EQ(r.selectedColor(), (Color{0.1, 0.29, 0.9, 0.25}));
    EXPECT_EQ(r.lineWidth(), 12.5);
    EXPECT_EQ(r.quickColors(), (std::vector<Color>{Color{0, 0, 0, 1}, Color{1.0 / 3.0, 0.5, 0.25, 0.75}}));
    EXPECT_EQ(r.haloShape(), HaloShape::rhombus);
    EXPECT_EQ(r.haloColor(), (Color{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(r.haloSize(), 73.5);
    EXPECT_EQ(r.clickAnimationType(), ClickAnimationType::none);
    EXPECT_EQ(r.spotlightIntensity(), 0.35);
    EXPECT_EQ(r.spotlightRadius(), 500);
    EXPECT_EQ(r.magnificationFactor(), MagnificationFactor::x1_5);
    EXPECT_EQ(r.zoomWindowSize(), 321);
    EXPECT_EQ(r.zoomWindowOffsetX(), 40);
    EXPECT_EQ(r.zoomWindowOffsetY(), 0.1);
    EXPECT_FALSE(r.showZoomCrosshair());
    EXPECT_EQ(r.autoEraseTimer(), AutoEraseTimer::tenSeconds);
    EXPECT_FALSE(r.showFloatingToolbar());
    EXPECT_EQ(r.toolbarPosition(), (ToolbarPosition{120.5, 80}));
    EXPECT_EQ(r.hotkeys(), (HotkeyMap{{HotkeyAction::undo, {6, cmdKey | optionKey, HotkeyAction::undo}}}));
}

// Stored values that do not read as their option's form load as the default
// and are replaced in the file during the same start.
TEST_F(SettingsStoreTest, UnreadableValuesFallBackAndAreRewritten) {
    // Stored text must match an option's form exactly. "Pen" and "1.5X" fail only on letter case,
    // "yes" and "2" are not booleans, and "nan", "inf" and "wide" are not usable widths. Each case
    // loads as the default and is written back as the rewrittenAs text.
    struct Case {
        const char *key;
        QVariant stored;
        QString rewrittenAs;
    } cases[] = {
        {"autoEraseTimer", "twoSeconds", "off"},
        {"selectedTool", 7, "pen"},
        {"selectedTool", "Pen", "pen"},
        {"haloShape", QByteArray("ring"), "ring"},
        {"magnificationFactor", "1.5X", "2x"},
        {"lineWidth", "wide", "4"},
        {"lineWidth", "nan", "4"},
        {"lineWidth", "inf", "4"},
        {"haloSize", QStringList{"1", "2"}, "40"},
        {"isAnnotationEnabled", "yes", "false"},
        {"showZoomCrosshair", "2", "true"},
    };
    // Each case plants one value and starts afresh, so only that key is under test.
    for (const auto &c : cases) {
        store(c.key, c.stored);
        start();
        EXPECT_EQ(stored(c.key).toString(), c.rewrittenAs) << c.key;
    }
}

TEST_F(SettingsStoreTest, ReadableValuesLoad) {
    // "2s" is the stored text for twoSeconds, and "25" is read as a number although it is stored
    // as text.
    store("autoEraseTimer", "2s");
    store("lineWidth", "25");
    store("isWhiteboardMode", "true");
    store("selectedColor", json(R"({"red":1,"green":0,"blue":0,"alpha":0.5})"));
    // The unknown "z" member is ignored, and x and y still load.
    store("toolbarPosition", json(R"({"x":120.5,"y":80,"z":1})"));
    AppSettings &s = start();
    EXPECT_EQ(s.autoEraseTimer(), AutoEraseTimer::twoSeconds);
    EXPECT_EQ(s.lineWidth(), 25);
    EXPECT_TRUE(s.isWhiteboardMode());
    EXPECT_EQ(s.selectedColor(), (Color{1, 0, 0, 0.5}));
    EXPECT_EQ(s.toolbarPosition(), (ToolbarPosition{120.5, 80}));
}

// Hand-edited files: numbers outside the range the settings window offers
// load at the nearer end of it, numbers that are no finite number load as the
// default, colour components load clamped to 0...1; what loads is written
// back during the same start.
TEST_F(SettingsStoreTest, HandEditedValuesAreBroughtIntoRangeAndRewritten) {
    using Colors = std::vector<Color>;
    using Loaded = std::variant<double, Color, Colors>;
    // Maps each key to a pointer-to-member so one loop can read back whichever Setting the case
    // names.
    const std::map<QString, Setting<double> AppSettings::*> numbers = {
        {"lineWidth", &AppSettings::lineWidth},
        {"haloSize", &AppSettings::haloSize},
        {"spotlightIntensity", &AppSettings::spotlightIntensity},
        {"spotlightRadius", &AppSettings::spotlightRadius},
        {"zoomWindowSize", &AppSettings::zoomWindowSize},
        {"zoomWindowOffsetX", &AppSettings::zoomWindowOffsetX},
        {"zoomWindowOffsetY", &AppSettings::zoomWindowOffsetY},
    };
    const std::map<QString, Setting<Color> AppSettings::*> colors = {
        {"selectedColor", &AppSettings::selectedColor},
        {"haloColor", &AppSettings::haloColor},
    };
    // The cases show each number's range by its clamped ends: lineWidth 1 to 30, haloSize 10 to
    // 100, spotlightIntensity 0.1 to 0.95, spotlightRadius 30 to 500, zoomWindowSize 100 to 500,
    // and both offsets 0 to 200. Colour components clamp one by one, so red -2 becomes 0 and green
    // 5 becomes 1.
    struct Case {
        const char *key;
        QVariant handEdited;
        Loaded loaded; // and written back
        // Set only for numbers; colours are checked through the decoder instead of a file line.
        const char *lineOnDisk = nullptr;
    } cases[] = {
        {"lineWidth", "1e308", 30.0, "lineWidth=30"},
        {"lineWidth", "0", 1.0, "lineWidth=1"},
        {"lineWidth", "4.6", 4.6, "lineWidth=4.6"}, // in range: kept as it is, not snapped to a step
        {"lineWidth", "1e309", 4.0, "lineWidth=4"}, // too large for a double: no number, the default
        {"lineWidth", "-inf", 4.0, "lineWidth=4"},
        {"haloSize", "-40", 10.0, "haloSize=10"},
        {"haloSize", "100.5", 100.0, "haloSize=100"},
        {"haloSize", "nan", 40.0, "haloSize=40"},
        {"spotlightIntensity", "-3", 0.1, "spotlightIntensity=0.1"},
        {"spotlightIntensity", "1", 0.95, "spotlightIntensity=0.95"},
        {"spotlightIntensity", "0.95", 0.95, "spotlightIntensity=0.95"},
        {"spotlightRadius", "1e9", 500.0, "spotlightRadius=500"},
        {"spotlightRadius", "29.9", 30.0, "spotlightRadius=30"},
        {"zoomWindowSize", "-200", 100.0, "zoomWindowSize=100"},
        {"zoomWindowSize", "501", 500.0, "zoomWindowSize=500"},
        {"zoomWindowOffsetX", "-500", 0.0, "zoomWindowOffsetX=0"},
        {"zoomWindowOffsetX", "200", 200.0, "zoomWindowOffsetX=200"},
        {"zoomWindowOffsetY", "1e6", 200.0, "zoomWindowOffsetY=200"},
        {"zoomWindowOffsetY", "-0.5", 0.0, "zoomWindowOffsetY=0"},
        {"selectedColor", json(R"({"red":-2,"green":5,"blue":0.5,"alpha":1})"), Color{0, 1, 0.5, 1}},
        {"haloColor", json(R"({"red":1,"green":0,"blue":0,"alpha":-1})"), Color{1, 0, 0, 0}},
        {"haloColor", json(R"({"red":0.25,"green":0.5,"blue":0.75,"alpha":0.5})"),
         Color{0.25, 0.5, 0.75, 0.5}},
        {"quickColors",
         json(R"([{"red":5,"green":-2,"blue":1,"alpha":2},{"red":0.5,"green":0,"blue":0,"alpha":1}])"),
         Colors{{1, 0, 1, 1}, {0.5, 0, 0, 1}}},
    };
    for (const auto &c : cases) {
        // Labels any failure with the key and the hand-edited value, because one loop runs every
        // case.
        SCOPED_TRACE(std::string(c.key) + " = " + c.handEdited.toString().toStdString());
        store(c.key, c.handEdited);
        AppSettings &s = start();
        // Dispatches on the variant: a double is checked on the setting, in the database and as a
        // file line, while a colour or a list is decoded and compared.
        if (const double *number = std::get_if<double>(&c.loaded)) {
            // numbers.at(c.key) picks the member, s.* binds it to this settings object, and the
            // call reads its value.
            EXPECT_EQ((s.*numbers.at(c.key))(), *number);
            EXPECT_EQ(stored(c.key).toDouble(), *number);
            EXPECT_TRUE(onDisk().contains(c.lineOnDisk));
        } else if (const Color *color = std::get_if<Color>(&c.loaded)) {
            EXPECT_EQ((s.*colors.at(c.key))(), *color);
            EXPECT_EQ(SettingsJson::decodeColor(stored(c.key).toByteArray()), *color);
        } else {
            const Colors &list = std::get<Colors>(c.loaded);
            EXPECT_EQ(s.quickColors(), list);
            EXPECT_EQ(SettingsJson::decodeColors(stored(c.key).toByteArray()), list);
        }
    }
}

// The defaults lie inside the ranges, so a reset never leaves one.
TEST_F(SettingsStoreTest, EveryNumberDefaultLiesInItsRange) {
    // If a default lay outside its range, a reset would store a value that the next load would
    // clamp.
    AppSettings &s = start();
    for (const Setting<double> *option :
         {&s.lineWidth, &s.haloSize, &s.spotlightIntensity, &s.spotlightRadius, &s.zoomWindowSize,
          &s.zoomWindowOffsetX, &s.zoomWindowOffsetY})
        EXPECT_TRUE(option->range().contains(option->defaultValue()))
            << rawValue(option->key()).toStdString();
}

// A JSON option loads whole or falls back whole. "[]" is a valid empty list, but a list whose
// second colour lacks alpha drops to the defaults rather than keeping the first colour. 1e999 is
// not a finite number, and a position without y is not a position.
TEST_F(SettingsStoreTest, JsonOptionsFallBackWhole) {
    struct Case {
        const char *key;
        QVariant stored;
        std::function<void(AppSettings &)> check;
    } cases[] = {
        {"quickColors", json("[]"), [](AppSettings &s) { EXPECT_TRUE(s.quickColors().empty()); }},
        {"quickColors", json(R"([{"red":1,"green":0,"blue":0,"alpha":1},{"red":1,"green":0,"blue":0}])"),
         [](AppSettings &s) { EXPECT_EQ(s.quickColors(), Color::quickSelectDefaults()); }},
        {"quickColors", "not data",
         [](AppSettings &s) { EXPECT_EQ(s.quickColors(), Color::quickSelectDefaults()); }},
        {"selectedColor", json(R"({"red":1e999,"green":0,"blue":0,"alpha":1})"),
         [](AppSettings &s) { EXPECT_EQ(s.selectedColor(), Color::named(NamedColor::cyan)); }},
        {"haloColor", json("{broken"),
         [](AppSettings &s) { EXPECT_EQ(s.haloColor(), Color::named(NamedColor::cyan)); }},
        {"toolbarPosition", json(R"({"x":3})"),
         [](AppSettings &s) { EXPECT_EQ(s.toolbarPosition(), ToolbarPosition{}); }},
    };
    // start() is called anew for each case, and its settings are handed straight to the case's
    // check.
    for (const auto &c : cases) {
        store(c.key, c.stored);
        c.check(start());
    }
}

// Any malformed table loads as the defaults. That covers a name with no binding, "Undo" in the
// wrong case, a binding without its action, an object in place of the array, or text that is not
// JSON. "[]" is valid and loads as an empty table.
TEST_F(SettingsStoreTest, HotkeyTableLoading) {
    using A = HotkeyAction;
    // The expected tables come from the case comments: the later undo pair replaces the earlier
    // one. The keyCode 15 zoom bindings come out with modifiers 768, and with keyCode 7 only when
    // the binding's own action is toggleZoom. Bindings that lack a usable modifier are dropped.
    struct Case {
        const char *stored;
        HotkeyMap expected;
    } cases[] = {
        {"[]", {}},
        {R"(["undo"])", HotkeyConfig::defaults()},
        {R"(["Undo",{"keyCode":1,"modifiers":768,"action":"undo"}])", HotkeyConfig::defaults()},
        {R"(["undo",{"keyCode":1,"modifiers":768}])", HotkeyConfig::defaults()},
        {R"({"undo":{"keyCode":1,"modifiers":768,"action":"undo"}})", HotkeyConfig::defaults()},
        {"garbage", HotkeyConfig::defaults()},
        // a later pair for the same action wins
        {R"(["undo",{"keyCode":1,"modifiers":768,"action":"undo"},"undo",{"keyCode":2,"modifiers":256,"action":"undo"}])",
         {{A::undo, {2, 256, A::undo}}}},
        // an older zoom binding is migrated
        {R"(["toggleZoom",{"keyCode":15,"modifiers":1179648,"action":"toggleZoom"}])",
         {{A::toggleZoom, {7, 768, A::toggleZoom}}}},
        // the binding's own action drives migration; the pair's name is the key
        {R"(["toggleZoom",{"keyCode":15,"modifiers":1179648,"action":"undo"}])",
         {{A::toggleZoom, {15, 768, A::undo}}}},
        // a plain key is left out, the others load as stored
        {R"(["toggleAnnotation",{"keyCode":0,"modifiers":0,"action":"toggleAnnotation"},)"
         R"("toggleWhiteboard",{"keyCode":13,"modifiers":768,"action":"toggleWhiteboard"}])",
         {{A::toggleWhiteboard, {13, 768, A::toggleWhiteboard}}}},
        // bits beside the four modifiers count for nothing, and stay as stored
        {R"(["undo",{"keyCode":6,"modifiers":1,"action":"undo"},)"
         R"("redo",{"keyCode":6,"modifiers":513,"action":"redo"}])",
         {{A::redo, {6, 513, A::redo}}}},
        // an older Shift flag is a modifier once migrated
        {R"(["undo",{"keyCode":6,"modifiers":131072,"action":"undo"}])", {{A::undo, {6, shiftKey, A::undo}}}},
    };
    // Each case also checks that the stored table is rewritten in the form now in memory, so the
    // next start reads the same map.
    for (const auto &c : cases) {
        store("hotkeys", QByteArray(c.stored));
        AppSettings &s = start();
        EXPECT_EQ(s.hotkeys(), c.expected) << c.stored;
        // written back in the form now in memory
        EXPECT_EQ(SettingsJson::decodeHotkeys(stored("hotkeys").toByteArray()), c.expected) << c.stored;
    }
}

// Each binding left out for want of a modifier says so in one line naming its action.
TEST_F(SettingsStoreTest, ModifierLessBindingsAreReportedOnceEach) {
    QStringList lines;
    // Collects every diagnostic line into a local list instead of the usual output.
    Diagnostics::setSink([&lines](const QString &line) { lines << line; });
    store("hotkeys",
          QByteArray(R"(["toggleAnnotation",{"keyCode":0,"modifiers":0,"action":"toggleAnnotation"},)"
                     R"("clearAnnotations",{"keyCode":8,"modifiers":4096,"action":"clearAnnotations"},)"
                     R"("redo",{"keyCode":6,"modifiers":65536,"action":"redo"}])"));
    // The first start drops two of the three bindings. clearAnnotations' binding draws no report,
    // and the Redo binding does.
    start();
    const QStringList firstStart = lines;
    // The file now lacks the dropped bindings, so a second start has nothing more to report.
    start(); // written back without them: nothing more to say
    // Clears the sink before the assertions, so nothing later writes into this test's local list
    // after it goes away.
    Diagnostics::setSink({});
    EXPECT_EQ(firstStart,
              (QStringList{
                  "Shortcut for Toggle Annotation has no modifier key (Super, Shift, Alt or Ctrl) and "
                  "is not registered",
                  "Shortcut for Redo has no modifier key (Super, Shift, Alt or Ctrl) and is not "
                  "registered",
              }));
    EXPECT_EQ(lines, firstStart);
}

// Each assignment runs in a fixed order: objectWillChange, then the subscribers, which get the new
// value while the getter still returns the old one, then the write.
TEST_F(SettingsStoreTest, AssignmentAnnouncesPublishesThenWrites) {
    AppSettings &s = start();
    std::vector<std::string> events;
    QObject::connect(&s, &AppSettings::objectWillChange, [&] { events.push_back("willChange"); });
    auto sub = s.lineWidth.subscribeToChanges([&](const double &v) {
        // Subscribers hear the value before it is stored.
        events.push_back("publish " + std::to_string(int(v)) + " old " + std::to_string(int(s.lineWidth())));
        EXPECT_EQ(stored("lineWidth").toDouble(), 4.0); // not yet written
    });
    // An equal value still announces, publishes and writes, so the events show two full rounds.
    s.lineWidth.set(4); // equal values publish and write too
    s.lineWidth.set(9);
    EXPECT_EQ(events,
              (std::vector<std::string>{"willChange", "publish 4 old 4", "willChange", "publish 9 old 4"}));
    EXPECT_EQ(stored("lineWidth").toDouble(), 9.0);
}

// subscribe calls back at once with the current table and then on every assignment, while
// subscribeToChanges hears only assignments. Both fire even when the new table equals the old.
TEST_F(SettingsStoreTest, SubscribersGetTheCurrentValueThenEveryAssignment) {
    AppSettings &s = start();
    std::vector<HotkeyMap> seen, later;
    auto all = s.hotkeys.subscribe([&](const HotkeyMap &m) { seen.push_back(m); });
    auto changes = s.hotkeys.subscribeToChanges([&](const HotkeyMap &m) { later.push_back(m); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], HotkeyConfig::defaults());
    EXPECT_TRUE(later.empty());
    s.hotkeys.set(HotkeyConfig::defaults()); // same table
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(later.size(), 1u);
    // After cancel, the change subscriber hears nothing more, while the plain subscriber still
    // sees the next table.
    changes.cancel();
    s.hotkeys.modify([](HotkeyMap &m) { m.erase(HotkeyAction::toggleZoom); });
    EXPECT_EQ(later.size(), 1u);
    // Erasing toggleZoom from the six default bindings leaves five.
    EXPECT_EQ(seen.back().size(), 5u);
}

// modify edits the value in place but counts as one assignment: one announcement, one publication
// and one write.
TEST_F(SettingsStoreTest, ToggleInPlaceIsOneAssignment) {
    AppSettings &s = start();
    int announcements = 0, publications = 0;
    QObject::connect(&s, &AppSettings::objectWillChange, [&] { ++announcements; });
    auto sub = s.isWhiteboardMode.subscribeToChanges([&](const bool &) { ++publications; });
    s.isWhiteboardMode.modify([](bool &on) { on = !on; });
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(publications, 1);
    EXPECT_TRUE(s.isWhiteboardMode());
    EXPECT_EQ(stored("isWhiteboardMode").toString(), "true");
}

TEST_F(SettingsStoreTest, ResetAssignsEveryDefaultInOrder) {
    AppSettings &s = start();
    s.isAnnotationEnabled.set(true);
    s.lineWidth.set(20);
    s.hotkeys.modify([](HotkeyMap &m) { m[HotkeyAction::undo] = {6, cmdKey, HotkeyAction::undo}; });
    s.toolbarPosition.set({300, 40});
    int announcements = 0;
    QObject::connect(&s, &AppSettings::objectWillChange, [&] { ++announcements; });
    std::vector<bool> annotation;
    auto sub = s.isAnnotationEnabled.subscribeToChanges([&](const bool &v) { annotation.push_back(v); });

    // A reset assigns each of the 25 options, one announcement apiece. The annotation subscriber
    // hears only false, once.
    s.resetToDefaults();
    EXPECT_EQ(announcements, 25);
    EXPECT_EQ(annotation, std::vector<bool>{false});
    EXPECT_EQ(s.hotkeys(), HotkeyConfig::defaults());
    EXPECT_EQ(s.lineWidth(), 4);
    EXPECT_EQ(s.toolbarPosition(), ToolbarPosition{});
    EXPECT_EQ(stored("lineWidth").toDouble(), 4.0);
    EXPECT_EQ(SettingsJson::decodeHotkeys(stored("hotkeys").toByteArray()), HotkeyConfig::defaults());
}

// JSON has no NaN or infinity, so such values stay in memory while the stored option keeps its
// previous encoding. That is the red colour, or the default position that was never replaced.
TEST_F(SettingsStoreTest, ValuesJsonCannotHoldAreNotWritten) {
    AppSettings &s = start();
    s.selectedColor.set(Color{1, 0, 0, 1});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.selectedColor.set(Color{nan, 0, 0, 1});
    EXPECT_TRUE(std::isnan(s.selectedColor().red)); // memory holds the new value
    EXPECT_EQ(SettingsJson::decodeColor(stored("selectedColor").toByteArray()), (Color{1, 0, 0, 1}));
    s.toolbarPosition.set({std::numeric_limits<double>::infinity(), 0});
    EXPECT_EQ(SettingsJson::decodePosition(stored("toolbarPosition").toByteArray()), ToolbarPosition{});
}

} // namespace
