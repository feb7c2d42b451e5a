/*
 * Draws the cursor halo. outlinePath builds a ring, a rounded square or a diamond centred in the
 * canvas, and paint strokes that outline twice: first faintly into an offscreen image at the
 * device's pixel ratio, which a two-pass Gaussian blur turns into a glow, then sharply on top of
 * it.
 */
#include "cursor/HaloView.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A separable Gaussian blur of a premultiplied image in place, standard
// deviation `sigma` pixels. The halo is small and drawn once per look, so
// plain loops are fast enough.
void gaussianBlur(QImage &image, double sigma) {
    // The kernel reaches three standard deviations each way; e.g. sigma 2 gives radius 6 and a
    // 13-tap kernel.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    // The weights are scaled to sum to 1, so an evenly coloured area keeps its value.
    for (double &k : kernel)
        k /= sum;

    const int w = image.width(), h = image.height();
    // Holds the four blurred channels of one row or column, sized for the longer side so both
    // passes can reuse it.
    std::vector<double> line(std::max(w, h) * 4);
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> QRgb & {
                const int x = horizontal ? i : o, y = horizontal ? o : i;
                // Each pixel of a 32-bit premultiplied image is one QRgb, so a scan line can be
                // indexed as an array of them.
                return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
            };
            for (int i = 0; i < inner; ++i) {
                double acc[4] = {0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    const int j = i + k;
                    // Near the border, taps that fall outside the image are skipped.
                    if (j < 0 || j >= inner)
                        continue;
                    const QRgb px = at(j);
                    const double weight = kernel[k + radius];
                    acc[0] += qRed(px) * weight;
                    acc[1] += qGreen(px) * weight;
                    acc[2] += qBlue(px) * weight;
                    acc[3] += qAlpha(px) * weight;
                }
                // Results go to the buffer, not the image, because later pixels in this line must
                // still read the unblurred neighbours.
                std::copy(acc, acc + 4, line.begin() + 4 * i);
            }
            for (int i = 0; i < inner; ++i) {
                const double *v = &line[4 * i];
                // All four channels get the same weights, so the premultiplied colour channels
                // stay no larger than alpha.
                at(i) = qRgba(int(std::lround(v[0])), int(std::lround(v[1])), int(std::lround(v[2])),
                              int(std::lround(v[3])));
            }
        }
    };
    // A Gaussian is separable: a horizontal pass followed by a vertical pass gives the full
    // two-dimensional blur.
    pass(true);
    pass(false);
}

QPen outlinePen(const QColor &color) {
    QPen pen(color, HaloView::kLineWidth);
    // Mitre joins keep the rhombus's corners pointed.
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

QPainterPath RhombusShape::path(const QRectF &r) const {
    const QPointF c = r.center();
    // Half the shorter side, so the diamond fits the centred square; a 34 by 34 frame puts each
    // vertex 17 from the centre.
    const double h = std::min(r.width(), r.height()) / 2;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - h);
    path.lineTo(c.x() + h, c.y());
    path.lineTo(c.x(), c.y() + h);
    path.lineTo(c.x() - h, c.y());
    path.closeSubpath();
    return path;
}

QPainterPath HaloView::outlinePath(const QSizeF &canvas) const {
    // E.g. size 40 in a 40 by 40 canvas gives side 34 and the frame (3, 3, 34, 34).
    const double side = size - kInset;
    QPainterPath path;
    if (side <= 0)
        return path;
    const QRectF frame(canvas.width() / 2 - side / 2, canvas.height() / 2 - side / 2, side, side);
    switch (shape) {
    case HaloShape::ring:
        path.addEllipse(frame);
        break;
    case HaloShape::squircle: {
        // The corner radius follows the whole view's side, not the outline's.
        const double radius = std::min(size * 0.25, side / 2);
        path.addRoundedRect(frame, radius, radius);
        break;
    }
    case HaloShape::rhombus:
        path = RhombusShape().path(frame);
        break;
    }
    return path;
}

void HaloView::paint(QPainter &painter, QSizeF canvas) const {
    const QPainterPath outline = outlinePath(canvas);
    if (outline.isEmpty())
        return;
    const QColor lineColor = color.toQColor();

    // The glow: the outline blurred, in the colour at half its opacity.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // In device pixels: a 40 by 40 canvas at ratio 2 gives an 80 by 80 image.
    QImage glow((canvas * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter glowPainter(&glow);
        glowPainter.setRenderHint(QPainter::Antialiasing);
        // Lets the outline, given in points, land on device pixels.
        glowPainter.scale(ratio, ratio);
        QColor glowColor = lineColor;
        glowColor.setAlphaF(float(glowColor.alphaF() * 0.5));
        glowPainter.strokePath(outline, outlinePen(glowColor));
    }
    // The glow's radius is read as twice the blur's standard deviation.
    gaussianBlur(glow, kGlowRadius / 2 * ratio);
    // Makes drawImage place the image at the canvas's size in points rather than at its pixel
    // size.
    glow.setDevicePixelRatio(ratio);

    // save and restore keep the caller's render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow goes down first so the sharp stroke covers it.
    painter.drawImage(QPointF(0, 0), glow);
    painter.strokePath(outline, outlinePen(lineColor));
    painter.restore();
}
