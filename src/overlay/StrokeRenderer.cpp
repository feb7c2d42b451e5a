#include "overlay/StrokeRenderer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace StrokeRenderer {

namespace {

// Layers of up to this many bytes share one buffer that is kept between
// strokes: a fresh large image costs a page fault for every 4 KB it touches.
constexpr std::size_t maxSharedLayerBytes = std::size_t(16) << 20;

// A layer image of `size`. Its pixels may live in the shared buffer, so it
// must be gone before the next layer is made.
QImage layerImage(const QSize &size) {
    static thread_local std::vector<quint32> shared;
    const std::size_t pixels = std::size_t(size.width()) * std::size_t(size.height());
    if (pixels * 4 > maxSharedLayerBytes)
        return QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (shared.size() < pixels)
        shared.resize(pixels);
    return QImage(reinterpret_cast<uchar *>(shared.data()), size.width(), size.height(), size.width() * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

// Room for round caps and joins, plus a pixel of antialiasing on each side.
double strokeMargin(double lineWidth) {
    return std::max(lineWidth, 0.0) / 2 + 2;
}

QPen strokePen(const QColor &color, double lineWidth) {
    return QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

bool drawsAsShape(const DrawingStroke &s) {
    return s.isShape && s.shapeType && s.shapeRect;
}
bool drawsAsText(const DrawingStroke &s) {
    return !drawsAsShape(s) && s.textContent && s.fontSize && !s.points.empty();
}

// The colour a stroke shows in, at the opacity it is mixed at over other strokes.
QColor mixedColor(const DrawingStroke &s) {
    if (s.tool == DrawingTool::eraser)
        return eraserTraceColor();
    QColor color = s.swiftUIColor().toQColor();
    if (s.tool == DrawingTool::highlighter)
        color.setAlphaF(color.alphaF() * highlighterOpacity);
    return color;
}

QColor strokeColor(const DrawingStroke &s, AlphaCarries alpha) {
    QColor color = mixedColor(s);
    if (alpha == AlphaCarries::coverage)
        color.setAlpha(255);
    return color;
}

// Qt drops segments of zero length from paths; stroked with round caps they
// still show as a dot, so a path that collapsed to one point is drawn as one.
void strokeOutline(QPainter &p, const QPainterPath &path, const QColor &color, double lineWidth) {
    if (path.elementCount() == 1) {
        p.setPen(strokePen(color, lineWidth));
        p.drawPoint(path.elementAt(0));
        return;
    }
    p.strokePath(path, strokePen(color, lineWidth));
}

void drawShape(QPainter &p, ShapeType type, const QRectF &rect, const QColor &color, double lineWidth,
               std::optional<QPointF> startPoint, std::optional<QPointF> endPoint) {
    strokeOutline(p, shapePath(type, rect, startPoint, endPoint), color, lineWidth);
}

void drawText(QPainter &p, const QString &text, const QPointF &at, const QColor &color, double fontSize) {
    const QFont font = textFont(fontSize);
    p.setFont(font);
    p.setPen(color);
    // Anchored at the top-left corner of the line.
    p.drawText(QPointF(at.x(), at.y() + QFontMetricsF(font).ascent()), text);
}

void drawPath(QPainter &p, const std::vector<QPointF> &points, const QColor &color, double lineWidth) {
    if (points.size() < 2)
        return;
    strokeOutline(p, smoothedPath(points), color, lineWidth);
}

void drawStrokeContent(QPainter &p, const DrawingStroke &s, AlphaCarries alpha) {
    const QColor color = strokeColor(s, alpha);
    if (drawsAsShape(s))
        drawShape(p, *s.shapeType, s.shapeRect->cgRect(), color, s.lineWidth, s.cgShapeStartPoint(),
                  s.cgShapeEndPoint());
    else if (drawsAsText(s))
        drawText(p, *s.textContent, s.points.front().cgPoint(), color, *s.fontSize);
    else
        drawPath(p, s.cgPoints(), color, s.lineWidth);
}

QRectF grown(const QRectF &r, double by) {
    return r.adjusted(-by, -by, by, by);
}

// Bounds of the path's points from element `first` on.
QRectF elementBounds(const QPainterPath &path, int first) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = std::max(first, 0); i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        x0 = std::min(x0, e.x);
        y0 = std::min(y0, e.y);
        x1 = std::max(x1, e.x);
        y1 = std::max(y1, e.y);
    }
    return x0 <= x1 ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF();
}

// The element that starts the segment holding element `k`.
int segmentStart(const QPainterPath &path, int k) {
    while (k > 0 && k < path.elementCount() && path.elementAt(k).type == QPainterPath::CurveToDataElement)
        --k;
    return k;
}

// Curve i (1 <= i <= n - 2) of the smoothed path through n points: from p[0]
// (first curve) or p[i] to p[i + 1]. The full path and the partial paths are
// built from these same numbers, so they rasterise alike.
struct Curve {
    QPointF start, c1, c2, end;
    QRectF controlRect() const {
        const double x0 = std::min({start.x(), c1.x(), c2.x(), end.x()});
        const double x1 = std::max({start.x(), c1.x(), c2.x(), end.x()});
        const double y0 = std::min({start.y(), c1.y(), c2.y(), end.y()});
        const double y1 = std::max({start.y(), c1.y(), c2.y(), end.y()});
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }
};

template <typename PointAt> Curve smoothedCurve(const PointAt &at, std::size_t n, std::size_t i) {
    const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1);
    const QPointF p3 = i + 2 < n ? at(i + 2) : p2;
    return {i == 1 ? p0 : p1, p1 + (p2 - p0) / smoothingDivisor, p2 - (p3 - p1) / smoothingDivisor, p2};
}

QPointF codablePointAt(const std::vector<CodablePoint> &points, std::size_t i) {
    return points[i].cgPoint();
}

// Whether `r` grown by `margin` on every side overlaps `clip` (degenerate rectangles included).
bool reaches(const QRectF &r, double margin, const QRectF &clip) {
    return r.left() - margin < clip.right() && r.right() + margin > clip.left() &&
           r.top() - margin < clip.bottom() && r.bottom() + margin > clip.top();
}

// Room around a curve beyond which its stroke leaves no trace: half the width
// for the round caps and joins, and more for antialiasing and the offset
// curves' approximation.
double curveReach(double lineWidth) {
    return std::max(lineWidth, 0.0) + 4;
}

// The curves of a freehand stroke that can paint inside `clip`, as a path of
// one subpath per run of such curves. Parts of the stroke away from `clip`
// leave no trace inside it, so stroking this path paints there exactly what
// stroking the whole path paints. `bounds` receives the curves' control bounds.
QPainterPath smoothedPathNear(const std::vector<CodablePoint> &points, double lineWidth, const QRectF &clip,
                              QRectF &bounds) {
    QPainterPath path;
    const std::size_t n = points.size();
    const auto at = [&points](std::size_t i) { return codablePointAt(points, i); };
    const double reach = curveReach(lineWidth);
    bool inRun = false;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Curve c = smoothedCurve(at, n, i);
        const QRectF r = c.controlRect();
        if (!reaches(r, reach, clip)) {
            inRun = false;
            continue;
        }
        if (!inRun)
            path.moveTo(c.start);
        path.cubicTo(c.c1, c.c2, c.end);
        inRun = true;
        x0 = std::min(x0, r.left());
        y0 = std::min(y0, r.top());
        x1 = std::max(x1, r.right());
        y1 = std::max(y1, r.bottom());
    }
    bounds = x0 <= x1 ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF();
    return path;
}

