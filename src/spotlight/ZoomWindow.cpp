#include "spotlight/ZoomWindow.h"

#include "model/AppSettings.h"
#include "platform/WindowChrome.h"

#include <QPainter>
#include <QPainterPath>

void CrosshairView::paint(QPainter &painter, const QSizeF &size) const {
    const QPointF c(size.width() / 2, size.height() / 2);
    QPainterPath path;
    path.moveTo(c.x() - 20, c.y());
    path.lineTo(c.x() - 8, c.y());
    path.moveTo(c.x() + 8, c.y());
    path.lineTo(c.x() + 20, c.y());
    path.moveTo(c.x(), c.y() - 20);
    path.lineTo(c.x(), c.y() - 8);
    path.moveTo(c.x(), c.y() + 8);
    path.lineTo(c.x(), c.y() + 20);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    // Half a pixel in, so the one-pixel lines fall on whole pixels.
    painter.translate(0.5, 0.5);
    painter.drawPath(path);
    painter.restore();
}

QRectF ZoomView::fittedRect(const QSizeF &imageSize, const QSizeF &size) {
    if (imageSize.isEmpty() || size.isEmpty())
        return {};
    const QSizeF fitted = imageSize.scaled(size, Qt::KeepAspectRatio);
    return {(size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted.width(),
            fitted.height()};
}

void ZoomView::paint(QPainter &painter, const QSizeF &size) const {
    const QRectF bounds(QPointF(0, 0), size);
    painter.save();
    painter.fillRect(bounds, Qt::black);
    QPainterPath clip;
    clip.addRoundedRect(bounds, kZoomCornerRadius, kZoomCornerRadius);
    painter.setClipPath(clip);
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
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kZoomCornerRadius, kZoomCornerRadius);
    painter.restore();
}

ZoomWindow::ZoomWindow(const QRectF &frame, AppSettings &settings) : m_settings(settings) {
    WindowChrome::makeFloatingPanel(this, {.clear = false});
    WindowChrome::setFrame(this, frame);
    m_view = ZoomView{std::nullopt, m_settings.showZoomCrosshair.get()};
}

void ZoomWindow::updateImage(const QImage &image) {
    m_view = ZoomView{image, m_settings.showZoomCrosshair.get()};
    update();
}

void ZoomWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    m_view.paint(painter, QSizeF(size()));
}
