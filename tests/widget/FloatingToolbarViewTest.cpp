// The floating bar on its own, in a window on the offscreen platform, with a
// settings store of its own and counting callbacks in place of the overlay.
#include "toolbar/FloatingToolbarView.h"
#include "model/AppSettings.h"
#include "support/TestSupport.h"
#include "toolbar/ColorPickerView.h"
#include "toolbar/ColorSwatchView.h"
#include "toolbar/SwatchGrid.h"
#include "toolbar/ToolbarButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Item = FloatingToolbarView::ToolbarItem;

// Each test gets a fresh fixture, so the counters start at zero and the settings file is new.
// Members are built in declaration order, so the temp file exists before the Defaults store opens
// it and the store exists before AppSettings reads it. They are destroyed in reverse order, so the
// window and the bar it owns go before the settings the bar was given.
struct Toolbar : testing::Test {
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
    // These count calls to the three callbacks the bar receives in place of the overlay. Tests
    // compare them to expected call counts after clicks and shortcuts.
    int clears = 0, undos = 0, redos = 0;
    QWidget window;
    // The bar is parented to the window, which deletes it. The raw pointer is only a handle and is
    // never freed here.
    FloatingToolbarView *bar = nullptr;

    // The window must be shown and active before any test runs. Real mouse moves need a mapped
    // window, and the keyboard shortcuts in the undo tests only fire while their window is active.
    // An ASSERT here stops the test if activation never happens.
    void SetUp() override {
        window.resize(900, 600);
        bar = new FloatingToolbarView(
            settings, [this] { ++clears; }, [this] { ++undos; }, [this] { ++redos; }, &window);
        // Puts the bar at a known offset inside the 900x600 window. Tests that need window or
        // screen positions go through mapTo or mapToGlobal rather than assuming this offset.
        bar->move(100, 100);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Menus and the colour picker can be left open when a test ends or fails early. Popups are
    // closed one at a time until none is active, so a later popup that becomes active once the
    // first closes is closed as well.
    void TearDown() override {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Clicks at (25, 22), the centre of a 50x44 item as the layout test requires, then waits for
    // the menu to appear. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only
    // work in functions returning void.
    QMenu *openMenu(ToolbarButton *label, QMenu *menu) {
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(25, 22));
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        return menu;
    }
    // Finds the action by its object name, not its visible text, and clicks the centre of its
    // rectangle in the menu. The name is streamed into the failure message so a missing action is
    // identified.
    void clickAction(QMenu *menu, const QString &name) {
        QAction *action = menu->findChild<QAction *>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    // Looks up a swatch grid in the colour menu by object name, such as "quickColors" or
    // "moreColors". A missing grid yields an empty vector, so a wrong name shows up as a size
    // mismatch rather than a crash. Each cell is cast to ColorSwatchView without a check.
    std::vector<ColorSwatchView *> swatches(const QString &section) {
        auto *grid = bar->colorMenu()->findChild<SwatchGrid *>(section);
        std::vector<ColorSwatchView *> result;
        if (grid)
            for (QWidget *cell : grid->cells())
                result.push_back(static_cast<ColorSwatchView *>(cell));
        return result;
    }
    // Counts the swatches drawn with the selection ring. The colour menu tests use it to expect
    // one ringed cell in a section that holds the current colour and none in one that does not.
    static int ringed(const std::vector<ColorSwatchView *> &cells) {
        return int(std::count_if(cells.begin(), cells.end(), [](auto *s) { return s->isSelected(); }));
    }
    // Enter and Leave are delivered synchronously with sendEvent, with no real pointer involved.
    // This lets a test build an order that mouse moves cannot reliably produce, such as entering
    // the next item before leaving the previous one.
    void enter(QWidget *w) {
        QEvent e(QEvent::Enter);
        QApplication::sendEvent(w, &e);
    }
    void leave(QWidget *w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
};

// Items are 50x44 and sit 8 pixels from the top, so the bar is 44 + 16 = 60 tall. There is 12
// pixels of padding on the left and on the right. For example, the tool item starts at x 12 and
// ends at 61, and the colour item starts at 62 + gap.
TEST_F(Toolbar, LaysOutSevenItemsInOrderOnAPaddedPlate) {
    const std::vector<ToolbarButton *> order{bar->toolButton(),       bar->colorButton(), bar->widthButton(),
                                             bar->whiteboardButton(), bar->undoButton(),  bar->redoButton(),
                                             bar->clearButton()};
    // "4pt" is the width label for the default line width of 4.0, which the swatch test also
    // expects to be untouched.
    const QStringList labels{"Pen", "Color", "4pt", "Whiteboard", "Undo", "Redo", "Clear"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i]->label(), labels[int(i)]);
        EXPECT_EQ(order[i]->size(), QSize(50, 44));
        EXPECT_EQ(order[i]->y(), 8);
        if (i > 0) {
            EXPECT_GT(order[i]->x(), order[i - 1]->x());
        }
    }
    EXPECT_EQ(bar->toolButton()->x(), 12);
    EXPECT_EQ(bar->height(), 44 + 16);
    // QRect::right() is x + width - 1, so subtracting one more gives the first pixel after the
    // clear item. The rest of the bar's width is the right padding.
    EXPECT_EQ(bar->width() - bar->clearButton()->geometry().right() - 1, 12);
    // Undo and redo touch; every other pair is 8 + divider + 8 apart.
    EXPECT_EQ(bar->redoButton()->x(), bar->undoButton()->x() + 50);
    // The gap is measured between the tool and colour items, then required to be the same after
    // the colour item and before the clear item. It must exceed 16, the two 8-pixel margins, so
    // there is room for a divider.
    const int gap = bar->colorButton()->x() - (bar->toolButton()->x() + 50);
    EXPECT_GT(gap, 16);
    EXPECT_EQ(bar->widthButton()->x() - (bar->colorButton()->x() + 50), gap);
    EXPECT_EQ(bar->clearButton()->x() - (bar->redoButton()->x() + 50), gap);
    EXPECT_EQ(bar->whiteboardButton()->iconName(), "square");
    EXPECT_EQ(bar->undoButton()->iconName(), "arrow.uturn.backward");
    EXPECT_EQ(bar->redoButton()->iconName(), "arrow.uturn.forward");
    EXPECT_EQ(bar->clearButton()->iconName(), "trash");
    EXPECT_EQ(bar->colorButton()->iconName(), "paintpalette.fill");
    EXPECT_EQ(bar->widthButton()->iconName(), "lineweight");
}

// Relative luminance and contrast ratio as used for text legibility (1 to 21).
double luminance(const QColor &c) {
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
// The order of the two colours does not matter, since the lighter is always the numerator. For
// example, white against black gives (1 + 0.05) / (0 + 0.05) = 21, and identical colours give 1.
double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// For both a light and a dark palette, the window behind the bar is painted black, white and busy,
// and the whole window is grabbed. The plate is sampled at x 6, inside the 12-pixel left padding,
// so no item is picked up. The plate must be even down the bar and nearly the same over every
// backdrop.
TEST_F(Toolbar, PlateIsNearlyOpaqueSoLabelsReadOverAnyBackdrop) {
    // Busy content: saturated stripes of black, white and colours, finer than a label.
    QPixmap busy(24, 24);
    {
        QPainter p(&busy);
        // Six 4-pixel stripes fill the 24-pixel width, and a magenta band crosses them. As a brush
        // the pixmap tiles, so the backdrop changes every few pixels behind the plate.
        const QColor stripes[] = {Qt::black, Qt::white, Qt::red, Qt::blue, Qt::yellow, Qt::darkGreen};
        for (int i = 0; i < 6; ++i)
            p.fillRect(i * 4, 0, 4, 24, stripes[i]);
        p.fillRect(0, 10, 24, 3, Qt::magenta);
    }
    const std::pair<const char *, QBrush> backdrops[] = {
        {"black", QBrush(Qt::black)}, {"white", QBrush(Qt::white)}, {"busy", QBrush(busy)}};
    const std::pair<const char *, bool> themes[] = {{"light", false}, {"dark", true}};
    for (const auto &[theme, dark] : themes) {
        QPalette colours = bar->palette();
        // The theme is taken from the bar's palette: a dark or light window colour with matching
        // text.
        colours.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(236, 236, 236));
        colours.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        bar->setPalette(colours);
        std::vector<QColor> plates;
        for (const auto &[name, brush] : backdrops) {
            SCOPED_TRACE(std::string(theme) + " theme over " + name);
            QPalette palette = window.palette();
            palette.setBrush(QPalette::Dark, brush);
            window.setPalette(palette);
            // With the Dark role set and auto-fill on, the window paints the chosen brush behind
            // the bar, so it shows wherever the plate lets it through.
            window.setBackgroundRole(QPalette::Dark);
            window.setAutoFillBackground(true);
            const QImage shot = window.grab().toImage();
            // Maps a point in a child's coordinates to the window and reads that pixel from the
            // single grab, so every sample comes from the same frame.
            const auto at = [&](QWidget *w, QPoint p) { return shot.pixelColor(w->mapTo(&window, p)); };

            // The plate along its left padding barely changes with what lies below it.
            const QColor plate = at(bar, QPoint(6, bar->height() / 2));
            // Rows from 12 to height - 12 (12 to 47 on the 60-pixel bar) avoid the rounded top and
            // bottom. The corners are meant to show the backdrop, not the plate.
            for (int y = 12; y < bar->height() - 12; ++y) {
                const QColor here = at(bar, QPoint(6, y));
                EXPECT_LE(std::abs(here.lightness() - plate.lightness()), 12) << "y " << y;
            }
            plates.push_back(plate);
            if (std::string(name) == "black") {
                // Only over black is the backdrop colour known exactly, so a corner pixel equal to
                // pure black shows the plate's corner was not painted.
                EXPECT_EQ(at(bar, QPoint(0, 0)), QColor(Qt::black)) << "the corners are round";
            }

            // Every enabled item's symbol and label stand out from the plate (the clear item in
            // the destructive red, which is lighter than black or white text).
            for (ToolbarButton *item : {bar->toolButton(), bar->colorButton(), bar->widthButton(),
                                        bar->whiteboardButton(), bar->clearButton()}) {
                // Starts at 1, the lowest possible contrast ratio, and keeps the highest ratio
                // found between any pixel of the item and the plate. That is the strongest stroke
                // of symbol or label. Undo and redo are not in the list being sampled.
                double best = 1;
                for (int y = 0; y < item->height(); ++y)
                    for (int x = 0; x < item->width(); ++x)
                        best = std::max(best, contrast(at(item, QPoint(x, y)), plate));
                // Black or white text needs a ratio of 7. The clear item is drawn in red, whose
                // luminance sits between black and white, so it is held to 2.5.
                EXPECT_GE(best, item == bar->clearButton() ? 2.5 : 7.0) << item->label().toStdString();
            }
        }
        // Compares each theme's plates across the three backdrops. If the plate lets the backdrop
        // through, the samples over black and white would differ by more than 16 in lightness.
        for (const QColor &plate : plates)
            EXPECT_LE(std::abs(plate.lightness() - plates.front().lightness()), 16)
                << theme << ": the backdrop shows through the plate";
    }
}

// The menu lists eight tools in a fixed order, and only the current tool, Pen by default, is
// checked. Choosing Circle by its object name must update the setting, the stored string, and the
// item's label and icon together. The tool item itself is never drawn as selected.
TEST_F(Toolbar, ToolMenuChecksOnlyTheCurrentToolAndWritesTheChoice) {
    QMenu *menu = openMenu(bar->toolButton(), bar->toolMenu());
    ASSERT_EQ(menu->actions().size(), 8);
    QStringList names;
    for (QAction *a : menu->actions())
        names << a->text();
    EXPECT_EQ(names,
              (QStringList{"Pen", "Highlighter", "Eraser", "Text", "Rectangle", "Circle", "Line", "Arrow"}));
    // Re-reads the check marks each time it is called, so the second call sees the state after the
    // first choice.
    const auto checked = [&] {
        QStringList result;
        for (QAction *a : bar->toolMenu()->actions())
            if (a->isChecked())
                result << a->text();
        return result;
    };
    EXPECT_EQ(checked(), QStringList{"Pen"});

    clickAction(menu, "circle");
    EXPECT_EQ(settings.selectedTool.get(), DrawingTool::circle);
    EXPECT_EQ(database.string("selectedTool"), "circle");
    EXPECT_EQ(bar->toolButton()->label(), "Circle");
    EXPECT_EQ(bar->toolButton()->iconName(), "circle");
    EXPECT_FALSE(bar->toolButton()->isSelected());

    // Choosing the current tool again still writes it.
    int writes = 0;
    // Counts change notifications from the setting. Choosing Circle while Circle is already
    // current must still notify exactly once. The subscription is held in a named variable until
    // the end of the test.
    Cancellable watch = settings.selectedTool.subscribeToChanges([&](const DrawingTool &) { ++writes; });
    menu = openMenu(bar->toolButton(), bar->toolMenu());
    EXPECT_EQ(checked(), QStringList{"Circle"});
    clickAction(menu, "circle");
    EXPECT_EQ(writes, 1);
}

// No wait is needed: a change made through the settings shows in the tool item's label and icon as
// soon as set returns.
TEST_F(Toolbar, ToolChosenElsewhereShowsInTheLabel) {
    settings.selectedTool.set(DrawingTool::highlighter);
    EXPECT_EQ(bar->toolButton()->label(), "Highlighter");
    EXPECT_EQ(bar->toolButton()->iconName(), "highlighter");
}

// Real mouse moves go through the platform, so each check waits until the hover has arrived.
// Moving to (850, 550), far below the bar that starts at y 100 and is 60 tall, must clear the
// recorded hover.
TEST_F(Toolbar, HoverFollowsTheCursorAcrossItems) {
    QTest::mouseMove(&window, bar->mapTo(&window, bar->colorButton()->geometry().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->hoverItem().has_value(); }));
    // The colour item is identified by the string id "color", while the tool item is identified by
    // a DrawingTool.
    EXPECT_EQ(*bar->hoverItem(), Item(QStringLiteral("color")));
    EXPECT_TRUE(bar->colorButton()->isHovered());
    EXPECT_FALSE(bar->widthButton()->isHovered());

