// The toolbar's building blocks: button looks and pressed state, press
// reporting, swatches and the hue/saturation wheel, driven by real mouse events.
#include "platform/Color.h"
#include "toolbar/ColorSwatchView.h"
#include "toolbar/HueSaturationPicker.h"
#include "toolbar/PressEvents.h"
#include "toolbar/ToolbarButton.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

// The palette's highlight colour, which the tests expect the button to use as its accent.
QColor accent(const QWidget &w) {
    return w.palette().color(QPalette::Highlight);
}
// The palette's WindowText colour, the expected ordinary foreground.
QColor primary(const QWidget &w) {
    return w.palette().color(QPalette::WindowText);
}

// Compares red, green and blue only, so colours drawn at reduced opacity still match their source.
bool sameRgb(const QColor &a, const QColor &b) {
    return a.rgb() == b.rgb();
}

// What the widget itself paints, over a clear background (grab() would fill in the window colour).
QImage renderClear(QWidget &widget) {
    // Format_ARGB32 keeps alpha, so pixels the widget leaves untouched read back with alpha 0.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only DrawChildren is passed, leaving out DrawWindowBackground, so only the widget's own
    // painting lands in the image.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(ToolbarButtonLook, FirstMatchingRuleDecidesForegroundAndBackground) {
    enum Fg { primaryFg, accentFg, redFg, dimmedFg };
    enum Bg { none, selectedBg, hoverBg };
    struct Case {
        bool selected, hovered, disabled, destructive;
        Fg fg;
        Bg bg;
    };
    // Each row gives selected, hovered, disabled and destructive, then the expected foreground and
    // background. For example, a disabled hovered button gets the dimmed foreground and no plate.
    const Case cases[] = {
        {false, false, false, false, primaryFg, none},
        {true, false, false, false, accentFg, selectedBg},
        {false, true, false, false, primaryFg, hoverBg},
        {false, true, true, false, dimmedFg, none},       // a disabled button has no hover background
        {true, true, false, false, accentFg, selectedBg}, // selected wins over hovered
        {false, false, true, true, dimmedFg, none},       // disabled wins over destructive
        {true, false, true, false, dimmedFg,
         selectedBg},                                  // disabled and selected: dimmed on the selected plate
        {true, false, false, true, redFg, selectedBg}, // destructive and selected: red on the accent plate
        {false, false, false, true, redFg, none},
    };
    for (const auto &c : cases) {
        ToolbarButton button(QStringLiteral("trash"), QStringLiteral("Clear"));
        button.setSelected(c.selected);
        button.setHovered(c.hovered);
        button.setDisabled(c.disabled);
        button.setDestructive(c.destructive);
        // These are the colours the button reports; the rendering tests below check that painting
        // actually uses them.
        const QColor fg = button.foregroundColor();
        const QColor bg = button.backgroundColor();
        SCOPED_TRACE(testing::Message() << c.selected << c.hovered << c.disabled << c.destructive);
        switch (c.fg) {
        case primaryFg:
            EXPECT_EQ(fg, primary(button));
            break;
        case accentFg:
            EXPECT_EQ(fg, accent(button));
            break;
        case redFg:
            EXPECT_EQ(fg, Color::named(NamedColor::red).toQColor());
            break;
        case dimmedFg:
            EXPECT_TRUE(sameRgb(fg, primary(button)));
            // Dimmed is the primary colour at a quarter of its alpha: a fully opaque primary gives
            // about 0.25.
            EXPECT_NEAR(fg.alphaF(), primary(button).alphaF() * 0.25, 0.01);
            break;
        }
        switch (c.bg) {
        case none:
            EXPECT_EQ(bg.alpha(), 0);
            break;
        case selectedBg:
            EXPECT_TRUE(sameRgb(bg, accent(button)));
            // The selected plate is the accent at 15% alpha, and the hover plate is the primary at
            // 8%.
            EXPECT_NEAR(bg.alphaF(), 0.15, 0.01);
            break;
        case hoverBg:
            EXPECT_TRUE(sameRgb(bg, primary(button)));
            EXPECT_NEAR(bg.alphaF(), 0.08, 0.01);
            break;
        }
    }
}

