/*
 * Keeps a frame's pixels shared and untouched while cropped() and scaled() only change a view: the
 * extent in viewed coordinates, the source crop in source pixels with y upwards, and the
 * accumulated scale. render() maps each output pixel centre back through the scale and copies the
 * nearest readable source pixel.
 */
#include "platform/capture/CaptureImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace capture {

namespace {
// render() reads scanlines as 32-bit QRgb, so other formats are converted to RGB32 (a new image);
// these three already fit and stay shared.
QImage thirtyTwoBit(QImage pixels) {
    switch (pixels.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return pixels;
    default:
        return pixels.convertToFormat(QImage::Format_RGB32);
    }
}
} // namespace

CaptureImage::CaptureImage(QImage pixels)
    : m_pixels(thirtyTwoBit(std::move(pixels))), m_frameSize(m_pixels.size()),
      m_extent(0, 0, m_pixels.width(), m_pixels.height()), m_sourceCrop(m_extent) {}

CaptureImage::CaptureImage(QImage pixels, QSize frameSize, QPoint origin)
    : m_pixels(thirtyTwoBit(std::move(pixels))), m_frameSize(frameSize), m_origin(origin),
      m_extent(0, 0, frameSize.width(), frameSize.height()), m_sourceCrop(m_extent) {}

// The new extent is mapped back into source pixels by dividing by the accumulated scale, and it
// narrows the source crop. Example: after scaled(2, 2), cropping to (0, 0, 100, 50) limits the
// source crop to (0, 0, 50, 25).
CaptureImage CaptureImage::cropped(const QRectF &rect) const {
    CaptureImage result = *this;
    result.m_extent = m_extent.intersected(rect);
    if (result.m_extent.isEmpty()) {
        result.m_extent = QRectF();
        result.m_sourceCrop = QRectF();
        return result;
    }
    const QRectF inSource(result.m_extent.x() / m_sx, result.m_extent.y() / m_sy, result.m_extent.width() / m_sx,
                          result.m_extent.height() / m_sy);
    result.m_sourceCrop = m_sourceCrop.intersected(inSource);
    return result;
}

// Scales compound: scaled(2, 2) then scaled(1.5, 1.5) gives 3. The source crop is in source pixels
// and so stays as it was.
CaptureImage CaptureImage::scaled(double sx, double sy) const {
    CaptureImage result = *this;
    result.m_sx = m_sx * sx;
    result.m_sy = m_sy * sy;
    result.m_extent = QRectF(m_extent.x() * sx, m_extent.y() * sy, m_extent.width() * sx, m_extent.height() * sy);
    return result;
}

QImage CaptureImage::render(const QRectF &rect) const {
    const int width = int(std::lround(rect.width()));
    const int height = int(std::lround(rect.height()));
    if (width <= 0 || height <= 0 || m_pixels.isNull() || m_sourceCrop.isEmpty())
        return {};
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        return {};

    // Source pixel columns and rows (of the whole frame, rows from the
    // bottom) that each output pixel samples, at its centre, kept inside the
    // crop and inside the part of the frame that was read.
    const int sourceHeight = m_frameSize.height();
    const int readTop = m_origin.y(), readLeft = m_origin.x();
    // Bounds in y-up frame rows. Example: for a 100-row frame read from top row 10 for 20 rows,
    // minY is 70 and maxY is 89.
    const int minX = std::max(readLeft, int(std::floor(m_sourceCrop.left())));
    const int maxX = std::min(readLeft + m_pixels.width() - 1, int(std::ceil(m_sourceCrop.right())) - 1);
    const int minY = std::max(sourceHeight - readTop - m_pixels.height(), int(std::floor(m_sourceCrop.top())));
    const int maxY = std::min(sourceHeight - 1 - readTop, int(std::ceil(m_sourceCrop.bottom())) - 1);
    if (maxX < minX || maxY < minY)
        return {};
    // The column lookup is built once and reused for every row. Example: with m_sx 2 and rect.left
    // 0, outputs 0 and 1 take source column 0, and output 2 takes column 1.
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
        columns[std::size_t(i)] =
            std::clamp(int(std::floor((rect.left() + i + 0.5) / m_sx)), minX, maxX) - readLeft;

    const double topY = rect.y() + rect.height(); // y of the output's first row edge
    int previousRow = -1;
    for (int j = 0; j < height; ++j) {
        const int y = std::clamp(int(std::floor((topY - j - 0.5) / m_sy)), minY, maxY);
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(j));
        // Turns the y-up frame row into a top-down row of the read pixels: in the example above, y
        // 89 becomes pixel row 0.
        const int row = sourceHeight - 1 - y - readTop;
        if (row == previousRow) {
            // Magnified rows repeat: copy the row just written.
            std::copy_n(reinterpret_cast<const QRgb *>(out.constScanLine(j - 1)), width, dst);
            continue;
        }
        previousRow = row;
        const auto *src = reinterpret_cast<const QRgb *>(m_pixels.constScanLine(row));
        for (int i = 0; i < width; ++i)
            dst[i] = src[columns[std::size_t(i)]] | 0xff000000u;
    }
    return out;
}

} // namespace capture