    QTest::mouseMove(&window, bar->mapTo(&window, bar->widthButton()->geometry().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->widthButton()->isHovered(); }));
    EXPECT_FALSE(bar->colorButton()->isHovered());

    QTest::mouseMove(&window, QPoint(850, 550));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->hoverItem().has_value(); }));
    EXPECT_FALSE(bar->widthButton()->isHovered());
}

// Sends the second Enter before the first Leave. The Leave from the colour item must clear the
// recorded hover even though the width item was recorded last, so afterwards neither item is lit.
TEST_F(Toolbar, LeavingAnItemClearsWhateverIsRecorded) {
    // Entry into the next item reported before the exit from the previous one.
    enter(bar->colorButton());
    enter(bar->widthButton());
    leave(bar->colorButton());
    EXPECT_FALSE(bar->hoverItem().has_value());
    for (auto *b : {bar->colorButton(), bar->widthButton()})
        EXPECT_FALSE(b->isHovered());
}

// The tool item's hover identity is the tool it shows. After the tool changes from Pen to Arrow
// under the cursor, the recorded item is still Pen, so the test expects the item to stop looking
// hovered. Leaving and entering again lights it once more.
TEST_F(Toolbar, ToolLabelLosesItsHoverWhenTheToolChangesUnderTheCursor) {
    enter(bar->toolButton());
    EXPECT_EQ(*bar->hoverItem(), Item(DrawingTool::pen));
    EXPECT_TRUE(bar->toolButton()->isHovered());
    settings.selectedTool.set(DrawingTool::arrow);
    EXPECT_FALSE(bar->toolButton()->isHovered());
    EXPECT_EQ(*bar->hoverItem(), Item(DrawingTool::pen));
    leave(bar->toolButton());
    enter(bar->toolButton());
    EXPECT_TRUE(bar->toolButton()->isHovered());
}