bool sameElement(const QPainterPath::Element &a, const QPainterPath::Element &b) {
    return a.type == b.type && a.x == b.x && a.y == b.y;
}

} // namespace

QColor eraserTraceColor() {
    return QColor::fromRgbF(1, 1, 1, 0.5);
}

QPainter::CompositionMode blendModeFor(const DrawingStroke &stroke) {
    return stroke.tool == DrawingTool::highlighter ? QPainter::CompositionMode_Plus
                                                   : QPainter::CompositionMode_SourceOver;
}

void drawStrokes(QPainter &painter, const StrokeList &strokes, const StrokeOpacity &opacity, const QRectF &clip,
                 AlphaCarries alpha) {
    const auto paint = [&](const DrawingStroke &s, QPainter::CompositionMode mode) {
        drawStroke(painter, s, mode, opacity ? opacity(s) : 1.0, clip, alpha);
    };
    for (const StrokePtr &s : strokes) {
        if (s->tool != DrawingTool::highlighter)
            paint(*s, QPainter::CompositionMode_SourceOver);
    }
    for (const StrokePtr &s : strokes) {
        if (s->tool == DrawingTool::highlighter)
            paint(*s, QPainter::CompositionMode_Plus);
    }
}

void drawStroke(QPainter &painter, const DrawingStroke &stroke, QPainter::CompositionMode blendMode,
                double opacity, const QRectF &clip, AlphaCarries alpha) {
    if (opacity <= 0)
        return;
    // Clipped, a freehand stroke strokes only the curves that reach the clip,
    // so the cost follows the clip rather than the stroke's length.
    std::optional<QPainterPath> partial;
    QRectF area;
    // Qt draws pens of a pixel or less with a stroker whose pixels depend on the
    // device's bounds and on the segments before: those strokes are painted whole
    // into a layer of the whole stroke, of which only the clipped part is shown.
    const bool thin = stroke.lineWidth <= 1;
    if (clip.isValid() && !thin && !drawsAsShape(stroke) && !drawsAsText(stroke) && stroke.points.size() >= 3) {
        QRectF curves;
        QPainterPath near = smoothedPathNear(stroke.points, stroke.lineWidth, clip, curves);
        if (near.elementCount() == 0)
            return;
        // A run that collapsed to a point would paint a dot; the whole path decides then.
        if (near.elementCount() > 1) {
            partial = std::move(near);
            area = grown(curves, strokeMargin(stroke.lineWidth)) & clip;
        } else {
            area = paintedBounds(stroke) & clip;
        }
    } else {
        area = paintedBounds(stroke);
        if (clip.isValid() && !thin)
            area &= clip;
    }
    if (area.isEmpty() || (clip.isValid() && !area.intersects(clip)))
        return;
    // The layer covers whole device pixels, so composing it back needs no resampling.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform world = painter.worldTransform();
    const QRectF mapped = world.mapRect(area);
    const QRect pixels = QRectF(mapped.topLeft() * dpr, mapped.size() * dpr).toAlignedRect();
    if (pixels.isEmpty())
        return;
    QImage layer = layerImage(pixels.size());
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        lp.setTransform(world * QTransform::fromTranslate(-pixels.x() / dpr, -pixels.y() / dpr));
        lp.setCompositionMode(blendMode);
        if (partial)
            strokeOutline(lp, *partial, strokeColor(stroke, alpha), stroke.lineWidth);
        else
            drawStrokeContent(lp, stroke, alpha);
    }
    painter.save();
    painter.resetTransform();
    QRect shown = pixels;
    if (thin && clip.isValid()) {
        const QRectF mappedClip = world.mapRect(clip);
        shown = QRectF(mappedClip.topLeft() * dpr, mappedClip.size() * dpr).toAlignedRect() & pixels;
    }
    const auto compose = [&](QPainter::CompositionMode mode, double layerOpacity) {
        painter.setCompositionMode(mode);
        painter.setOpacity(layerOpacity);
        painter.drawImage(QPointF(shown.x() / dpr, shown.y() / dpr), layer, shown.translated(-pixels.topLeft()));
    };
    const double faded = painter.opacity() * opacity;
    const double mixed = mixedColor(stroke).alphaF();
    if (alpha == AlphaCarries::coverage && mixed < 1) {
        // Over other strokes the stroke mixes in at its colour's opacity; where
        // they leave room, it fills in behind at full opacity.
        compose(QPainter::CompositionMode_SourceOver, faded * mixed);
        compose(QPainter::CompositionMode_DestinationOver, faded);
    } else {
        compose(QPainter::CompositionMode_SourceOver, faded);
    }
    painter.restore();
}