TEST(ToolbarButtonLook, PaintsThePlateOnlyWhenSelectedOrHovered) {
    ToolbarButton button(QStringLiteral("square"), QStringLiteral("Whiteboard"));
    // (25,1) is centred across the 50-wide button, one pixel below its top.
    EXPECT_EQ(button.size(), QSize(50, 44));
    const QPoint plateOnly(25, 1); // inside the rounded plate, above the icon
    EXPECT_EQ(renderClear(button).pixelColor(plateOnly).alpha(), 0);

    button.setSelected(true);
    const QColor selected = renderClear(button).pixelColor(plateOnly);
    EXPECT_NEAR(selected.alphaF(), 0.15, 0.02);
    // Checked by rgb or by hue within 10 degrees, since channels read back from a 15% plate can
    // shift by rounding.
    EXPECT_TRUE(sameRgb(selected, accent(button)) || std::abs(selected.hue() - accent(button).hue()) < 10);

    button.setSelected(false);
    button.setHovered(true);
    EXPECT_NEAR(renderClear(button).pixelColor(plateOnly).alphaF(), 0.08, 0.02);
    // The plate has rounded corners: the very corner stays clear.
    EXPECT_EQ(renderClear(button).pixelColor(0, 0).alpha(), 0);
}

TEST(ToolbarButtonLook, LabelIsDrawnInTheForegroundColour) {
    // A name with no symbol, so no icon is drawn and only the label can supply red pixels.
    ToolbarButton button(QStringLiteral("no.such.symbol"), QStringLiteral("Clear"));
    button.setDestructive(true);
    const QImage image = renderClear(button);
    const QColor red = Color::named(NamedColor::red).toQColor();
    int reddish = 0;
    // Scans from row 26 down. A pixel counts as red when its alpha is over 128, red is over 200,
    // and green and blue are both under 120.
    for (int y = 26; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.alpha() > 128 && p.red() > 200 && p.green() < 120 && p.blue() < 120)
                ++reddish;
        }
    EXPECT_GT(reddish, 5) << "the label should be drawn in " << red.name().toStdString();
}

TEST(ToolbarButtonLook, LongLabelsShowWholeWithinTheButton) {
    const QString longLabels[] = {"Whiteboard", "Highlighter", "Rectangle"};
    for (const QString &label : longLabels) {
        SCOPED_TRACE(label.toStdString());
        ToolbarButton button(QStringLiteral("square"), label);
        const QFontMetricsF metrics(button.labelFont());
        // buttonWidth less 2 leaves a pixel clear on each side; the message shows how the label
        // would read if it were elided at 48.
        EXPECT_LE(metrics.horizontalAdvance(label), ToolbarButton::buttonWidth - 2)
            << "narrowed to fit, not cut to \"" << metrics.elidedText(label, Qt::ElideRight, 48).toStdString()
            << "\"";
        EXPECT_EQ(button.labelFont().pixelSize(), 9) << "as tall as every other label";
        // The ink of the label row stays inside the button.
        const QImage image = renderClear(button);
        // From row 30 down, in the label rows, the leftmost and rightmost columns must stay clear.
        for (int y = 30; y < image.height(); ++y) {
            EXPECT_EQ(image.pixelColor(0, y).alpha(), 0) << y;
            EXPECT_EQ(image.pixelColor(image.width() - 1, y).alpha(), 0) << y;
        }
    }
    // A label that fits keeps the font of the others.
    ToolbarButton clear(QStringLiteral("trash"), QStringLiteral("Clear"));
    ToolbarButton undo(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"));
    EXPECT_EQ(clear.labelFont(), undo.labelFont());
    // Compared with a button that has an empty label, so a label that fits is shown not to be
    // narrowed.
    EXPECT_EQ(clear.labelFont().stretch(),
              ToolbarButton(QStringLiteral("x"), QString()).labelFont().stretch());
}

// Hosts a button at (20,20) in a shown 200x100 window and counts its clicked signals in actions.
struct PressingButton : testing::Test {
    void SetUp() override {
        host.resize(200, 100);
        button = new ToolbarButton(QStringLiteral("trash"), QStringLiteral("Clear"), &host);
        button->move(20, 20);
        QObject::connect(button, &QAbstractButton::clicked, [this] { ++actions; });
        host.show();
        // Real mouse events need the window exposed before any press is sent.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    QWidget host;
    ToolbarButton *button = nullptr;
    int actions = 0;
};

TEST_F(PressingButton, ShrinksWhileHeldEvenWhenDraggedOffAndRunsTheActionOnce) {
    // (25,22) is inside the button, in the button's own coordinates.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(25, 22));
    EXPECT_TRUE(button->isPressed());
    // The scale eases towards 0.95 while the button is held; the test waits up to 2 s for it to
    // come within 0.005.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(button->scale() - 0.95) < 0.005; }, 2000));

    // (150,70) lies outside the 50x44 button.
    QTest::mouseMove(button, QPoint(150, 70)); // off the button, still held
    EXPECT_TRUE(button->isPressed());
    QTest::mouseMove(button, QPoint(25, 22));
    EXPECT_TRUE(button->isPressed());

    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(25, 22));
    EXPECT_FALSE(button->isPressed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->scale() == 1.0; }, 2000));
    // Exactly one click, despite the drag off the button and back.
    EXPECT_EQ(actions, 1);
}

