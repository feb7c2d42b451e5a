/*
 * Tests the spotlight overlay and the zoom lens, from the value types that compute geometry and
 * pixels up to the windows that show them. A SpotlightView holds a centre, a radius and an
 * intensity, and yields the dimmed region, the dim colour and the clear circle's bounds in device
 * pixels. SpotlightWindow shows the clear circle one of two ways: a shaped child window while a
 * compositor runs, otherwise a cut-out in its own window shape, switching when compositing
 * changes. ZoomView paints a fitted, unsmoothed image or a waiting text, and ZoomWindow paints it
 * with the crosshair option from settings. The window tests change the global Compositing and
 * Screens state and put it back at the end.
 */
#include "model/AppSettings.h"
#include "platform/ChildWindow.h"
#include "platform/Compositing.h"
#include "platform/Screens.h"
#include "platform/WindowChrome.h"
#include "spotlight/SpotlightWindow.h"
#include "spotlight/ZoomWindow.h"
#include "support/PaintRecorder.h"
#include "support/TestSupport.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

// Readable rectangles in failure messages.
static void PrintTo(const QRect &r, std::ostream *out) {
    *out << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}

namespace {

// Prefills with magenta so pixels the view never paints stay magenta and fail the black or
// image-colour checks.
QImage render(const ZoomView &view, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.paint(painter, QSizeF(size));
    return image;
}

} // namespace

// Each case probes one point of a 200x200 view. With centre (100,100) and radius 50, the probe
// (100,148) is 48 away and stays clear, (100,152) is 52 away and is dimmed, and the corner (54,54)
// is about 65 away, so it is dimmed. The second check keeps any region inside the view.
TEST(SpotlightView, DimsEverythingButTheCircle) {
    struct Case {
        const char *name;
        SpotlightView view;
        QPoint probe;
        bool dimmed;
    } cases[] = {
        {"outside the circle", {{100, 100}, 50, 0.7}, {10, 10}, true},
        {"the centre", {{100, 100}, 50, 0.7}, {100, 100}, false},
        {"just inside the edge", {{100, 100}, 50, 0.7}, {100, 148}, false},
        {"just outside the edge", {{100, 100}, 50, 0.7}, {100, 152}, true},
        {"the bounding square's corner is outside the circle", {{100, 100}, 50, 0.7}, {54, 54}, true},
        {"radius 0 dims the cursor's spot too", {{100, 100}, 0, 0.7}, {100, 100}, true},
        {"a circle partly outside undims only its inside part", {{0, 0}, 60, 0.7}, {5, 5}, false},
        {"... and leaves the rest dimmed", {{0, 0}, 60, 0.7}, {100, 100}, true},
        {"a circle larger than the view undims it all", {{100, 100}, 1000, 1.0}, {199, 199}, false},
    };
    for (const auto &c : cases) {
        const QRegion dimmed = c.view.dimmedRegion(QSize(200, 200));
        EXPECT_EQ(dimmed.contains(c.probe), c.dimmed) << c.name;
        EXPECT_TRUE(dimmed.isEmpty() || QRect(0, 0, 200, 200).contains(dimmed.boundingRect())) << c.name;
    }
    // At ratio 2 the region is in device pixels: the view is 400x400 and the circle has centre
    // (200,200) and radius 100.
    const SpotlightView view{{100, 100}, 50, 0.7};
    EXPECT_TRUE(view.dimmedRegion(QSize(200, 200), 2.0).contains(QPoint(390, 10)))
        << "device pixels at ratio 2";
    EXPECT_FALSE(view.dimmedRegion(QSize(200, 200), 2.0).contains(QPoint(200, 200)))
        << "the circle's centre, doubled";
}

// Composited, the intensity becomes alpha over black. Otherwise it becomes an opaque grey of (1 -
// intensity) times 128, so intensity 0 gives mid grey and 1 gives black.
TEST(SpotlightView, DimColourIsTranslucentBlackComposited_OpaqueGreyOtherwise) {
    struct Case {
        double intensity;
        std::uint32_t composited;
        std::uint32_t opaque;
    } cases[] = {
        {0.7, 0xb3000000u, 0xff262626u}, // 0.7 of 255 is 179 (0xb3); 0.3 of 128 is 38 (0x26)
        {0.0, 0x00000000u, 0xff808080u},
        {1.0, 0xff000000u, 0xff000000u},
        {1.5, 0xff000000u, 0xff000000u}, // clamped
    };
    for (const auto &c : cases) {
        const SpotlightView view{{0, 0}, 10, c.intensity};
        EXPECT_EQ(view.dimPixel(true), c.composited) << c.intensity;
        EXPECT_EQ(view.dimPixel(false), c.opaque) << c.intensity;
    }
}

