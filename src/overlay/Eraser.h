#pragma once

#include "overlay/DrawingState.h"

#include <QPointF>

// Erasing: what an eraser stroke touches is removed (shapes, texts) or cut out
// (freehand strokes). A freehand stroke loses every segment the eraser touches
// and falls apart into the runs of segments left between the cuts; each run is
// a stroke of its own that keeps the original's id, tool, colour, width and
// time, so whatever removes the stroke by id removes all of it. A run of a
// single point is dropped. The list is edited in place; changed strokes are
// replaced, never mutated.
namespace Eraser {

// Distance from `point` to the closest point of the segment; a segment whose
// ends coincide counts as that point.
double distanceFromPointToSegment(const QPointF &point, const QPointF &segmentStart,
                                  const QPointF &segmentEnd);

// Strokes whose bounds, grown by the eraser's reach, miss the eraser are
// settled without looking at their points.
void processEraser(const DrawingStroke &eraserStroke, StrokeList &strokes);

} // namespace Eraser
