/*
 * Removes or splits the strokes that an eraser stroke touches, testing each stroke against every
 * eraser point with a rule chosen by the stroke's kind. The new list keeps the original order and
 * replaces the caller's list only at the end.
 */
#include "support/ReferenceEraser.h"

#include "overlay/Eraser.h"

#include <cmath>

namespace ReferenceEraser {

namespace {

bool touchesShape(const QRectF &rect, const std::vector<QPointF> &eraser, double w) {
    for (const QPointF &p : eraser) {
        // The rectangle grown by w; its left and top edges belong to it, its right and bottom do not.
        if (p.x() >= rect.x() - w && p.x() < rect.x() + rect.width() + w && p.y() >= rect.y() - w &&
            p.y() < rect.y() + rect.height() + w)
            return true;
    }
    return false;
}

bool touchesText(const QPointF &anchor, const std::vector<QPointF> &eraser, double w) {
    for (const QPointF &p : eraser) {
        // With w = 4, a point 23 from the anchor erases the text, and one 24 away does not.
        if (std::hypot(p.x() - anchor.x(), p.y() - anchor.y()) < w + 20)
            return true;
    }
    return false;
}

bool touchesSegment(const QPointF &a, const QPointF &b, const std::vector<QPointF> &eraser, double w) {
    for (const QPointF &p : eraser) {
        // Segments use half the width: with w = 10, a point 4.9 from the segment cuts it, and one
        // 5 away does not.
        if (Eraser::distanceFromPointToSegment(p, a, b) < w / 2)
            return true;
    }
    return false;
}

} // namespace

void processEraser(const DrawingStroke &eraserStroke, StrokeList &strokes) {
    const std::vector<QPointF> eraser = eraserStroke.cgPoints();
    const double w = eraserStroke.lineWidth;
    StrokeList result;
    for (const StrokePtr &stroke : strokes) {
        if (stroke->tool == DrawingTool::eraser) {
            result.push_back(stroke);
        } else if (stroke->isShape && stroke->shapeRect) {
            if (!touchesShape(stroke->shapeRect->cgRect(), eraser, w))
                result.push_back(stroke);
        } else if (stroke->textContent && !stroke->points.empty()) {
            if (!touchesText(stroke->points.front().cgPoint(), eraser, w))
                result.push_back(stroke);
        } else {
            // Split at every touched segment; keep the runs of two points or more.
            const std::vector<QPointF> points = stroke->cgPoints();
            std::vector<std::vector<CodablePoint>> runs(1);
            bool cut = false;
            for (std::size_t j = 0; j < points.size(); ++j) {
                runs.back().push_back(stroke->points[j]);
                // A touched segment from j to j+1 ends the current run after point j; five points
                // with only segment 1–2 touched give runs {p0, p1} and {p2, p3, p4}.
                if (j + 1 < points.size() && touchesSegment(points[j], points[j + 1], eraser, w)) {
                    cut = true;
                    runs.emplace_back();
                }
            }
            // An untouched stroke keeps its own shared object instead of a copy.
            if (!cut) {
                result.push_back(stroke);
                continue;
            }
            for (auto &run : runs) {
                // A lone point left between two touched segments, or after a touched last segment,
                // is dropped.
                if (run.size() < 2)
                    continue;
                // Each piece copies every field of the stroke, then replaces only its points.
                auto piece = std::make_shared<DrawingStroke>(*stroke);
                piece->points = std::move(run);
                result.push_back(std::move(piece));
            }
        }
    }
    strokes = std::move(result);
}

} // namespace ReferenceEraser