// Bounds are the circle's square scaled by the ratio. For centre (100.25,40), radius 50 at 1.5: x
// = 50.25*1.5 = 75.375 becomes 75, y = -10*1.5 = -15, side 150. Radius 0.2 gives a 0.4 side and an
// empty rect. Radius 0.3 at 2 gives a side of 1.2, which becomes 1, at 199.4, which becomes 199.
TEST(SpotlightView, CircleBoundsInDevicePixels_TheClearPartIsTheEllipseInThem) {
    struct Case {
        SpotlightView view;
        double dpr;
        QRect bounds;
    } cases[] = {
        {{{100, 100}, 50, 0.7}, 1.0, QRect(50, 50, 100, 100)},
        {{{100, 100}, 50, 0.7}, 2.0, QRect(100, 100, 200, 200)},
        {{{100.25, 40}, 50, 0.7}, 1.5, QRect(75, -15, 150, 150)},
        {{{0, 0}, 60, 0.7}, 1.0, QRect(-60, -60, 120, 120)},
        {{{100, 100}, 0.2, 0.7}, 1.0, QRect()},
        {{{100, 100}, 0.3, 0.7}, 2.0, QRect(199, 199, 1, 1)},
    };
    for (const auto &c : cases) {
        const QRect bounds = c.view.circleBounds(c.dpr);
        EXPECT_EQ(bounds, c.bounds) << c.view.radius << " at " << c.dpr;
        // The circle a window at `bounds` shows, shaped in its own pixels, is
        // the one the dimmed region leaves out.
        const QSize size(400, 300);
        // The whole view in device pixels, for example 600x450 at ratio 1.5.
        const QRect all(QPoint(0, 0), (QSizeF(size) * c.dpr).toSize());
        // An empty bounds rect means nothing is clear, so no ellipse is built from it.
        const QRegion clear =
            bounds.isEmpty()
                ? QRegion()
                : QRegion(QRect(QPoint(0, 0), bounds.size()), QRegion::Ellipse).translated(bounds.topLeft());
        // The ellipse clipped to the view must equal the undimmed area pixel for pixel, including
        // circles that reach past the view's edge.
        EXPECT_EQ(clear.intersected(all), QRegion(all).subtracted(c.view.dimmedRegion(size, c.dpr)))
            << c.view.radius << " at " << c.dpr;
    }
}

namespace {

// Sets whether a compositing manager runs for as long as it lives.
class CompositingScope {
public:
    // Records the singleton's state before changing it. Restoring it in the destructor also undoes
    // direct setActive calls that a test makes while the scope lives.
    explicit CompositingScope(bool active) : m_was(Compositing::instance().isActive()) {
        Compositing::instance().setActive(active);
    }
    ~CompositingScope() { Compositing::instance().setActive(m_was); }

private:
    bool m_was;
};

QRegion ellipse(QSize size) {
    return QRegion(QRect(QPoint(0, 0), size), QRegion::Ellipse);
}

} // namespace

