/*
 * Symbols are drawn from SVG files in the resources, rasterised at the device's pixel size,
 * tinted, and kept in QPixmapCache under their name, pixel size and tint. Both paint and icon go
 * through pixmap, which renders only names that has accepts.
 */
#include "platform/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>

namespace Symbols {

namespace {

QString resourcePath(const QString &name) {
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

} // namespace

// A name with a slash would reach resources outside the symbol folder ("../QuorrivelIcon").
bool has(const QString &name) {
    return !name.contains(u'/') && QFile::exists(resourcePath(name));
}

// Renders black-on-clear, then colours every painted pixel with the tint.
QPixmap pixmap(const QString &name, const QSizeF &size, const QColor &tint, qreal devicePixelRatio) {
    if (!has(name) || size.isEmpty())
        return {};
    // The size rounds up to whole device pixels: 16.5 logical pixels at ratio 1.5 give 24.75, so
    // 25.
    const QSize pixels(int(std::ceil(size.width() * devicePixelRatio)),
                       int(std::ceil(size.height() * devicePixelRatio)));
    // Buttons repaint their symbol on every hover and press: parse and rasterise once per look.
    const QString key = QStringLiteral("symbol:%1:%2x%3:%4")
                            .arg(name)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(tint.rgba(), 8, 16, QLatin1Char('0'));
    // The key holds pixels rather than the ratio, so two ratios that give the same pixel size
    // share one entry. The ratio is set on each returned copy instead.
    QPixmap result;
    if (!QPixmapCache::find(key, &result)) {
        QSvgRenderer renderer(resourcePath(name));
        if (!renderer.isValid())
            return {};
        QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            QSizeF box = renderer.defaultSize();
            // The aspect ratio is kept: a 24×12 default size fitted into 32×32 becomes 32×16,
            // centred at origin (0, 8).
            box.scale(layer.size(), Qt::KeepAspectRatio);
            const QPointF origin((layer.width() - box.width()) / 2, (layer.height() - box.height()) / 2);
            renderer.render(&p, QRectF(origin, box));
            // Under SourceIn the fill keeps only the coverage already painted, multiplied by the
            // tint's own alpha.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(layer.rect(), tint);
        }
        result = QPixmap::fromImage(std::move(layer));
        QPixmapCache::insert(key, result);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

void paint(QPainter &painter, const QString &name, const QRectF &target, const QColor &tint) {
    // When the painter has no device, a ratio of 1 is used.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap symbol = pixmap(name, target.size(), tint, dpr);
    if (!symbol.isNull())
        painter.drawPixmap(target.topLeft(), symbol);
}

QIcon icon(const QString &name, const QColor &tint) {
    QIcon result;
    // Each size renders at ratio 1; an unknown name adds null pixmaps.
    for (int side : {16, 22, 32, 48})
        result.addPixmap(pixmap(name, QSizeF(side, side), tint));
    return result;
}

} // namespace Symbols