// Every item records a hover of its own: entering one lights that one alone,
// so no two items may share an identity.
TEST_F(Toolbar, EachItemIsHoveredAlone) {
    // Enters and leaves each item in turn. Each recorded identity must be new, and only the
    // entered item may report a hover.
    const std::vector<ToolbarButton *> buttons{
        bar->toolButton(), bar->colorButton(), bar->widthButton(), bar->whiteboardButton(),
        bar->undoButton(), bar->redoButton(),  bar->clearButton()};
    std::vector<Item> seen;
    for (ToolbarButton *entered : buttons) {
        enter(entered);
        ASSERT_TRUE(bar->hoverItem().has_value());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), *bar->hoverItem()), 0)
            << "an identity shared by two items";
        seen.push_back(*bar->hoverItem());
        for (ToolbarButton *b : buttons)
            EXPECT_EQ(b->isHovered(), b == entered) << b->label().toStdString();
        leave(entered);
    }
    // The tool item is named by the tool, not by a text that might read the same.
    EXPECT_EQ(seen.front(), Item(DrawingTool::pen));
}

// Red is in both the quick and more sections, orange only in more, and an arbitrary RGB colour in
// neither. The menu is closed after each case so the next openMenu opens it fresh with the new
// colour.
TEST_F(Toolbar, ColourMenuRingsTheCurrentColourInEverySectionThatHoldsIt) {
    struct Case {
        Color current;
        int quickRinged, moreRinged;
    };
    const Case cases[] = {
        {Color::named(NamedColor::red), 1, 1},
        {Color::named(NamedColor::orange), 0, 1},
        {Color{0.1, 0.2, 0.3, 1}, 0, 0},
    };
    for (const auto &c : cases) {
        settings.selectedColor.set(c.current);
        openMenu(bar->colorButton(), bar->colorMenu());
        EXPECT_EQ(swatches("quickColors").size(), 5u);
        EXPECT_EQ(swatches("moreColors").size(), 14u);
        EXPECT_EQ(ringed(swatches("quickColors")), c.quickRinged);
        EXPECT_EQ(ringed(swatches("moreColors")), c.moreRinged);
        bar->colorMenu()->close();
    }
}