// requestCount counts requests sent for the child circle window. A plain move costs one request, a
// new radius costs two, and a new intensity or an unchanged view costs none.
TEST(SpotlightWindow, Composited_TheCircleIsAChildWindowThatOneRequestMoves) {
    CompositingScope compositing(true);
    Screens::setTestScreens({QRectF(0, 0, 1280, 800)});
    SpotlightWindow window(QRectF(0, 0, 1280, 800));
    EXPECT_TRUE(WindowChrome::ignoresMouseEvents(&window)) << "clicks go through to the windows below";
    window.setRootView({{200, 200}, 50, 0.7});
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }));
    const ChildWindow &circle = window.clearCircle();
    EXPECT_TRUE(circle.isVisible());
    EXPECT_EQ(circle.geometry(), QRect(150, 150, 100, 100));
    EXPECT_EQ(circle.shape(), ellipse(QSize(100, 100)));
    EXPECT_EQ(window.windowShape(), std::nullopt) << "the window itself is never shaped";

    // Baseline taken after show, so the checks count only requests caused by the following
    // setRootView calls.
    const int requests = circle.requestCount();
    window.setRootView({{900, 600}, 50, 0.7});
    EXPECT_EQ(circle.geometry(), QRect(850, 550, 100, 100));
    EXPECT_EQ(circle.requestCount(), requests + 1) << "a move is one request";
    window.setRootView({{900, 600}, 50, 0.5});
    window.setRootView({{900, 600}, 50, 0.5});
    EXPECT_EQ(circle.requestCount(), requests + 1) << "a new intensity or the same view sends nothing";

    // Centre (900,600) with radius 80 gives a 160x160 square at (820,520).
    window.setRootView({{900, 600}, 80, 0.5});
    EXPECT_EQ(circle.geometry(), QRect(820, 520, 160, 160));
    EXPECT_EQ(circle.shape(), ellipse(QSize(160, 160))) << "a new radius reshapes";
    EXPECT_EQ(circle.requestCount(), requests + 3) << "a reshape, and a move with a resize";
    // Radius 0 hides the circle window, and a later nonzero radius shows it again at the new
    // place.
    window.setRootView({{900, 600}, 0, 0.5});
    EXPECT_FALSE(circle.isVisible()) << "no circle at radius 0";
    window.setRootView({{300, 300}, 80, 0.5});
    EXPECT_TRUE(circle.isVisible());
    EXPECT_EQ(circle.geometry(), QRect(220, 220, 160, 160));

    // The X server fills the window: the program keeps no picture of it.
    QTest::qWait(50);
    EXPECT_TRUE(!window.backingStore() || window.backingStore()->size().isEmpty())
        << "a backing store of " << window.backingStore()->size().width() << "x"
        << window.backingStore()->size().height();
    EXPECT_EQ(window.reshapeCount(), 0);
    // Clears the test screens so later tests start without them.
    Screens::setTestScreens({});
}

// Starts composited and turns compositing off while the window shows. The circle window is then
// hidden and the window shape equals the dimmed region at ratio 1.
TEST(SpotlightWindow, WithoutACompositor_TheCircleIsCutOutOfTheWindow_SwitchingAtRunTime) {
    CompositingScope compositing(true);
    Screens::setTestScreens({QRectF(0, 0, 1280, 800)});
    SpotlightWindow window(QRectF(0, 0, 1280, 800));
    window.setRootView({{200, 200}, 50, 0.7});
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }));
    const ChildWindow &circle = window.clearCircle();

    Compositing::instance().setActive(false);
    EXPECT_FALSE(circle.isVisible());
    ASSERT_TRUE(window.windowShape());
    EXPECT_EQ(*window.windowShape(), window.rootView().dimmedRegion(QSize(1280, 800)));

    const int requests = circle.requestCount();
    const int reshapes = window.reshapeCount();
    window.setRootView({{900, 600}, 50, 0.7});
    // The shape is rebuilt for the new centre, which costs one reshape, while an intensity change
    // keeps the shape.
    EXPECT_TRUE(window.windowShape()->contains(QPoint(200, 200))) << "the old spot is dim again";
    EXPECT_FALSE(window.windowShape()->contains(QPoint(900, 600))) << "the new spot is clear";
    EXPECT_EQ(window.reshapeCount(), reshapes + 1);
    window.setRootView({{900, 600}, 50, 0.5});
    EXPECT_EQ(window.reshapeCount(), reshapes + 1) << "a new intensity keeps the shape";
    EXPECT_EQ(circle.requestCount(), requests) << "the hidden circle window is left alone";

    // A new frame (the screens changed) reshapes the window to its new size.
    WindowChrome::setFrame(&window, QRectF(0, 0, 1600, 900));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return window.windowShape() && window.windowShape()->boundingRect() == QRect(0, 0, 1600, 900);
    }));

    // Switching back drops the window shape and shows the circle window at the latest view,
    // (900,600) radius 50, which gives a rect at (850,550).
    Compositing::instance().setActive(true);
    EXPECT_EQ(window.windowShape(), std::nullopt);
    EXPECT_TRUE(circle.isVisible());
    EXPECT_EQ(circle.geometry(), QRect(850, 550, 100, 100)) << "where the circle went meanwhile";
    Screens::setTestScreens({});
}

// Without an image the view is black with rounded corners. Rows 80 to 119 must hold more than 20
// pixels with grey level above 60, which shows the centred text.
TEST(ZoomView, WaitsWithATextBeforeTheFirstImage) {
    const QImage image = render(ZoomView{std::nullopt, false}, QSize(200, 200));
    int light = 0;
    for (int y = 80; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            light += qGray(image.pixel(x, y)) > 60 ? 1 : 0;
    EXPECT_GT(light, 20) << "the waiting text is drawn in the middle";
    EXPECT_EQ(image.pixel(100, 20), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0)) << "the corner outside the rounding is black";
}

