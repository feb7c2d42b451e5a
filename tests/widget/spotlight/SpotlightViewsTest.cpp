#include "model/AppSettings.h"
#include "platform/Screens.h"
#include "platform/WindowChrome.h"
#include "spotlight/SpotlightWindow.h"
#include "spotlight/ZoomWindow.h"
#include "support/TestSupport.h"
#include "support/PaintRecorder.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QImage render(const SpotlightView &view, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

int alphaAt(const QImage &image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

QImage render(const ZoomView &view, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.paint(painter, QSizeF(size));
    return image;
}

} // namespace

TEST(SpotlightView, DimsEverythingButTheCircle) {
    struct Case {
        const char *name;
        SpotlightView view;
        QPoint probe;
        int alpha;
    } cases[] = {
        {"outside the circle at the default intensity", {{100, 100}, 50, 0.7}, {10, 10}, 178},
        {"inside the circle", {{100, 100}, 50, 0.7}, {100, 100}, 0},
        {"just inside the edge", {{100, 100}, 50, 0.7}, {100, 148}, 0},
        {"just outside the edge", {{100, 100}, 50, 0.7}, {100, 153}, 178},
        {"intensity 0 shows nothing anywhere", {{100, 100}, 50, 0.0}, {10, 10}, 0},
        {"intensity 1 is opaque outside", {{100, 100}, 50, 1.0}, {190, 190}, 255},
        {"radius 0 dims the cursor's spot too", {{100, 100}, 0, 0.7}, {100, 100}, 178},
        {"a circle partly outside undims only its inside part", {{0, 0}, 60, 0.7}, {5, 5}, 0},
        {"... and leaves the rest dimmed", {{0, 0}, 60, 0.7}, {100, 100}, 178},
        {"a circle larger than the view undims it all", {{100, 100}, 1000, 1.0}, {199, 199}, 0},
    };
    for (const auto &c : cases) {
        const QImage image = render(c.view, QSize(200, 200));
        EXPECT_NEAR(alphaAt(image, c.probe.x(), c.probe.y()), c.alpha, 1) << c.name;
        EXPECT_EQ(qRed(image.pixel(c.probe)), 0) << c.name << ": the layer is black";
    }
}

TEST(SpotlightWindow, MovingTheCircleRepaintsOnlyTheOldAndNewCircle) {
    Screens::setTestScreens({QRectF(0, 0, 1280, 800)});
    SpotlightWindow window(QRectF(0, 0, 1280, 800));
    EXPECT_TRUE(WindowChrome::ignoresMouseEvents(&window)) << "clicks go through to the windows below";
    window.setRootView({{200, 200}, 50, 0.7});
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }));
    QTest::qWait(50);

    test::PaintRecorder recorder;
    window.installEventFilter(&recorder);
    window.setRootView({{900, 600}, 50, 0.7});
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events > 0; }));
    const QRegion expected = QRegion(QRect(149, 149, 102, 102)) + QRegion(QRect(849, 549, 102, 102));
    EXPECT_TRUE(expected.contains(recorder.painted.boundingRect().topLeft()));
    EXPECT_EQ(recorder.painted.subtracted(expected), QRegion()) << "nothing else is repainted";
    EXPECT_EQ(window.rootView().cursorLocation, QPointF(900, 600));

    // The pixels: the old spot is dim again, the new one is clear.
    const QImage shown = window.grab().toImage();
    EXPECT_NEAR(qAlpha(shown.pixel(200, 200)), 178, 1);
    EXPECT_EQ(qAlpha(shown.pixel(900, 600)), 0);

    recorder.painted = QRegion();
    window.setRootView({{900, 600}, 80, 0.7});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.painted.isEmpty(); }));
    EXPECT_EQ(recorder.painted, QRegion(window.rect())) << "a new radius repaints the whole layer";
    Screens::setTestScreens({});
}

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
    test::TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
    settings.showZoomCrosshair.set(false);
    ZoomWindow lens(QRectF(0, 0, 200, 200), settings);
    EXPECT_FALSE(lens.rootView().showCrosshair);
    EXPECT_FALSE(lens.rootView().image.has_value());
    EXPECT_TRUE(WindowChrome::ignoresMouseEvents(&lens));
    settings.showZoomCrosshair.set(true);
    QImage green(10, 10, QImage::Format_RGB32);
    green.fill(qRgb(0, 120, 0));
    lens.updateImage(green);
    EXPECT_TRUE(lens.rootView().showCrosshair);
    lens.show();
    const QImage shown = lens.grab().toImage();
    EXPECT_EQ(shown.pixel(100, 100), qRgb(0, 120, 0));
    EXPECT_EQ(shown.pixel(85, 100), qRgb(255, 255, 255));
}
