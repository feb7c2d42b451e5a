#include "overlay/Eraser.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// What becomes of one stroke: nothing (it stays as it is), or the strokes that
// take its place, none when it is erased whole.
using Outcome = std::optional<std::vector<StrokePtr>>;

Outcome eraseShape(const DrawingStroke &stroke, const std::vector<QPointF> &eraser, double w,
                   const Bounds &eraserBounds) {
    const QRectF rect = stroke.shapeRect->cgRect();
    Bounds shape;
    shape.add(rect.topLeft());
    shape.add(rect.bottomRight());
    if (!shape.within(eraserBounds, w))
        return std::nullopt;
    const bool hit =
        std::any_of(eraser.begin(), eraser.end(), [&](const QPointF &p) { return insideGrownRect(p, rect, w); });
    return hit ? Outcome(std::in_place) : std::nullopt;
}

Outcome eraseText(const DrawingStroke &stroke, const std::vector<QPointF> &eraser, double w,
                  const Bounds &eraserBounds) {
    const QPointF anchor = stroke.points.front().cgPoint();
    const double reach = w + textReachExtra;
    Bounds text;
    text.add(anchor);
    if (!text.within(eraserBounds, reach))
        return std::nullopt;
    const bool hit = std::any_of(eraser.begin(), eraser.end(), [&](const QPointF &p) {
        return std::hypot(p.x() - anchor.x(), p.y() - anchor.y()) < reach;
    });
    return hit ? Outcome(std::in_place) : std::nullopt;
}

Outcome eraseFreehand(const DrawingStroke &stroke, const std::vector<QPointF> &eraser, double w,
                      const Bounds &eraserBounds) {
    const Bounds strokeBounds = boundsOf(stroke.points);
    if (!strokeBounds.within(eraserBounds, w / 2))
        return std::nullopt;
    // Only eraser points near the stroke can touch one of its segments.
    std::vector<QPointF> nearby;
    for (const QPointF &p : eraser) {
        Bounds point;
        point.add(p);
        if (point.within(strokeBounds, w / 2))
            nearby.push_back(p);
    }
    const std::vector<QPointF> points = stroke.cgPoints();
    std::vector<StrokePtr> pieces;
    bool cut = false;
    std::size_t runStart = 0;
    // Points runStart..last, still joined by untouched segments, make one piece.
    const auto endRun = [&](std::size_t last) {
        if (last <= runStart)
            return; // a lone point shows nothing
        auto piece = std::make_shared<DrawingStroke>(stroke);
        piece->points.assign(stroke.points.begin() + std::ptrdiff_t(runStart),
                             stroke.points.begin() + std::ptrdiff_t(last) + 1);
        pieces.push_back(std::move(piece));
    };
    for (std::size_t j = 0; j + 1 < points.size(); ++j) {
        const bool hit = std::any_of(nearby.begin(), nearby.end(), [&](const QPointF &p) {
            return distanceFromPointToSegment(p, points[j], points[j + 1]) < w / 2;
        });
        if (!hit)
            continue;
        cut = true;
        endRun(j);
        runStart = j + 1;
    }
    if (!cut)
        return std::nullopt;
    endRun(points.size() - 1);
    return pieces;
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
    const std::vector<QPointF> eraser = eraserStroke.cgPoints();
    const double w = eraserStroke.lineWidth;
    const Bounds eraserBounds = boundsOf(eraserStroke.points);

    struct Change {
        std::size_t index;
        std::vector<StrokePtr> replacements;
    };
    std::vector<Change> changes;
    bool countChanges = false; // some stroke went, or fell into several pieces
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const DrawingStroke &stroke = *strokes[i];
        if (stroke.tool == DrawingTool::eraser)
            continue;
        Outcome outcome = stroke.isShape && stroke.shapeRect ? eraseShape(stroke, eraser, w, eraserBounds)
                          : stroke.textContent && !stroke.points.empty()
                              ? eraseText(stroke, eraser, w, eraserBounds)
                              : eraseFreehand(stroke, eraser, w, eraserBounds);
        if (!outcome)
            continue;
        countChanges = countChanges || outcome->size() != 1;
        changes.push_back({i, std::move(*outcome)});
    }
    if (changes.empty())
        return;
    // Changes go by position, not by id: the pieces of an earlier cut share
    // an id, and erasing one of them must leave the others.
    if (!countChanges) {
        for (Change &c : changes)
            strokes.replace(c.index, std::move(c.replacements.front()));
        return;
    }
    StrokeList result;
    std::size_t next = 0;
    for (Change &c : changes) {
        for (; next < c.index; ++next)
            result.push_back(strokes[next]);
        for (StrokePtr &piece : c.replacements)
            result.push_back(std::move(piece));
        next = c.index + 1;
    }
    for (; next < strokes.size(); ++next)
        result.push_back(strokes[next]);
    strokes = std::move(result);
}

} // namespace Eraser
