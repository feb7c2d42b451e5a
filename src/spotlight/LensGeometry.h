#pragma once

#include <QPointF>
#include <QRectF>
#include <optional>

// Placement arithmetic of the spotlight and the lens, in global coordinates
// (points, origin bottom-left of the primary screen, y upwards).
namespace LensGeometry {

// Origin of the lens window of side `side` for the cursor at `cursor`: `offsetX`
// right of it and `offsetY` below it, then pulled inside `visibleFrame` (far
// edge first, so the near edge wins when the frame is smaller than the lens).
QPointF lensOrigin(const QPointF &cursor, double side, double offsetX, double offsetY,
                   const std::optional<QRectF> &visibleFrame);

// A global point in the coordinates of a view filling `frame` (origin top-left, y down).
QPointF viewPoint(const QPointF &global, const QRectF &frame);

} // namespace LensGeometry

// Maps a screen point to the pixel position in a captured frame of that screen
// (origin at the frame's bottom-left pixel corner, y upwards). No clamping, no rounding.
namespace ZoomCaptureCoordinates {

QPointF imagePoint(const QPointF &point, const QRectF &screenFrame, double scale);

} // namespace ZoomCaptureCoordinates