// Red is made current so white carries no ring. The menu is grabbed and sampled along a horizontal
// line through the white swatch's centre. The line starts 3 pixels beyond its radius, on the plain
// menu, and runs inward to the fill.
TEST_F(Toolbar, WhiteSwatchIsOutlinedAgainstTheMenu) {
    settings.selectedColor.set(Color::named(NamedColor::red)); // white is not ringed
    QMenu *menu = openMenu(bar->colorButton(), bar->colorMenu());
    const auto cells = swatches("moreColors");
    const auto white = std::find_if(cells.begin(), cells.end(),
                                    [](auto *s) { return s->color() == Color::named(NamedColor::white); });
    ASSERT_NE(white, cells.end());
    ASSERT_FALSE((*white)->isSelected());
    const QImage image = menu->grab().toImage();
    const QPoint centre = (*white)->mapTo(menu, (*white)->fillFrame().center().toPoint());
    // size() here returns a single number that is halved to give the swatch radius in pixels.
    const int radius = int((*white)->size() / 2);
    const auto lightness = [&](int dx) { return image.pixelColor(centre.x() + dx, centre.y()).lightness(); };
    const int menuBehind = lightness(-radius - 3);
    const int fill = lightness(0);
    // A lightness above 250 confirms the centre sample lands on the white fill before the walk
    // looks for an edge.
    ASSERT_GT(fill, 250);
    // Walking in from the menu to the white fill crosses something darker than both.
    int darkest = 255;
    for (int dx = -radius - 2; dx < 0; ++dx)
        darkest = std::min(darkest, lightness(dx));
    // The darkest pixel between the menu and the fill must be more than 30 darker than both, which
    // means a visible outline circles the white.
    EXPECT_LT(darkest, std::min(menuBehind, fill) - 30) << "menu " << menuBehind << ", fill " << fill;
}

