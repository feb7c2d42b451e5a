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

QColor strokeColor(const DrawingStroke &s) {
    if (s.tool == DrawingTool::eraser)
        return eraserTraceColor();
    QColor color = s.swiftUIColor().toQColor();
    if (s.tool == DrawingTool::highlighter)
        color.setAlphaF(color.alphaF() * highlighterOpacity);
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

void drawStrokeContent(QPainter &p, const DrawingStroke &s) {
    const QColor color = strokeColor(s);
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

void drawStrokes(QPainter &painter, const StrokeList &strokes, const StrokeOpacity &opacity) {
    const auto paint = [&](const DrawingStroke &s, QPainter::CompositionMode mode) {
        drawStroke(painter, s, mode, opacity ? opacity(s) : 1.0);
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
                double opacity, const QRectF &clip) {
    QRectF area = paintedBounds(stroke);
    if (clip.isValid())
        area &= clip;
    if (area.isEmpty() || opacity <= 0)
        return;
    // The layer covers whole device pixels, so composing it back needs no resampling.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform world = painter.worldTransform();
    const QRectF mapped = world.mapRect(area);
    const QRect pixels = QRectF(mapped.topLeft() * dpr, mapped.size() * dpr).toAlignedRect();
    if (pixels.isEmpty())
        return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        lp.setTransform(world * QTransform::fromTranslate(-pixels.x() / dpr, -pixels.y() / dpr));
        lp.setCompositionMode(blendMode);
        drawStrokeContent(lp, stroke);
    }
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(pixels.x() / dpr, pixels.y() / dpr), layer);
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
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const QPointF &p0 = p[i - 1], &p1 = p[i], &p2 = p[i + 1];
        const QPointF &p3 = i + 2 < n ? p[i + 2] : p2;
        path.cubicTo(p1 + (p2 - p0) / smoothingDivisor, p2 - (p3 - p1) / smoothingDivisor, p2);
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

} // namespace StrokeRenderer
