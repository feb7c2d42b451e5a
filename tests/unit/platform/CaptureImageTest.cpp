#include "platform/capture/CaptureImage.h"

#include <gtest/gtest.h>

using capture::CaptureImage;

namespace {

// Each pixel tells where it is: red the column, green the row counted from the
// bottom (bottom-left origin), so every check can name the source pixel.
QImage positionImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, row, qRgb(x, height - 1 - row, 0));
    return image;
}

// The source pixel (column, row from the bottom) shown at output pixel (i, j), j from the top.
QPoint sourceAt(const QImage &out, int i, int j) {
    const QRgb p = out.pixel(i, j);
    return {qRed(p), qGreen(p)};
}

} // namespace

TEST(CaptureImage, CropKeepsTheVisiblePartInBottomLeftCoordinates) {
    const CaptureImage image(positionImage(100, 80));
    EXPECT_EQ(image.extent(), QRectF(0, 0, 100, 80));
    EXPECT_EQ(image.cropped(QRectF(90, 70, 20, 20)).extent(), QRectF(90, 70, 10, 10));
    EXPECT_TRUE(image.cropped(QRectF(200, 0, 10, 10)).extent().isEmpty());

    const CaptureImage scaled = image.cropped(QRectF(10, 20, 30, 40)).scaled(2, 2);
    EXPECT_EQ(scaled.extent(), QRectF(20, 40, 60, 80));
}

TEST(CaptureImage, RenderMagnifiesEachPixelToASharpBlock) {
    const CaptureImage image(positionImage(100, 80));
    const CaptureImage magnified = image.cropped(QRectF(10, 20, 4, 3)).scaled(4, 4);
    const QImage out = magnified.render(magnified.extent());
    ASSERT_EQ(out.size(), QSize(16, 12));
    // Top-left output block is the crop's top-left source pixel: column 10, row 22 from the bottom.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sourceAt(out, i, j), QPoint(10, 22));
    EXPECT_EQ(sourceAt(out, 4, 0), QPoint(11, 22)) << "the next block is the next pixel, not a blend";
    EXPECT_EQ(sourceAt(out, 15, 11), QPoint(13, 20));
    EXPECT_EQ(sourceAt(out, 0, 11), QPoint(10, 20));
}

TEST(CaptureImage, RenderOfNothingIsNull) {
    const CaptureImage image(positionImage(10, 10));
    EXPECT_TRUE(image.render(QRectF()).isNull());
    const CaptureImage outside = image.cropped(QRectF(50, 50, 5, 5));
    EXPECT_TRUE(outside.render(outside.extent()).isNull());
    EXPECT_TRUE(CaptureImage().render(QRectF(0, 0, 4, 4)).isNull());
}

TEST(CaptureImage, PartOfAFrameRendersAsTheWholeFrameDoes) {
    const QImage whole = positionImage(120, 90);
    const QRect part(30, 20, 40, 35); // top-left pixels
    const CaptureImage full(whole);
    const CaptureImage partial(whole.copy(part), QSize(120, 90), part.topLeft());
    EXPECT_EQ(partial.extent(), QRectF(0, 0, 120, 90));
    // A square inside the part read, in bottom-left coordinates: rows 90-55 .. 90-20.
    for (const QRectF crop : {QRectF(31, 36, 30, 30), QRectF(30.5, 35.25, 20.5, 33.5)}) {
        const CaptureImage a = full.cropped(crop).scaled(3, 3);
        const CaptureImage b = partial.cropped(crop).scaled(3, 3);
        EXPECT_EQ(a.render(a.extent()), b.render(b.extent()));
    }
}