// Cell 7 of the more-colours grid is expected to be blue. One click must set only the colour and
// close the menu. Line width, quick colours and the picker stay as they were.
TEST_F(Toolbar, SwatchClickSetsTheColourAndNothingElse) {
    const Color blue = Color::named(NamedColor::blue);
    openMenu(bar->colorButton(), bar->colorMenu());
    ColorSwatchView *swatch = swatches("moreColors").at(7);
    ASSERT_EQ(swatch->color(), blue);
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(settings.selectedColor.get(), blue);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->colorMenu()->isVisible(); }));
    EXPECT_EQ(settings.lineWidth.get(), 4.0);
    EXPECT_EQ(settings.quickColors.get(), Color::quickSelectDefaults());
    EXPECT_FALSE(bar->isColorPickerShown());
}

// With no quick colours, the quick section yields no cells but both section titles are still found
// among the menu's labels. The more-colours grid keeps its 14 cells.
TEST_F(Toolbar, EmptyQuickColoursLeaveAnEmptyGrid) {
    settings.quickColors.set({});
    QMenu *menu = openMenu(bar->colorButton(), bar->colorMenu());
    EXPECT_TRUE(swatches("quickColors").empty());
    EXPECT_EQ(swatches("moreColors").size(), 14u);
    QStringList titles;
    for (QLabel *l : menu->findChildren<QLabel *>())
        titles << l->text();
    EXPECT_TRUE(titles.contains("Quick Colors"));
    EXPECT_TRUE(titles.contains("More Colors"));
}

// Runs twice to show the picker opens again after being dismissed. The picker is a 280x350
// top-level window placed at or below the bar and centred on it to within a pixel. A click at
// (-50, -50) in its coordinates lands outside it and dismisses it.
TEST_F(Toolbar, CustomColourOpensThePickerBelowTheBarUntilAClickOutside) {
    for (int round = 0; round < 2; ++round) {
        QMenu *menu = openMenu(bar->colorButton(), bar->colorMenu());
        clickAction(menu, "customColor");
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isColorPickerShown(); }));
        ColorPickerView *picker = bar->colorPicker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible(); }));
        EXPECT_EQ(picker->size(), QSize(280, 350));
        EXPECT_TRUE(picker->isWindow());
        const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        EXPECT_GE(picker->geometry().top(), barOnScreen.bottom());
        EXPECT_NEAR(picker->geometry().center().x(), barOnScreen.center().x(), 1);

        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(-50, -50)); // outside the popover
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isColorPickerShown(); }));
    }
}

// The window is resized to the available screen so positions inside it stand for screen positions.
// Each case moves the bar, opens the picker and checks which side it opens on against the bar's
// on-screen rectangle.
TEST_F(Toolbar, PickerOpensBelowWhenItFitsElseAboveAndStaysOnTheScreen) {
    const QRect screen = window.screen()->availableGeometry();
    window.setGeometry(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry() == screen; }));
    enum Side { below, above };
    struct Case {
        const char *name;
        QPoint barAt; // in the window, which covers the screen
        Side side;
    };
    // Two thirds down the screen, for example 720 on a 1080-pixel screen. There is less room below
    // than the 350-pixel picker plus its gap, so the picker goes above.
    const int lowerThird = screen.height() * 2 / 3;
    const Case cases[] = {
        {"top left", {10, 10}, below},
        {"lower third", {100, lowerThird}, above},
        {"bottom edge", {100, screen.height() - bar->height()}, above},
        {"half off the left edge", {-bar->width() / 2 - 100, 20}, below},
        {"half off the right edge", {screen.width() - bar->width() / 2 + 100, lowerThird}, above},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bar->move(c.barAt);
        clickAction(openMenu(bar->colorButton(), bar->colorMenu()), "customColor");
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isColorPickerShown(); }));
        ColorPickerView *picker = bar->colorPicker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible(); }));
        const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        const QRect popover = picker->geometry();
        EXPECT_TRUE(screen.contains(popover)) << popover.x() << "," << popover.y();
        if (c.side == below)
            EXPECT_EQ(popover.top(), barOnScreen.bottom() + 1 + FloatingToolbarView::popoverGap);
        else
            EXPECT_EQ(popover.bottom() + 1, barOnScreen.top() - FloatingToolbarView::popoverGap);
        // Centred on the bar unless that would leave the screen.
        if (screen.contains(barOnScreen)) {
            EXPECT_NEAR(popover.center().x(), barOnScreen.center().x(), 1);
        }
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(-50, -50)); // outside the popover
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isColorPickerShown(); }));
    }
}

