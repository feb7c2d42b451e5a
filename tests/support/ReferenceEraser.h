#pragma once

#include "overlay/StrokeList.h"

// The erasing rule in its plainest form: every stroke against every eraser
// point, no shortcuts. Tests compare the product's eraser with it, and the
// benchmarks measure what the shortcuts save.
namespace ReferenceEraser {

void processEraser(const DrawingStroke &eraserStroke, StrokeList &strokes);

} // namespace ReferenceEraser