TEST_F(PressingButton, TheSpringOvershootsOnTheWayBack) {
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(25, 22));
    // Waits for the full pressed scale, so the spring starts from 0.95.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(button->scale() - 0.95) < 0.001; }, 2000));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(25, 22));
    // The swing past the rest value lasts a few tens of milliseconds: step the
    // button's own animation through its course instead of sampling it in real
    // time, which a busy machine can skip past.
    auto *spring = button->findChild<QVariantAnimation *>();
    ASSERT_NE(spring, nullptr);
    ASSERT_EQ(spring->state(), QAbstractAnimation::Running);
    // Paused, so setCurrentTime can step the animation by hand in 5 ms steps while the largest
    // scale is recorded.
    spring->pause();
    double largest = 0;
    for (int ms = 0; ms <= spring->duration(); ms += 5) {
        spring->setCurrentTime(ms);
        largest = std::max(largest, button->scale());
    }
    EXPECT_GT(largest, 1.0); // a damping fraction below 1 swings past the rest value
    // Resumed, so the animation finishes by itself and the scale settles at exactly 1.0.
    spring->resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->scale() == 1.0; })) << "the spring comes to rest";
}

TEST_F(PressingButton, DisabledButtonNeitherShrinksNorActs) {
    button->setDisabled(true);
    // mouseClick sends a press and a release at the same point.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(25, 22));
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->scale(), 1.0);
    EXPECT_EQ(actions, 0);
}

TEST_F(PressingButton, DisablingWhileHeldEndsThePressedLook) {
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(25, 22));
    ASSERT_TRUE(button->isPressed());
    // Disabling clears the pressed state at once, before any release.
    button->setDisabled(true);
    EXPECT_FALSE(button->isPressed());
    // Letting go over the disabled button runs nothing (and leaves Qt with no
    // button held for the tests that follow).
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(25, 22));
    EXPECT_EQ(actions, 0);
}

