#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSizeF>
#include <QString>

class QPainter;
class QRectF;

// Named interface symbols ("pencil.tip", "trash", ...): our own SVG line icons,
// compiled into the resources under :/symbols/<name>.svg and tinted on demand.
namespace Symbols {

// Whether a symbol of that name exists.
bool has(const QString &name);

// The symbol at `size` device-independent pixels in `tint`; empty for an unknown name.
QPixmap pixmap(const QString &name, const QSizeF &size, const QColor &tint, qreal devicePixelRatio = 1.0);

// An icon of the symbol in `tint`, for menus and buttons.
QIcon icon(const QString &name, const QColor &tint);

// Paints the symbol into `target`, keeping its aspect ratio.
void paint(QPainter &painter, const QString &name, const QRectF &target, const QColor &tint);

} // namespace Symbols
