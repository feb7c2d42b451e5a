/*
 * Drives frames through the lens's capture path on a simulated 1440x900 screen at backing scale 2
 * and checks which source pixels the zoom window shows. Every test frame encodes each pixel's own
 * coordinates, so sourceOf() can read back, for any lens pixel, where in the frame it came from,
 * with y counted from the bottom. The fixture starts the lens, takes the newest in-memory stream,
 * and delivers each frame after moving the pointer. Further tests cover samples that are dropped,
 * frame-rate log lines, suppression of repeated faults, and frames of a screen size that no longer
 * holds.
 */
#include "platform/WindowChrome.h"
#include "spotlight/ZoomStreamOutput.h"
#include "spotlight/ZoomWindow.h"
#include "support/SpotlightFixture.h"

#include <QTest>

using test::SpotlightFixture;

namespace {

// Each pixel tells where it is: red and green the column and the row from the
// bottom (low bytes), blue their high bits.
QImage positionImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        // Scanline 0 is the top of the image, so the row index is flipped to count y from the
        // bottom, matching the lens's y-up coordinates.
        const int y = height - 1 - row;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        // Blue holds x>>8 in its high nibble and y>>8 in its low nibble, so coordinates below 4096
        // round-trip; x 2879 gives 11 in the high nibble.
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8));
    }
    return image;
}

QPoint sourceOf(QRgb p) {
    // Reverses positionImage: red plus the high blue nibble times 256 gives x, and green plus the
    // low nibble times 256 gives y. For example, red 64 with blue 0x53 gives x = 64 + 5*256 =
    // 1344.
    return {qRed(p) | ((qBlue(p) >> 4) << 8), qGreen(p) | ((qBlue(p) & 0xf) << 8)};
}

// A manager whose lens runs on a 1440x900 screen with backing scale 2.
class FrameProcessing : public SpotlightFixture {
protected:
    void SetUp() override {
        // 1440x900 points at scale 2 make the frames 2880x1800 pixels.
        Screens::setTestScreens({QRectF(0, 0, 1440, 900)}, 2.0);
        frame = positionImage(2880, 1800);
        startLens();
        stream = capture().streams().back();
        // Drops the set-up lines; allLines() returns only what was written since its last call,
        // which every test here relies on.
        allLines();
    }

    // Puts the cursor at `point` and hands one frame to the lens; returns its image.
    std::optional<QImage> deliverAt(const QPointF &point) {
        pointer().moveMouse(point);
        // Waits until the manager holds the new pointer position, so the frame is cut around it
        // rather than around the previous one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return manager->currentCursorLocation() == point; }));
        EXPECT_TRUE(stream->deliverFrame(frame));
        // Returns the view's image even when this frame was dropped, so callers can compare it
        // with an earlier image.
        return manager->zoomWindow()->rootView().image;
    }

    QImage frame;
    std::shared_ptr<capture::InMemoryStream> stream;
};

} // namespace

TEST_F(FrameProcessing, CentreSquareIsMagnifiedIntoTheLensPixelForPixel) {
    const auto image = deliverAt({720, 450});
    ASSERT_TRUE(image.has_value());
    // Lens 200 points, factor 2, scale 2: a 200 pixel square around pixel (1440, 900), shown 400 wide.
    EXPECT_EQ(image->size(), QSize(400, 400));
    // Cursor (720, 450) points is pixel (1440, 900); the 200-pixel square spans x 1340 to 1539
    // and, y up, 999 down to 800.
    EXPECT_EQ(sourceOf(image->pixel(0, 0)), QPoint(1340, 999)) << "top-left is the square's top-left";
    EXPECT_EQ(sourceOf(image->pixel(1, 1)), QPoint(1340, 999)) << "each pixel is a 2x2 block";
    EXPECT_EQ(sourceOf(image->pixel(2, 0)), QPoint(1341, 999));
    EXPECT_EQ(sourceOf(image->pixel(200, 200)), QPoint(1440, 899)) << "the cursor's pixel at the centre";
    EXPECT_EQ(sourceOf(image->pixel(399, 399)), QPoint(1539, 800));
}