QPainterPath shapePath(ShapeType type, const QRectF &rect, std::optional<QPointF> startPoint,
                       std::optional<QPointF> endPoint) {
    QPainterPath path;
    switch (type) {
    case ShapeType::rectangle:
        path.addRect(rect);
        break;
    case ShapeType::circle:
        path.addEllipse(rect);
        break;
    case ShapeType::line:
        path.moveTo(startPoint.value_or(rect.topLeft()));
        path.lineTo(endPoint.value_or(rect.bottomRight()));
        break;
    case ShapeType::arrow: {
        const QPointF start = startPoint.value_or(QPointF(rect.left(), rect.center().y()));
        const QPointF end = endPoint.value_or(QPointF(rect.right(), rect.center().y()));
        path.moveTo(start);
        path.lineTo(end);
        const double angle = std::atan2(end.y() - start.y(), end.x() - start.x());
        for (const double side : {-std::numbers::pi / 6, std::numbers::pi / 6}) {
            path.moveTo(end);
            path.lineTo(end.x() - arrowHeadLength * std::cos(angle + side),
                        end.y() - arrowHeadLength * std::sin(angle + side));
        }
        break;
    }
    }
    return path;
}

QPainterPath smoothedPath(const std::vector<QPointF> &p) {
    QPainterPath path;
    const std::size_t n = p.size();
    if (n < 2)
        return path;
    path.moveTo(p[0]);
    if (n == 2) {
        path.lineTo(p[1]);
        return path;
    }
    // The first curve runs from p[0] to p[2]: p[1] only bends it.
    const auto at = [&p](std::size_t i) { return p[i]; };
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Curve c = smoothedCurve(at, n, i);
        path.cubicTo(c.c1, c.c2, c.end);
    }
    return path;
}

QPainterPath outlinePath(const DrawingStroke &stroke) {
    if (drawsAsShape(stroke))
        return shapePath(*stroke.shapeType, stroke.shapeRect->cgRect(), stroke.cgShapeStartPoint(),
                         stroke.cgShapeEndPoint());
    if (drawsAsText(stroke))
        return {};
    return smoothedPath(stroke.cgPoints());
}