// With the bar at the top, at the bottom edge, and in the bottom right corner, each of the three
// menus must stay on the screen and cover none of the seven items. It must sit directly under or
// over the item that opened it, with no gap, unlike the picker.
TEST_F(Toolbar, MenusOpenClearOfTheBarsButtonsWhereverTheBarStands) {
    const QRect screen = window.screen()->availableGeometry();
    window.setGeometry(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry() == screen; }));
    const struct {
        const char *name;
        QPoint barAt; // in the window, which covers the screen
        bool above;
    } cases[] = {
        {"top", {100, 10}, false},
        {"bottom edge", {100, screen.height() - bar->height()}, true},
        {"bottom right corner", {screen.width() - bar->width(), screen.height() - bar->height()}, true},
    };
    const std::pair<ToolbarButton *, QMenu *> menus[] = {
        {bar->toolButton(), bar->toolMenu()},
        {bar->colorButton(), bar->colorMenu()},
        {bar->widthButton(), bar->widthMenu()},
    };
    const ToolbarButton *buttons[] = {bar->toolButton(),       bar->colorButton(), bar->widthButton(),
                                      bar->whiteboardButton(), bar->undoButton(),  bar->redoButton(),
                                      bar->clearButton()};
    for (const auto &c : cases) {
        bar->move(c.barAt);
        for (const auto &[label, menu] : menus) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << menu->objectName().toStdString());
            openMenu(label, menu);
            const QRect shown = menu->geometry();
            EXPECT_TRUE(screen.contains(shown));
            for (const ToolbarButton *button : buttons) {
                const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
                EXPECT_FALSE(shown.intersects(onScreen)) << "covers " << button->label().toStdString();
            }
            const QRect labelOnScreen(label->mapToGlobal(QPoint(0, 0)), label->size());
            if (c.above)
                EXPECT_EQ(shown.bottom() + 1, labelOnScreen.top());
            else
                EXPECT_EQ(shown.top(), labelOnScreen.bottom() + 1);
            menu->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
        }
    }
}

// menuOrigin takes the item's rectangle, the menu's size and the screen, and opens below when the
// menu fits, else above. For example, an item at y 425 ends at 469, and 469 + 300 = 769 passes the
// 768 edge, so the menu goes to 425 - 300 = 125. An item at x 1000 is clamped to 1024 - 260 = 764.
TEST(MenuPlacement, BelowTheLabelElseAboveAndAlwaysOnTheScreen) {
    const QSize menu(260, 300);
    const QSize label(50, 44);
    const struct {
        const char *name;
        QRect screen;
        QPoint labelAt;
        QPoint expected;
    } cases[] = {
        {"room below", QRect(0, 0, 1024, 768), {100, 50}, {100, 94}},
        {"exactly fits below", QRect(0, 0, 1024, 768), {100, 768 - 300 - 44}, {100, 768 - 300}},
        {"one pixel short below",
         QRect(0, 0, 1024, 768),
         {100, 768 - 300 - 44 + 1},
         {100, 768 - 300 - 44 + 1 - 300}},
        {"off the right", QRect(0, 0, 1024, 768), {1000, 700}, {1024 - 260, 400}},
        {"second screen", QRect(1920, 200, 1280, 1024), {1930, 1224 - 52}, {1930, 1224 - 52 - 300}},
        {"short screen, more room above", QRect(0, 0, 1024, 400), {0, 250}, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatingToolbarView::menuOrigin(QRect(c.labelAt, label), menu, c.screen), c.expected);
    }
}