// pressEvents attaches the two callbacks: the press callback runs on a press and again on each
// move while the left button is held.
TEST(PressEvents, ReportPressMovesAndReleaseOnAViewWithoutControls) {
    QWidget plain;
    plain.resize(100, 100);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    int presses = 0, releases = 0;
    pressEvents(
        &plain, [&] { ++presses; }, [&] { ++releases; });

    QTest::mousePress(&plain, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(presses, 1);
    QTest::mouseMove(&plain, QPoint(20, 20));
    QTest::mouseMove(&plain, QPoint(30, 30));
    EXPECT_EQ(presses, 3); // every move while held reports again
    EXPECT_EQ(releases, 0);
    QTest::mouseRelease(&plain, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(releases, 1);
    QTest::mouseMove(&plain, QPoint(40, 40)); // no button held
    EXPECT_EQ(presses, 3);
}

TEST(PressEvents, LeaveTheViewsOwnClickHandlingAlone) {
    QPushButton push(QStringLiteral("Push"));
    push.resize(100, 40);
    push.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&push));
    int presses = 0, releases = 0;
    pressEvents(
        &push, [&] { ++presses; }, [&] { ++releases; });
    QSignalSpy clicked(&push, &QPushButton::clicked);
    // The push button still emits clicked once, so the callbacks see the click without taking it
    // away from the button.
    QTest::mouseClick(&push, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);

    // A right click reaches neither callback.
    QTest::mouseClick(&push, Qt::RightButton, {}, QPoint(50, 20));
    EXPECT_EQ(presses, 1); // only the primary button counts
}

TEST(ColorSwatch, RingSitsOnePointClearOfTheFill) {
    struct Case {
        double size;
        bool selected;
    };
    // Two sizes when selected and one when not; in each case the ring frame is 4 larger than the
    // fill, 2 on each side.
    for (const Case c : {Case{24, true}, Case{28, true}, Case{24, false}}) {
        SCOPED_TRACE(testing::Message() << c.size << " selected " << c.selected);
        ColorSwatchView swatch(Color{0, 0, 1, 1}, c.selected, c.size);
        EXPECT_EQ(swatch.ringFrame().size(), QSizeF(c.size + 4, c.size + 4));
        const QImage image = renderClear(swatch);
        const QPointF centre = swatch.fillFrame().center();
        const auto at = [&](double dx) {
            // Samples on the horizontal line through the fill's centre, half a pixel up, so
            // toPoint lands on the centre pixel row.
            return image.pixelColor(QPointF(centre.x() + dx, centre.y() - 0.5).toPoint());
        };
        const QColor inside = at(0);
        // Color{0,0,1,1} is expected to read back as pure blue at the centre of the fill.
        EXPECT_EQ(inside.blue(), 255);
        EXPECT_EQ(inside.red(), 0);
        // Samples 2 beyond the fill's edge: for size 24 that is 14 right of centre, on the rim of
        // the 28-wide ring frame.
        const QColor onRing = at(c.size / 2 + 2);
        if (c.selected) {
            // A selected ring reads as light and mostly opaque; without selection the same pixel
            // is clear.
            EXPECT_GT(onRing.red(), 200);
            EXPECT_GT(onRing.green(), 200);
            EXPECT_GT(onRing.alpha(), 200);
        } else {
            EXPECT_EQ(onRing.alpha(), 0);
        }
    }
}

struct Wheel : testing::Test {
    void SetUp() override {
        wheel.resize(300, 150); // wider than tall: the wheel is a 150-point square in the middle
        wheel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wheel));
        // Each pick is recorded and fed back through setHueSaturation, so the wheel shows the
        // values just picked.
        QObject::connect(&wheel, &HueSaturationPicker::picked, [this](double h, double s) {
            picks.push_back({h, s});
            wheel.setHueSaturation(h, s);
        });
    }
    HueSaturationPicker wheel;
    std::vector<std::pair<double, double>> picks;
};