TEST_F(FrameProcessing, CornerShowsOnlyTheQuarterOnTheDisplay) {
    const auto topLeft = deliverAt({0, 900});
    ASSERT_TRUE(topLeft.has_value());
    // Only the 100x100 quarter of the square lies on the frame; at factor 2 it fills a 200x200
    // image and is not padded to 400.
    EXPECT_EQ(topLeft->size(), QSize(200, 200));
    EXPECT_EQ(sourceOf(topLeft->pixel(0, 0)), QPoint(0, 1799));
    EXPECT_EQ(sourceOf(topLeft->pixel(199, 199)), QPoint(99, 1700));

    // (1440, 0) in y-up points is the bottom-right corner, so the last lens pixel shows frame
    // pixel (2879, 0).
    const auto bottomRight = deliverAt({1440, 0});
    ASSERT_TRUE(bottomRight.has_value());
    EXPECT_EQ(bottomRight->size(), QSize(200, 200));
    EXPECT_EQ(sourceOf(bottomRight->pixel(199, 199)), QPoint(2879, 0));
}

TEST_F(FrameProcessing, SquareOffTheFrameLeavesTheLensAsItWas) {
    const auto before = deliverAt({720, 450});
    ASSERT_TRUE(before.has_value());
    allLines();
    // x -300 points is -600 pixels, so the square's left edge falls at -700 and the whole square
    // lies left of the frame, as the logged rect shows.
    const auto after = deliverAt({-300, 450}); // over a screen to the left
    EXPECT_EQ(after->cacheKey(), before->cacheKey()) << "the lens keeps its previous image";
    EXPECT_EQ(allLines(),
              QStringList({QStringLiteral("processFrame: capture rect (-700.0, 800.0, 200.0, 200.0) is "
                                          "outside image bounds (0.0, 0.0, 2880.0, 1800.0)")}));
}

TEST_F(FrameProcessing, FactorChangeShowsInTheNextFrame) {
    // At x4 the source square shrinks to 100 pixels and the lens stays 400 wide, so each source
    // pixel becomes a 4x4 block.
    settings.magnificationFactor.set(MagnificationFactor::x4);
    const auto image = deliverAt({720, 450});
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(400, 400));
    // Half as wide a square (100 pixels), four times magnified.
    EXPECT_EQ(sourceOf(image->pixel(0, 0)), QPoint(1390, 949));
    EXPECT_EQ(sourceOf(image->pixel(3, 3)), QPoint(1390, 949));
    EXPECT_EQ(sourceOf(image->pixel(4, 0)), QPoint(1391, 949));
    // 1390 + 99 = 1489 and 949 - 99 = 850.
    EXPECT_EQ(sourceOf(image->pixel(399, 399)), QPoint(1489, 850));
}

// The crosshair flag only reaches the view together with a new image; a settings change alone
// leaves it as it was.
TEST_F(FrameProcessing, CrosshairOptionShowsWithTheNextImage) {
    ASSERT_TRUE(deliverAt({720, 450}).has_value());
    EXPECT_TRUE(manager->zoomWindow()->rootView().showCrosshair);
    settings.showZoomCrosshair.set(false);
    EXPECT_TRUE(manager->zoomWindow()->rootView().showCrosshair) << "no image, no change";
    ASSERT_TRUE(deliverAt({720, 450}).has_value());
    EXPECT_FALSE(manager->zoomWindow()->rootView().showCrosshair);
}

// An empty sample and a frame handed to an output without a manager each write the same line and
// count no frame.
TEST_F(FrameProcessing, SampleWithoutImageOrWithoutManagerIsDroppedAndNotCounted) {
    ASSERT_TRUE(stream->deliverEmptySample());
    EXPECT_EQ(manager->lensCapture().output()->frameCount(), 0);
    // An output built with a null manager.
    ZoomStreamOutput orphan(nullptr);
    const capture::Frame sample{frame, {}, {}};
    orphan.didOutputFrame(*stream, &sample);
    EXPECT_EQ(orphan.frameCount(), 0);
    EXPECT_EQ(allLines(), QStringList({QStringLiteral("Stream output: missing image buffer or manager"),
                                       QStringLiteral("Stream output: missing image buffer or manager")}));
}

