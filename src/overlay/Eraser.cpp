#include "overlay/Eraser.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace Eraser {

namespace {

// Text within this distance of the eraser's reach goes.
constexpr double textReachExtra = 20;
// Keeps the bounds test on the safe side of rounding in the distance formulas.
constexpr double boundsSlack = 1e-6;

struct Bounds {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;

    void add(const QPointF &p) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    bool isEmpty() const { return !(minX <= maxX && minY <= maxY); }
    // Whether any point of `other` could lie closer than `reach` (per axis) to these bounds.
    bool within(const Bounds &other, double reach) const {
        reach += boundsSlack;
        return !isEmpty() && !other.isEmpty() && other.minX - maxX < reach && minX - other.maxX < reach &&
               other.minY - maxY < reach && minY - other.maxY < reach;
    }
};

template <typename Points> Bounds boundsOf(const Points &points) {
    Bounds b;
    for (const auto &p : points)
        b.add(QPointF(p.x, p.y));
    return b;
}

bool insideGrownRect(const QPointF &p, const QRectF &rect, double w) {
    const QRectF grown(rect.x() - w, rect.y() - w, rect.width() + 2 * w, rect.height() + 2 * w);
    // Left and top edges count as inside, right and bottom do not.
    return p.x() >= grown.left() && p.x() < grown.left() + grown.width() && p.y() >= grown.top() &&
           p.y() < grown.top() + grown.height();
}

enum class Verdict { keep, remove, replace };

struct Outcome {
    Verdict verdict = Verdict::keep;
    StrokePtr replacement;
};

// One stroke against the eraser. With `eraserBounds`, strokes far from the
// eraser are settled without looking at single points.
Outcome erase(const DrawingStroke &stroke, const std::vector<QPointF> &eraser, double w,
              const Bounds *eraserBounds) {
    if (stroke.isShape && stroke.shapeRect) {
        const QRectF rect = stroke.shapeRect->cgRect();
        if (eraserBounds) {
            Bounds shape;
            shape.add(rect.topLeft());
            shape.add(rect.bottomRight());
            if (!shape.within(*eraserBounds, w))
                return {};
        }
        const bool hit = std::any_of(eraser.begin(), eraser.end(),
                                     [&](const QPointF &p) { return insideGrownRect(p, rect, w); });
        return {hit ? Verdict::remove : Verdict::keep, nullptr};
    }
    if (stroke.textContent && !stroke.points.empty()) {
        const QPointF anchor = stroke.points.front().cgPoint();
        const double reach = w + textReachExtra;
        if (eraserBounds) {
            Bounds text;
            text.add(anchor);
            if (!text.within(*eraserBounds, reach))
                return {};
        }
        const bool hit = std::any_of(eraser.begin(), eraser.end(), [&](const QPointF &p) {
            return std::hypot(p.x() - anchor.x(), p.y() - anchor.y()) < reach;
        });
        return {hit ? Verdict::remove : Verdict::keep, nullptr};
    }
    // Only eraser points near the stroke can hit one of its segments.
    std::vector<QPointF> nearby;
    if (eraserBounds) {
        const Bounds strokeBounds = boundsOf(stroke.points);
        if (!strokeBounds.within(*eraserBounds, w / 2))
            return {};
        for (const QPointF &p : eraser) {
            Bounds point;
            point.add(p);
            if (point.within(strokeBounds, w / 2))
                nearby.push_back(p);
        }
    }
    const std::vector<QPointF> &candidates = eraserBounds ? nearby : eraser;
    // A point goes when the segment that starts at it is hit; the last point
    // always stays, and segments formed by the cut are not tested again.
    const std::vector<QPointF> points = stroke.cgPoints();
    std::vector<CodablePoint> kept;
    kept.reserve(points.size());
    bool changed = false;
    for (std::size_t j = 0; j < points.size(); ++j) {
        const bool hit =
            j + 1 < points.size() && std::any_of(candidates.begin(), candidates.end(), [&](const QPointF &p) {
                return distanceFromPointToSegment(p, points[j], points[j + 1]) < w / 2;
            });
        if (hit)
            changed = true;
        else
            kept.push_back(stroke.points[j]);
    }
    if (!changed)
        return {};
    if (kept.size() < 2)
        return {Verdict::remove, nullptr};
    auto replacement = std::make_shared<DrawingStroke>(stroke);
    replacement->points = std::move(kept);
    return {Verdict::replace, std::move(replacement)};
}

void run(const DrawingStroke &eraserStroke, StrokeList &strokes, bool skipByBounds) {
    const std::vector<QPointF> eraser = eraserStroke.cgPoints();
    const double w = eraserStroke.lineWidth;
    const Bounds eraserBounds = boundsOf(eraserStroke.points);
    QSet<QUuid> removals;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const DrawingStroke &stroke = *strokes[i];
        if (stroke.tool == DrawingTool::eraser)
            continue;
        Outcome outcome = erase(stroke, eraser, w, skipByBounds ? &eraserBounds : nullptr);
        if (outcome.verdict == Verdict::remove)
            removals.insert(stroke.id);
        else if (outcome.verdict == Verdict::replace)
            strokes.replace(i, std::move(outcome.replacement));
    }
    // Every stroke with a removed id goes, replaced ones included.
    if (!removals.isEmpty())
        strokes.removeIf([&](const StrokePtr &s) { return removals.contains(s->id); });
}

} // namespace

double distanceFromPointToSegment(const QPointF &p, const QPointF &a, const QPointF &b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    if (dx == 0 && dy == 0)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    double t = ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

void processEraser(const DrawingStroke &eraserStroke, StrokeList &strokes) {
    run(eraserStroke, strokes, true);
}

void processEraserAllPairs(const DrawingStroke &eraserStroke, StrokeList &strokes) {
    run(eraserStroke, strokes, false);
}

} // namespace Eraser
