// The window itself is shaped on X only (offscreen backing stores have no alpha): the
// no-compositor end-to-end test covers it.
#include "platform/PaintedAreaShape.h"

#include <QPainter>
#include <gtest/gtest.h>

TEST(PaintedAreaShape, TakesOnlyPixelsOpaqueEnough_InTheirFullColour) {
    QImage image(4, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(20, 10, 0, 40));   // below the threshold: a soft glow's edge
    image.setPixel(2, 0, qRgba(100, 50, 0, 100)); // a translucent stroke, premultiplied
    image.setPixel(3, 0, qRgba(0, 0, 255, 255));
    const QRegion taken = PaintedAreaShape::takeOpaquePixels(image, image.rect(), 64);
    EXPECT_EQ(taken, QRegion(2, 0, 2, 1));
    EXPECT_EQ(image.pixel(2, 0), qRgba(255, 127, 0, 255)) << "shown at full opacity in its own colour";
    EXPECT_EQ(image.pixel(3, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 40) << "pixels left out stay as they are";

    // Rows with the same runs make one taller rectangle; a region outside the image is empty.
    QImage block(10, 10, QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::transparent);
    QPainter(&block).fillRect(QRect(2, 3, 4, 5), Qt::red);
    const QRegion square = PaintedAreaShape::takeOpaquePixels(block, block.rect());
    EXPECT_EQ(square, QRegion(2, 3, 4, 5));
    EXPECT_EQ(square.rectCount(), 1);
    EXPECT_TRUE(PaintedAreaShape::takeOpaquePixels(block, QRect(20, 20, 5, 5)).isEmpty());
}
