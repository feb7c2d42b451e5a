/*
 * Pure placement arithmetic with no state: the lens window's origin beside the cursor, a global
 * y-up point turned into a window view's y-down coordinates, and a screen point scaled into
 * captured-frame pixels.
 */
#include "spotlight/LensGeometry.h"

#include <algorithm>

namespace LensGeometry {

QPointF lensOrigin(const QPointF &cursor, double side, double offsetX, double offsetY,
                   const std::optional<QRectF> &visibleFrame) {
    double x = cursor.x() + offsetX;
    // The lens's top edge, y + side, sits offsetY below the cursor: cursor y 500, side 200 and
    // offset 10 give y 290, with the top at 490.
    double y = cursor.y() - side - offsetY;
    if (visibleFrame) {
        const QRectF &v = *visibleFrame;
        // QRectF's top() is the smaller y, which is the bottom edge in these coordinates.
        x = std::max(v.left(), std::min(x, v.right() - side));
        y = std::max(v.top(), std::min(y, v.bottom() - side));
    }
    return {x, y};
}

QPointF viewPoint(const QPointF &global, const QRectF &frame) {
    return {global.x() - frame.left(), frame.bottom() - global.y()};
}

} // namespace LensGeometry

namespace ZoomCaptureCoordinates {

QPointF imagePoint(const QPointF &point, const QRectF &screenFrame, double scale) {
    return {(point.x() - screenFrame.left()) * scale, (point.y() - screenFrame.top()) * scale};
}

} // namespace ZoomCaptureCoordinates
