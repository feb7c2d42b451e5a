#pragma once

#include "overlay/DrawingState.h"

#include <QPointF>

// Erasing: what an eraser stroke touches is removed (shapes, texts) or cut out
// (freehand strokes, whose remaining points stay one stroke across the gap).
// The list is edited in place; changed strokes are replaced, never mutated.
namespace Eraser {

// Distance from `point` to the closest point of the segment; a segment whose
// ends coincide counts as that point.
double distanceFromPointToSegment(const QPointF &point, const QPointF &segmentStart,
                                  const QPointF &segmentEnd);

// Skips every stroke whose bounds, grown by the eraser's reach, miss the eraser.
void processEraser(const DrawingStroke &eraserStroke, StrokeList &strokes);

// Tests every stroke against every eraser point. Same results as processEraser(),
// kept as its reference.
void processEraserAllPairs(const DrawingStroke &eraserStroke, StrokeList &strokes);

} // namespace Eraser
