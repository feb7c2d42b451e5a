#pragma once

#include "overlay/StrokeList.h"
#include "overlay/StrokeRenderer.h"

#include <QImage>
#include <QRegion>
#include <QUuid>
#include <map>
#include <vector>

class QPainter;

// The committed strokes of a canvas as painted, kept so that a repaint of the
// canvas is a copy. A change of the stroke list or of the opacities of fading
// strokes is painted only where it changes pixels: that part is cleared and
// the strokes that reach it are painted again, clipped to it, which gives the
// pixels a full repaint would give.
//
// The pixels are kept in square tiles, and only where strokes leave some:
// a canvas the size of a 4K screen would take 33 MB as one image, most of it
// transparent.
class CommittedLayer {
public:
    using Opacities = std::map<QUuid, double>;

    // Side of a tile, in device pixels.
    static constexpr int tileSize = 128;

    // Whether the pixels match a canvas of `size` logical pixels at `dpr`, their alpha telling `alpha`.
    bool isBuilt(const QSize &size, double dpr,
                 StrokeRenderer::AlphaCarries alpha = StrokeRenderer::AlphaCarries::colour) const;
    bool isBuilt() const { return m_built; }

    // Paints `strokes` anew for a canvas of `size` at `dpr`.
    void rebuild(const StrokeList &strokes, const Opacities &opacities, const QSize &size, double dpr,
                 StrokeRenderer::AlphaCarries alpha = StrokeRenderer::AlphaCarries::colour);

    // Brings the built pixels to `strokes`; returns the part of the canvas that changed.
    // `shownOnTop` is a stroke the canvas already shows painted over these pixels
    // as it would be painted into them (the stroke in progress). When the change
    // only adds that stroke's final form on top, only where the final form
    // differs from it counts as changed, and `tookShown` is set.
    QRegion setStrokes(const StrokeList &strokes, const DrawingStroke *shownOnTop = nullptr,
                       bool *tookShown = nullptr);
    // Brings the built pixels to the new opacities; returns the part of the canvas that changed.
    QRegion setOpacities(Opacities opacities);

    // Draws the pixels of `rect` (canvas coordinates) with `painter`, over what it holds.
    void paint(QPainter &painter, const QRect &rect) const;
    // The pixels of `rect` (canvas coordinates) as an image of their own.
    QImage copy(const QRect &rect) const;
    // The whole canvas as one image (tests compare it).
    QImage image() const { return copy(canvasRect()); }

    const StrokeList &strokes() const { return m_strokes; }
    // How often everything was painted anew (tests and benchmarks read it).
    int fullRebuilds() const { return m_fullRebuilds; }
    // Bytes of pixels held.
    std::size_t pixelBytes() const;

private:
    QRegion repaint(const QRegion &region);
    QRegion rebuildAll();
    QRect canvasRect() const;
    double opacityOf(const DrawingStroke &stroke) const;

    // Tiles are numbered row by row; a null image is a transparent tile.
    QRect tileDeviceRect(std::size_t tile) const;
    QRectF tileCanvasRect(std::size_t tile) const;
    // The tiles that hold pixels of `rect` (canvas coordinates), or of `device` (device pixels).
    std::vector<std::size_t> tilesOf(const QRectF &rect) const;
    std::vector<std::size_t> tilesOfDevice(const QRect &device) const;
    // Calls fn(tile image, part of `device` it holds, the tile's device rect)
    // for each tile with pixels that meets `device`.
    template <typename Fn> void forEachHeldPart(const QRect &device, Fn &&fn) const;
    // Paints `strokes`, clipped to `clip` (canvas coordinates), into a tile,
    // which is made when it does not exist yet and dropped when it stays clear.
    void paintIntoTile(std::size_t tile, const StrokeList &strokes, const QRectF &clip);
    // Clears the tile's pixels of `rect` (canvas coordinates).
    void clearInTile(std::size_t tile, const QRect &rect);
    // Drops the tile when none of its pixels holds anything.
    void dropIfClear(std::size_t tile);

    QSize m_size;
    double m_dpr = 1.0;
    StrokeRenderer::AlphaCarries m_alpha = StrokeRenderer::AlphaCarries::colour;
    int m_columns = 0;
    std::vector<QImage> m_tiles;
    bool m_built = false;
    StrokeList m_strokes;
    std::vector<QRectF> m_bounds; // painted bounds, one per stroke of m_strokes
    int m_highlighters = 0;
    Opacities m_opacities;
    int m_fullRebuilds = 0;
};