TEST_F(FrameProcessing, FrameRateLineComesWithTheFirstFrameMoreThanFiveSecondsOnAndDividesByFive) {
    std::int64_t now = 1000;
    // The clock is injected so that time can be stepped without waiting.
    ZoomStreamOutput output(manager.get(), [&] { return now; });
    const capture::Frame sample{frame, {}, {}};
    // 60 frames a second: frame n at 1000 + n * 1000 / 60 ms.
    int lines = 0;
    for (int n = 1; n <= 301; ++n) {
        // n = 300 lands at 6000 ms, exactly five seconds after 1000, and writes nothing. n = 301
        // at 6016 ms writes the line: 301 frames divided by five gives about 60.
        now = 1000 + n * 1000 / 60;
        output.didOutputFrame(*stream, &sample);
        lines += allLines().count(QStringLiteral("ZoomStreamOutput: receiving frames at ~60 fps"));
        if (n == 300) {
            EXPECT_EQ(lines, 0) << "exactly five seconds is not more than five";
        }
    }
    EXPECT_EQ(lines, 1);
    // The count restarts after each rate line.
    EXPECT_EQ(output.frameCount(), 0);

    // After a pause the count is still divided by five.
    now += 20000;
    // 20 s later, the first of these seven frames is more than five seconds on. It writes a rate
    // of 1/5, which gives ~0, and restarts the count, so the other six are counted.
    for (int n = 0; n < 7; ++n)
        output.didOutputFrame(*stream, &sample);
    EXPECT_EQ(allLines().count(QStringLiteral("ZoomStreamOutput: receiving frames at ~0 fps")), 1);
    EXPECT_EQ(output.frameCount(), 6);
}

TEST_F(FrameProcessing, MissingScreenOrWindowDropsTheFrame) {
    // A manager that never showed its lens has neither.
    SpotlightManager idle(settings);
    capture::CaptureImage image(frame);
    // processFrame is static and takes the manager as an argument, so a manager whose lens never
    // ran can be passed directly.
    ZoomStreamOutput::processFrame(image, idle);
    EXPECT_EQ(allLines(), QStringList({QStringLiteral("processFrame: missing screen or window")}));
}

// Each frame misses by a different rect, so one line for five frames shows the suppression goes by
// the kind of fault, not the exact text.
TEST_F(FrameProcessing, FaultRepeatedWithEveryFrameIsWrittenOnceUntilAFrameGetsThrough) {
    for (int i = 0; i < 5; ++i)
        deliverAt({-300 - double(i), 450});
    EXPECT_EQ(allLines().filter(QStringLiteral("is outside image bounds")).size(), 1);
    ASSERT_TRUE(deliverAt({720, 450}).has_value());
    deliverAt({-300, 450});
    deliverAt({-310, 450});
    // After the good frame, the next fault is written again and the one after it is suppressed.
    EXPECT_EQ(allLines().filter(QStringLiteral("is outside image bounds")).size(), 1)
        << "again after a good frame";
}

TEST_F(FrameProcessing, FrameOfTheScreenAsItWasIsDroppedWithOneLine) {
    const auto before = deliverAt({720, 450});
    ASSERT_TRUE(before.has_value());
    allLines();
    // The screen shrinks; frames of the old size still come until the capture restarts.
    Screens::setTestScreens({QRectF(0, 0, 1280, 800)}, 2.0);
    // Frames still sized for the old 2880x1800 screen no longer match 2560x1600, so each is
    // dropped and the lens keeps its image; only the first writes a line.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(deliverAt({640, 400})->cacheKey(), before->cacheKey());
    EXPECT_EQ(allLines(), QStringList({QStringLiteral(
                              "processFrame: frame of 2880x1800 does not match the screen's 2560x1600")}));
    // Meanwhile the stream is asked for one pixel only.
    EXPECT_EQ(ZoomStreamOutput::regionOfInterest(*manager, QSize(2880, 1800)), QRect(0, 0, 1, 1));
    // A frame of the new size is used again; cursor (640, 400) points is pixel (1280, 800), and
    // the centre shows the row just below it, 799.
    frame = positionImage(2560, 1600);
    const auto after = deliverAt({640, 400});
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(sourceOf(after->pixel(200, 200)), QPoint(1280, 799)) << "the cursor's pixel at the centre";
}