// fittedRect scales the source to fit while keeping its aspect and centres it. 200x100 needs no
// scaling and is offset 50 down, and 50x50 is scaled by 4 to fill.
TEST(ZoomView, FitsTheImageWithoutSmoothingAndKeepsItsAspect) {
    EXPECT_EQ(ZoomView::fittedRect(QSizeF(400, 400), QSizeF(200, 200)), QRectF(0, 0, 200, 200));
    EXPECT_EQ(ZoomView::fittedRect(QSizeF(200, 100), QSizeF(200, 200)), QRectF(0, 50, 200, 100));
    EXPECT_EQ(ZoomView::fittedRect(QSizeF(50, 50), QSizeF(200, 200)), QRectF(0, 0, 200, 200));

    // A 2x2 checkerboard enlarged 100 times: sharp halves, no grey in between.
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.setPixel(0, 0, qRgb(255, 255, 255));
    checker.setPixel(1, 0, qRgb(0, 0, 0));
    checker.setPixel(0, 1, qRgb(0, 0, 0));
    checker.setPixel(1, 1, qRgb(255, 255, 255));
    const QImage image = render(ZoomView{checker, false}, QSize(200, 200));
    // Each source pixel covers 100x100, so x = 98 and x = 101 sit on either side of the edge at
    // 100. Smoothing would make them grey.
    EXPECT_EQ(image.pixel(98, 60), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(101, 60), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(60, 101), qRgb(0, 0, 0));

    // Twice as wide as high: black bars above and below.
    QImage wide(4, 2, QImage::Format_RGB32);
    wide.fill(qRgb(0, 200, 0));
    const QImage barred = render(ZoomView{wide, false}, QSize(200, 200));
    EXPECT_EQ(barred.pixel(100, 30), qRgb(0, 0, 0));
    EXPECT_EQ(barred.pixel(100, 100), qRgb(0, 200, 0));
    EXPECT_EQ(barred.pixel(100, 170), qRgb(0, 0, 0));
}

// The white arms cover points 15 out from the centre but not 25 out, and the centre pixel keeps
// the image colour.
TEST(ZoomView, CrosshairLeavesTheCentreFree) {
    QImage green(10, 10, QImage::Format_RGB32);
    green.fill(qRgb(0, 120, 0));
    const QImage with = render(ZoomView{green, true}, QSize(200, 200));
    const QImage without = render(ZoomView{green, false}, QSize(200, 200));
    EXPECT_EQ(with.pixel(100, 100), qRgb(0, 120, 0)) << "the centre stays visible";
    EXPECT_EQ(with.pixel(85, 100), qRgb(255, 255, 255)) << "left arm";
    EXPECT_EQ(with.pixel(115, 100), qRgb(255, 255, 255)) << "right arm";
    EXPECT_EQ(with.pixel(100, 85), qRgb(255, 255, 255)) << "upper arm";
    EXPECT_EQ(with.pixel(100, 115), qRgb(255, 255, 255)) << "lower arm";
    EXPECT_EQ(with.pixel(75, 100), qRgb(0, 120, 0)) << "arms end 20 points out";
    EXPECT_EQ(without.pixel(85, 100), qRgb(0, 120, 0));
}

TEST(ZoomWindow, TakesTheCrosshairOptionWithEachImage) {
    // A temporary settings file keeps this test's settings apart from any others.
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
    settings.showZoomCrosshair.set(false);
    // The lens starts with no image and takes the crosshair setting at construction, which is
    // false here.
    ZoomWindow lens(QRectF(0, 0, 200, 200), settings);
    EXPECT_FALSE(lens.rootView().showCrosshair);
    EXPECT_FALSE(lens.rootView().image.has_value());
    EXPECT_TRUE(WindowChrome::ignoresMouseEvents(&lens));
    settings.showZoomCrosshair.set(true);
    QImage green(10, 10, QImage::Format_RGB32);
    green.fill(qRgb(0, 120, 0));
    // The setting was switched on after construction. It shows up only once updateImage runs, and
    // the grab confirms the arm is painted.
    lens.updateImage(green);
    EXPECT_TRUE(lens.rootView().showCrosshair);
    lens.show();
    const QImage shown = lens.grab().toImage();
    EXPECT_EQ(shown.pixel(100, 100), qRgb(0, 120, 0));
    EXPECT_EQ(shown.pixel(85, 100), qRgb(255, 255, 255));
}
