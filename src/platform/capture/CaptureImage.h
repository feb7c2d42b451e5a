#pragma once

#include <QImage>
#include <QRectF>

namespace capture {

// A captured frame seen with the origin at its bottom-left pixel corner and y
// upwards. Cropping and scaling only change how the pixels are seen; render()
// reads just the pixels it needs, so the cost follows the output, not the frame.
class CaptureImage {
public:
    CaptureImage() = default;
    // Shares `pixels` (no copy); the extent is the whole image.
    explicit CaptureImage(QImage pixels);
    // A frame of `frameSize` of which only `pixels`, at `origin` (top-left
    // pixels), was read; the extent is the whole frame.
    CaptureImage(QImage pixels, QSize frameSize, QPoint origin);

    QRectF extent() const { return m_extent; }
    // The part of the extent inside `rect`; an empty extent when they do not meet.
    CaptureImage cropped(const QRectF &rect) const;
    // Scales the image, origin and size of the extent alike.
    CaptureImage scaled(double sx, double sy) const;

    // The pixels of `rect` (in this image's coordinates), each output pixel
    // taken from the nearest source pixel: no smoothing. The bitmap has the
    // rect's size rounded to whole pixels; null for an empty rect.
    QImage render(const QRectF &rect) const;

private:
    QImage m_pixels;
    QSize m_frameSize;
    QPoint m_origin;
    QRectF m_extent;
    QRectF m_sourceCrop; // in source pixels, bottom-left origin
    double m_sx = 1.0;
    double m_sy = 1.0;
};

} // namespace capture