// The popover is centred on the bar: 100 + (470 - 280) / 2 = 195. It goes below when 350 plus the
// gap fits, else above, then is clamped onto the screen. The literal 118 equals 50 + 60 + gap only
// while popoverGap is 8.
TEST(PopoverPlacement, KeepsThePopoverOnTheScreenOnEverySide) {
    const QSize popover(280, 350);
    const QRect screen(0, 0, 1024, 768);
    const QSize bar(470, 60);
    const int gap = FloatingToolbarView::popoverGap;
    struct Case {
        const char *name;
        QRect screen;
        QPoint barAt;
        QPoint expected;
    } cases[] = {
        {"room below", screen, {100, 50}, {195, 50 + 60 + gap}},
        {"exactly fits below", screen, {100, 768 - 350 - gap - 60}, {195, 768 - 350}},
        {"one pixel short below",
         QRect(0, 0, 1024, 1080),
         {100, 1080 - 350 - gap - 60 + 1},
         {195, 1080 - 350 - gap - 60 + 1 - gap - 350}},
        {"bottom edge", screen, {100, 768 - 60}, {195, 768 - 60 - gap - 350}},
        {"off the left", screen, {-400, 50}, {0, 118}},
        {"off the right", screen, {900, 50}, {1024 - 280, 118}},
        // Neither side has room: the roomier side, pushed back onto the screen.
        {"short screen, more room below", QRect(0, 0, 1024, 400), {0, 100}, {95, 400 - 350}},
        {"short screen, more room above", QRect(0, 0, 1024, 400), {0, 250}, {95, 0}},
        // A screen that does not start at the origin, and one narrower than the popover.
        {"second screen",
         QRect(1920, 200, 1280, 1024),
         {1920, 1224 - 60},
         {1920 + 95, 1224 - 60 - gap - 350}},
        {"narrow screen", QRect(0, 0, 200, 768), {-135, 0}, {0, 68}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatingToolbarView::popoverOrigin(QRect(c.barAt, bar), popover, c.screen), c.expected);
    }
}

// Opening the picker and dismissing it without touching it must not write a colour. Cyan therefore
// stays current and is still ringed once in each section.
TEST_F(Toolbar, OpeningThePickerUntouchedKeepsTheColourMenusRing) {
    // Cyan, the default drawing colour, lies in both sections of the colour menu.
    ASSERT_EQ(settings.selectedColor.get(), Color::named(NamedColor::cyan));
    clickAction(openMenu(bar->colorButton(), bar->colorMenu()), "customColor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isColorPickerShown(); }));
    QTest::mouseClick(bar->colorPicker(), Qt::LeftButton, {}, QPoint(-50, -50)); // outside the popover
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isColorPickerShown(); }));

    EXPECT_EQ(settings.selectedColor.get(), Color::named(NamedColor::cyan));
    openMenu(bar->colorButton(), bar->colorMenu());
    EXPECT_EQ(ringed(swatches("quickColors")), 1);
    EXPECT_EQ(ringed(swatches("moreColors")), 1);
}

// The hover is recorded on the clear item before hiding. Hiding must dismiss the picker, and after
// showing again neither the hover nor the picker comes back.
TEST_F(Toolbar, HidingTheBarClosesThePickerAndForgetsTheHover) {
    openMenu(bar->colorButton(), bar->colorMenu());
    clickAction(bar->colorMenu(), "customColor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isColorPickerShown(); }));
    enter(bar->clearButton());
    bar->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isColorPickerShown(); }));
    bar->show();
    EXPECT_FALSE(bar->hoverItem().has_value());
    EXPECT_FALSE(bar->clearButton()->isHovered());
    EXPECT_FALSE(bar->isColorPickerShown());
}

// Whole points are truncated, not rounded: 4.5 shows as 4pt and 29.9 as 29pt. The menu caption
// uses the same text after "Line Width: ".
TEST_F(Toolbar, WidthLabelAndCaptionShowWholePoints) {
    const std::pair<double, QString> cases[] = {{4.5, "4pt"}, {29.9, "29pt"}, {12, "12pt"}};
    for (const auto &[width, text] : cases) {
        settings.lineWidth.set(width);
        EXPECT_EQ(bar->widthButton()->label(), text);
        QMenu *menu = openMenu(bar->widthButton(), bar->widthMenu());
        auto *caption = menu->findChild<QLabel *>("widthCaption");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), "Line Width: " + text);
        menu->close();
    }
}

// Before each preset the width is reset to 4.5, so every click is a real change. Each preset
// button is 30 wide and as tall as its width in points. The final stored 20.0 expects the last
// preset in the list to be 20.
TEST_F(Toolbar, WidthPresetsSetExactlyTheirWidth) {
    for (int preset : FloatingToolbarView::lineWidthPresets) {
        settings.lineWidth.set(4.5);
        QMenu *menu = openMenu(bar->widthButton(), bar->widthMenu());
        auto *button = menu->findChild<QAbstractButton *>(QStringLiteral("widthPreset%1").arg(preset));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->size(), QSize(30, preset));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(settings.lineWidth.get(), double(preset));
        EXPECT_EQ(bar->widthButton()->label(), QString::number(preset) + "pt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }))
            << "choosing a width closes the menu";
    }
    EXPECT_EQ(database.doubleValue("lineWidth"), 20.0);
}