QFont textFont(double fontSize) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    return font;
}

QRectF paintedBounds(const DrawingStroke &stroke) {
    if (drawsAsText(stroke)) {
        const QFont font = textFont(*stroke.fontSize);
        const QFontMetricsF metrics(font);
        const QPointF at = stroke.points.front().cgPoint();
        const QRectF line(at, QSizeF(metrics.horizontalAdvance(*stroke.textContent), metrics.height()));
        const QRectF ink =
            metrics.boundingRect(*stroke.textContent).translated(at.x(), at.y() + metrics.ascent());
        return grown(line | ink, 2 + metrics.height() / 4);
    }
    const QPainterPath path = outlinePath(stroke);
    if (path.elementCount() == 0)
        return {};
    return grown(path.controlPointRect(), strokeMargin(stroke.lineWidth));
}

QRegion paintedRegion(const DrawingStroke &stroke) {
    const std::size_t n = stroke.points.size();
    if (drawsAsShape(stroke) || drawsAsText(stroke) || n < 3)
        return paintedBounds(stroke).toAlignedRect();
    // At most this many rectangles: each costs a request to the X server when flushed.
    constexpr std::size_t maxPieces = 10;
    const std::size_t curves = n - 2;
    const std::size_t perPiece = std::max<std::size_t>(4, (curves + maxPieces - 1) / maxPieces);
    const double margin = strokeMargin(stroke.lineWidth);
    const auto at = [&stroke](std::size_t i) { return codablePointAt(stroke.points, i); };
    QRegion region;
    // Spanned by hand: QRectF's union drops rectangles of no size.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const QRectF r = smoothedCurve(at, n, i).controlRect();
        x0 = std::min(x0, r.left());
        y0 = std::min(y0, r.top());
        x1 = std::max(x1, r.right());
        y1 = std::max(y1, r.bottom());
        if (i % perPiece == 0 || i + 2 == n) {
            region += grown(QRectF(QPointF(x0, y0), QPointF(x1, y1)), margin).toAlignedRect();
            x0 = y0 = INFINITY;
            x1 = y1 = -INFINITY;
        }
    }
    return region;
}

QRectF changedBounds(const std::optional<DrawingStroke> &before, const std::optional<DrawingStroke> &after) {
    if (!before && !after)
        return {};
    if (!before || !after)
        return paintedBounds(before ? *before : *after);
    const bool sameLook = before->tool == after->tool && before->lineWidth == after->lineWidth &&
                          before->color.color() == after->color.color() && !drawsAsText(*before) &&
                          !drawsAsText(*after) && drawsAsShape(*before) == drawsAsShape(*after);
    if (!sameLook)
        return paintedBounds(*before) | paintedBounds(*after);
    const QPainterPath a = outlinePath(*before), b = outlinePath(*after);
    // The first element that differs; a curve is redrawn from its start point.
    int k = 0;
    const int common = std::min(a.elementCount(), b.elementCount());
    while (k < common && sameElement(a.elementAt(k), b.elementAt(k)))
        ++k;
    if (k == a.elementCount() && k == b.elementCount())
        return {};
    k = std::min(segmentStart(a, k), segmentStart(b, k));
    const QRectF changed = elementBounds(a, k - 1) | elementBounds(b, k - 1);
    return grown(changed, strokeMargin(after->lineWidth));
}

QRectF appendedPointsBounds(const DrawingStroke &after, std::size_t count) {
    const std::size_t n = after.points.size();
    if (drawsAsShape(after) || drawsAsText(after))
        return paintedBounds(after);
    const double margin = strokeMargin(after.lineWidth);
    const auto at = [&after](std::size_t i) { return codablePointAt(after.points, i); };
    const std::size_t m = n - std::min(count, n); // points before
    if (m < 3) {
        // Tiny before: the whole stroke before and after, every point included.
        QRectF r = paintedBounds(after);
        for (std::size_t i = 0; i < n; ++i)
            r |= grown(QRectF(at(i), QSizeF(0, 0)), margin);
        return r;
    }
    // The curve that ended at the former last point bends anew, and a curve is
    // added for each new point. Spanned by hand: QRectF's union drops
    // rectangles of no size, as a curve of a resting pointer is.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    const auto span = [&](const Curve &c) {
        const QRectF r = c.controlRect();
        x0 = std::min(x0, r.left());
        y0 = std::min(y0, r.top());
        x1 = std::max(x1, r.right());
        y1 = std::max(y1, r.bottom());
    };
    span(smoothedCurve(at, m, m - 2));
    for (std::size_t i = m - 2; i + 1 < n; ++i)
        span(smoothedCurve(at, n, i));
    return grown(QRectF(QPointF(x0, y0), QPointF(x1, y1)), margin);
}

} // namespace StrokeRenderer
