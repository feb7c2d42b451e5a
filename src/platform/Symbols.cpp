#include "platform/Symbols.h"

#include <QFile>
#include <QPainter>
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

void paint(QPainter &painter, const QString &name, const QRectF &target, const QColor &tint) {
    if (!has(name))
        return;
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid() || target.isEmpty())
        return;
    // Render black-on-clear into a layer, then colour every painted pixel with the tint.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer(QSize(int(std::ceil(target.width() * dpr)), int(std::ceil(target.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        QSizeF box = renderer.defaultSize();
        box.scale(layer.size(), Qt::KeepAspectRatio);
        const QPointF origin((layer.width() - box.width()) / 2, (layer.height() - box.height()) / 2);
        renderer.render(&p, QRectF(origin, box));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(layer.rect(), tint);
    }
    layer.setDevicePixelRatio(dpr);
    painter.drawImage(target.topLeft(), layer);
}

QPixmap pixmap(const QString &name, const QSizeF &size, const QColor &tint, qreal devicePixelRatio) {
    if (!has(name) || size.isEmpty())
        return {};
    QPixmap result(QSize(int(std::ceil(size.width() * devicePixelRatio)),
                         int(std::ceil(size.height() * devicePixelRatio))));
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(painter, name, QRectF(QPointF(0, 0), size), tint);
    return result;
}

QIcon icon(const QString &name, const QColor &tint) {
    QIcon result;
    for (int side : {16, 22, 32, 48})
        result.addPixmap(pixmap(name, QSizeF(side, side), tint));
    return result;
}

} // namespace Symbols
