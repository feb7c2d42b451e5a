#pragma once

#include "overlay/StrokeList.h"

#include <QImage>
#include <QRegion>
#include <QUuid>
#include <map>
#include <vector>

// The committed strokes of a canvas as painted, kept in an image so that a
// repaint of the canvas is a copy. A change of the stroke list or of the
// opacities of fading strokes is painted into the image only where it changes
// pixels: that part is cleared and the strokes that reach it are painted
// again, clipped to it, which gives the pixels a full repaint would give.
class CommittedLayer {
public:
    using Opacities = std::map<QUuid, double>;

    // Whether the image matches a canvas of `size` logical pixels at `dpr`.
    bool isBuilt(const QSize &size, double dpr) const;
    bool isBuilt() const { return m_built; }

    // Paints `strokes` anew into an image of `size` at `dpr`.
    void rebuild(const StrokeList &strokes, const Opacities &opacities, const QSize &size, double dpr);

    // Brings the built image to `strokes`; returns the part of the canvas that changed.
    // `shownOnTop` is a stroke the canvas already shows painted over this image
    // as it would be painted into it (the stroke in progress). When the change
    // only adds that stroke's final form on top, only where the final form
    // differs from it counts as changed, and `tookShown` is set.
    QRegion setStrokes(const StrokeList &strokes, const DrawingStroke *shownOnTop = nullptr,
                       bool *tookShown = nullptr);
    // Brings the built image to the new opacities; returns the part of the canvas that changed.
    QRegion setOpacities(Opacities opacities);

    const QImage &image() const { return m_image; }
    const StrokeList &strokes() const { return m_strokes; }
    // How often the whole image was painted anew (tests and benchmarks read it).
    int fullRebuilds() const { return m_fullRebuilds; }

private:
    QRegion repaint(const QRegion &region);
    QRegion rebuildAll();
    QRect canvasRect() const;
    double opacityOf(const DrawingStroke &stroke) const;

    QImage m_image;
    bool m_built = false;
    StrokeList m_strokes;
    std::vector<QRectF> m_bounds; // painted bounds, one per stroke of m_strokes
    int m_highlighters = 0;
    Opacities m_opacities;
    int m_fullRebuilds = 0;
};