// Opening the menu must not write the width. From 4.5, one Right step lands on 5.0, so the slider
// works in whole points; End and Home reach 30 and 1. The caption and the item label follow each
// change.
TEST_F(Toolbar, WidthSliderSnapsToWholePointsFromOneToThirty) {
    settings.lineWidth.set(4.5);
    QMenu *menu = openMenu(bar->widthButton(), bar->widthMenu());
    auto *slider = menu->findChild<QSlider *>("widthSlider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->width(), 150);
    EXPECT_EQ(settings.lineWidth.get(), 4.5); // opening writes nothing
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(settings.lineWidth.get(), 5.0);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(settings.lineWidth.get(), 30.0);
    EXPECT_EQ(menu->findChild<QLabel *>("widthCaption")->text(), "Line Width: 30pt");
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(settings.lineWidth.get(), 1.0);
    EXPECT_EQ(bar->widthButton()->label(), "1pt");
}

// Each click flips the mode and stores it. While on, the item is selected, uses the filled square
// icon and takes the palette's highlight colour. The annotation setting must stay false
// throughout.
TEST_F(Toolbar, WhiteboardItemTogglesTheModeAndShowsIt) {
    QTest::mouseClick(bar->whiteboardButton(), Qt::LeftButton);
    EXPECT_TRUE(settings.isWhiteboardMode.get());
    EXPECT_EQ(database.boolValue("isWhiteboardMode"), true);
    EXPECT_TRUE(bar->whiteboardButton()->isSelected());
    EXPECT_EQ(bar->whiteboardButton()->iconName(), "square.fill");
    EXPECT_EQ(bar->whiteboardButton()->foregroundColor(), bar->palette().color(QPalette::Highlight));
    QTest::mouseClick(bar->whiteboardButton(), Qt::LeftButton);
    EXPECT_FALSE(settings.isWhiteboardMode.get());
    EXPECT_EQ(bar->whiteboardButton()->iconName(), "square");
    EXPECT_EQ(settings.isAnnotationEnabled.get(), false); // nothing else changes
}

// All four enable combinations are tried. Clicks on a disabled item do nothing, since disabled
// widgets get no mouse input. Ctrl+Z and Ctrl+Shift+Z sent to the window add one more call only
// for an enabled step, so each count becomes twice the click count.
TEST_F(Toolbar, UndoAndRedoActOnlyWhileTheirStepExists) {
    struct Case {
        bool canUndo, canRedo;
        int undos, redos;
    };
    const Case cases[] = {{false, false, 0, 0}, {true, false, 1, 0}, {false, true, 0, 1}, {true, true, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.canUndo << c.canRedo);
        undos = redos = 0;
        bar->setUndoRedoState(c.canUndo, c.canRedo);
        EXPECT_EQ(bar->undoButton()->isEnabled(), c.canUndo);
        EXPECT_EQ(bar->redoButton()->isEnabled(), c.canRedo);
        QTest::mouseClick(bar->undoButton(), Qt::LeftButton, {}, QPoint(25, 22));
        QTest::mouseClick(bar->redoButton(), Qt::LeftButton, {}, QPoint(25, 22));
        EXPECT_EQ(undos, c.undos);
        EXPECT_EQ(redos, c.redos);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(undos, 2 * c.undos);
        EXPECT_EQ(redos, 2 * c.redos);
    }
}

// A disabled item still receives the Enter, but must show no hover background (alpha 0) and a
// faded foreground.
TEST_F(Toolbar, DisabledUndoShowsNoHoverLook) {
    bar->setUndoRedoState(false, true);
    enter(bar->undoButton());
    EXPECT_EQ(bar->undoButton()->backgroundColor().alpha(), 0);
    EXPECT_LT(bar->undoButton()->foregroundColor().alphaF(), 0.5);
}

// Makes another top-level window active and sends Ctrl+Z there. Even with undo enabled, the
// callback must not run, because the shortcut belongs to the bar's window.
TEST_F(Toolbar, ShortcutsNeedTheirWindowActive) {
    bar->setUndoRedoState(true, true);
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 0);
}

// The clear item is marked destructive and drawn in the named red. One click calls the clear
// callback exactly once, with no confirmation step, and touches neither undo nor redo.
TEST_F(Toolbar, ClearIsRedAndCallsBackOnTheFirstClick) {
    EXPECT_TRUE(bar->clearButton()->isDestructive());
    EXPECT_EQ(bar->clearButton()->foregroundColor(), Color::named(NamedColor::red).toQColor());
    QTest::mouseClick(bar->clearButton(), Qt::LeftButton, {}, QPoint(25, 22));
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(undos + redos, 0);
}

} // namespace