TEST_F(Wheel, PressesMapToHueAndSaturation) {
    // The 150-wide square is centred in the 300-wide widget, so it starts at x = 75.
    EXPECT_EQ(wheel.wheelSquare(), QRectF(75, 0, 150, 150));
    struct Case {
        QPoint at;
        double hue, saturation;
    };
    // Hue runs clockwise from the top as a fraction of a turn, and saturation is the distance from
    // the centre (150,75) over the 75-point radius. (150,37) is 38 above the centre, giving 38/75;
    // (76,75) is 74 to the left, giving 74/75.
    const Case cases[] = {
        {{150, 75}, 0.25, 0},        // the centre
        {{150, 37}, 0, 38.0 / 75},   // straight up, about half the radius
        {{76, 75}, 0.75, 74.0 / 75}, // left
        {{150, 150}, 0.5, 1},
    };
    for (const auto &c : cases) {
        picks.clear();
        // A click's press and release together give exactly one pick.
        QTest::mouseClick(&wheel, Qt::LeftButton, {}, c.at);
        ASSERT_EQ(picks.size(), 1u);
        EXPECT_NEAR(picks[0].first, c.hue, 1e-9) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(picks[0].second, c.saturation, 1e-9) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(Wheel, DragKeepsPickingBeyondTheRimAndOutsideTheWidget) {
    // Press at the centre, then move 175 above it and 250 to its right, both outside the widget.
    QTest::mousePress(&wheel, Qt::LeftButton, {}, QPoint(150, 75));
    QTest::mouseMove(&wheel, QPoint(150, -100));
    QTest::mouseMove(&wheel, QPoint(400, 75));
    QTest::mouseRelease(&wheel, Qt::LeftButton, {}, QPoint(400, 75));
    // Three picks, one for the press and one for each move; the release adds none.
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_NEAR(picks[1].first, 0, 1e-9);
    // Points beyond the rim clamp saturation to exactly 1 but keep the hue of their direction: up
    // is 0 and right is 0.25.
    EXPECT_EQ(picks[1].second, 1);
    EXPECT_NEAR(picks[2].first, 0.25, 1e-9);
    EXPECT_EQ(picks[2].second, 1);
    // Nothing happens at the end of the drag: the last values stay.
    EXPECT_NEAR(wheel.hue(), 0.25, 1e-9);
}

TEST_F(Wheel, IndicatorIsDrawnWhereHueAndSaturationPlaceIt) {
    // Hue 0 at saturation 0.5 puts the indicator 75 * 0.5 = 37.5 above the centre, at (150, 37.5).
    wheel.setHueSaturation(0, 0.5);
    const QImage image = renderClear(wheel);
    // Centre at (150, 37.5); its white ring passes 12 points to the right of it.
    const QColor ring = image.pixelColor(162, 37);
    EXPECT_GT(ring.red(), 230);
    EXPECT_GT(ring.green(), 230);
    EXPECT_GT(ring.blue(), 230);
    // Inside the ring the disc shows hue 0 (red) at full brightness.
    const QColor disc = image.pixelColor(150, 37);
    EXPECT_GT(disc.red(), 230);
    EXPECT_LT(disc.green(), 60);
    // Outside the square nothing is drawn.
    EXPECT_EQ(image.pixelColor(10, 75).alpha(), 0);
}

TEST_F(Wheel, DrawsHuesClockwiseFromTheTopAtTheGivenBrightness) {
    wheel.setHueSaturation(0, 0); // indicator at the centre, out of the way
    QImage image = renderClear(wheel);
    const auto hueAt = [&](QPoint p) { return image.pixelColor(p).hueF(); };
    EXPECT_NEAR(hueAt({220, 75}), 0.25, 0.03); // 3 o'clock: hue 0.25 (yellow-green)
    EXPECT_NEAR(hueAt({150, 145}), 0.5, 0.03); // bottom: cyan
    EXPECT_NEAR(hueAt({80, 75}), 0.75, 0.03);  // 9 o'clock: violet
    // With brightness 0, every sampled point of the disc must render black, including (150,10)
    // near the top.
    wheel.setBrightness(0);
    image = renderClear(wheel);
    for (QPoint p : {QPoint(220, 75), QPoint(150, 145), QPoint(80, 75), QPoint(150, 10)}) {
        const QColor c = image.pixelColor(p);
        // A channel sum under 10 allows for rounding.
        EXPECT_LT(c.red() + c.green() + c.blue(), 10) << p.x() << "," << p.y();
    }
}

} // namespace
