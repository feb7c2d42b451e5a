#include "spotlight/ZoomWindow.h"

#include "model/AppSettings.h"
#include "platform/WindowChrome.h"

#include <QPainter>
#include <QPainterPath>

void CrosshairView::paint(QPainter &painter, const QSizeF &size) const {
    const QPointF c(size.width() / 2, size.height() / 2);
    const QLineF arms[] = {
        {c.x() - 20, c.y(), c.x() - 8, c.y()}, // left
        {c.x() + 8, c.y(), c.x() + 20, c.y()}, // right
        {c.x(), c.y() - 20, c.x(), c.y() - 8}, // upper
        {c.x(), c.y() + 8, c.x(), c.y() + 20}, // lower
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    // Half a pixel in, so the one-pixel lines fall on whole pixels.
    painter.translate(0.5, 0.5);
    painter.drawLines(arms, 4);
    painter.restore();
}

QRectF ZoomView::fittedRect(const QSizeF &imageSize, const QSizeF &size) {
    if (imageSize.isEmpty() || size.isEmpty())
        return {};
    const QSizeF fitted = imageSize.scaled(size, Qt::KeepAspectRatio);
    return {(size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted.width(),
            fitted.height()};
}

namespace {

// The lens's corners outside the rounding, in black, and its thin light border,
// drawn once per size: anti-aliased paths cost far more than drawing this image
// over every frame.
const QImage &lensFrame(const QSize &size, qreal dpr) {
    static QImage cached;
    if (cached.size() != size * dpr || cached.devicePixelRatio() != dpr) {
        cached = QImage(size * dpr, QImage::Format_ARGB32_Premultiplied);
        cached.setDevicePixelRatio(dpr);
        cached.fill(Qt::transparent);
        QPainter painter(&cached);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(QPointF(0, 0), QSizeF(size));
        QPainterPath corners;
        corners.setFillRule(Qt::OddEvenFill);
        corners.addRect(bounds);
        corners.addRoundedRect(bounds, kZoomCornerRadius, kZoomCornerRadius);
        painter.fillPath(corners, Qt::black);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kZoomCornerRadius, kZoomCornerRadius);
    }
    return cached;
}

} // namespace

void ZoomView::paint(QPainter &painter, const QSizeF &size) const {
    const QRectF bounds(QPointF(0, 0), size);
    painter.save();
    painter.fillRect(bounds, Qt::black);
    if (image && !image->isNull()) {
        // No smoothing: each captured pixel stays a sharp block.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(fittedRect(QSizeF(image->size()), size), *image);
    } else {
        QFont font = painter.font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.5f));
        painter.drawText(bounds, Qt::AlignCenter, QObject::tr("Waiting for screen capture..."));
    }
    if (showCrosshair)
        CrosshairView{}.paint(painter, size);
    // Black over the corners clips the content to the rounded square, as the window behind is black.
    const QSize pixels = size.toSize();
    if (!pixels.isEmpty())
        painter.drawImage(QPointF(0, 0), lensFrame(pixels, painter.device() ? painter.device()->devicePixelRatio() : 1.0));
    painter.restore();
}

ZoomWindow::ZoomWindow(const QRectF &frame, AppSettings &settings) : m_settings(settings) {
    setWindowTitle(QStringLiteral("Quorrivel Lens"));
    WindowChrome::makeFloatingPanel(this, {.clear = false});
    WindowChrome::setFrame(this, frame);
    m_view = ZoomView{std::nullopt, m_settings.showZoomCrosshair.get()};
}

void ZoomWindow::updateImage(const QImage &image) {
    const bool showCrosshair = m_settings.showZoomCrosshair.get();
    // A still pointer over a still screen gives the same picture 60 times a
    // second: the lens then keeps its pixels and paints nothing.
    if (m_view.image && m_view.showCrosshair == showCrosshair && *m_view.image == image)
        return;
    m_view = ZoomView{image, showCrosshair};
    update();
}

void ZoomWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    m_view.paint(painter, QSizeF(size()));
}
