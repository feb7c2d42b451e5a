#pragma once

#include "model/DrawingStroke.h"
#include "overlay/DrawingState.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <functional>

// How strokes are painted. Every stroke goes into a transparent layer of its
// own (only as large as the stroke), drawn there with the stroke's blend mode
// and composed back over what lies below.
namespace StrokeRenderer {

inline constexpr double arrowHeadLength = 15;
inline constexpr double smoothingDivisor = 6;
// Highlighters are painted at this share of their colour's opacity, so what
// they mark shows through; the stroke keeps its colour as chosen.
inline constexpr double highlighterOpacity = 0.4;
// Eraser strokes always show as this half-transparent white trace.
QColor eraserTraceColor();

// Opacity of a committed stroke while it fades out; 1 for the others.
using StrokeOpacity = std::function<double(const DrawingStroke &)>;

// What the alpha of the painted pixels tells. `colour`: the stroke's coverage
// times its colour's opacity (and its fading), for a window shown translucent.
// `coverage`: for a window that shows every painted pixel at full opacity (no
// compositing manager): a stroke is painted in its colour made opaque, so the
// alpha tells only how much of a pixel it covers and how far it has faded;
// over other strokes it is still mixed at its colour's opacity.
enum class AlphaCarries { colour, coverage };

// Paints the committed strokes: all but highlighters in list order, then the
// highlighters (plus-lighter), so highlighters lie over every other stroke.
// `clip` (painter coordinates), when valid, limits the work to that rectangle.
void drawStrokes(QPainter &painter, const StrokeList &strokes, const StrokeOpacity &opacity = {},
                 const QRectF &clip = {}, AlphaCarries alpha = AlphaCarries::colour);

// Paints one stroke in a layer of its own. `clip` (painter coordinates), when
// valid, limits the work to that rectangle; pixels inside it come out the same.
void drawStroke(QPainter &painter, const DrawingStroke &stroke, QPainter::CompositionMode blendMode,
                double opacity = 1.0, const QRectF &clip = {}, AlphaCarries alpha = AlphaCarries::colour);

// The blend mode of a stroke in progress: plus-lighter for a highlighter.
QPainter::CompositionMode blendModeFor(const DrawingStroke &stroke);

// Outline of a shape; line and arrow use the given ends when present.
QPainterPath shapePath(ShapeType type, const QRectF &rect, std::optional<QPointF> startPoint,
                       std::optional<QPointF> endPoint);

// A freehand path smoothed into cubic curves; empty for fewer than 2 points.
QPainterPath smoothedPath(const std::vector<QPointF> &points);

// The vector outline that a shape or freehand stroke is stroked along (empty for text).
QPainterPath outlinePath(const DrawingStroke &stroke);

QFont textFont(double fontSize);

// Everything the stroke can paint, antialiasing included.
QRectF paintedBounds(const DrawingStroke &stroke);
// The same pixels in a few rectangles that follow a freehand stroke's course,
// so that a long diagonal or wavy stroke does not stand for its whole bounding
// box; one rectangle for other strokes.
QRegion paintedRegion(const DrawingStroke &stroke);

// What must be repainted when the stroke in progress changes from `before` to
// `after` (either may be absent): for a freehand stroke that grew, only its tail.
QRectF changedBounds(const std::optional<DrawingStroke> &before, const std::optional<DrawingStroke> &after);

// What must be repainted after `count` points were appended to the freehand
// stroke `after`: the curves its last points shape, at a cost that grows with
// `count` but not with the stroke's length.
QRectF appendedPointsBounds(const DrawingStroke &after, std::size_t count = 1);

} // namespace StrokeRenderer
