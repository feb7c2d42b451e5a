/*
 * Keeps the committed strokes painted in a grid of square device-pixel tiles, where a tile is held
 * only while some stroke leaves pixels in it. rebuild stores the strokes, opacities, size and
 * scale, caches each stroke's painted bounds, and paints every tile through rebuildAll. setStrokes
 * and setOpacities work out the canvas region that changed. They then paint added strokes on top,
 * repaint that region by clearing it and redrawing the strokes whose bounds meet it, or fall back
 * to rebuildAll. m_bounds stays index-aligned with m_strokes, and m_columns, set by rebuildAll,
 * drives all tile numbering; paint and copy treat null tiles as transparent.
 */
#include "overlay/CommittedLayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// Beyond this many changed strokes, or this share of the canvas, painting
// everything anew is as cheap as sorting out what changed.
constexpr std::size_t maxChangedStrokes = 256;
// For example, on a 1000×800 canvas a changed area above 400000 logical pixels makes repaint fall
// back to rebuildAll.
constexpr double maxChangedShare = 0.5;
// A region of more rectangles than this is repainted as its bounding rectangle.
constexpr int maxRegionRects = 16;

bool isHighlighter(const StrokePtr &s) {
    return s->tool == DrawingTool::highlighter;
}

// Strict comparisons: rectangles that only share an edge do not count as overlapping.
bool overlaps(const QRectF &a, const QRectF &b) {
    return a.left() < b.right() && a.right() > b.left() && a.top() < b.bottom() && a.bottom() > b.top();
}

// The device pixels of a rectangle in canvas coordinates at a whole or fractional scale.
QRect deviceRect(const QRect &rect, double dpr) {
    // QPoint and QSize round each scaled coordinate, so at dpr 2 the rectangle (10,10,30,20)
    // becomes (20,20,60,40); at fractional scales the result may miss a partly covered pixel.
    return QRect(rect.topLeft() * dpr, rect.size() * dpr);
}
QRect deviceRect(const QSize &size, double dpr) {
    return QRect(QPoint(0, 0), size * dpr);
}

// The rectangles of a QRegion do not overlap, so their summed areas give the region's exact area;
// the size_t products keep large canvases from overflowing int.
std::size_t regionArea(const QRegion &region) {
    std::size_t area = 0;
    for (const QRect &r : region)
        area += std::size_t(r.width()) * std::size_t(r.height());
    return area;
}

} // namespace

// The dpr is compared exactly; any change of size, scale or alpha mode means the tiles no longer
// match and the caller must rebuild.
bool CommittedLayer::isBuilt(const QSize &size, double dpr, StrokeRenderer::AlphaCarries alpha) const {
    return m_built && m_size == size && m_dpr == dpr && m_alpha == alpha;
}

QRect CommittedLayer::canvasRect() const {
    return QRect(QPoint(0, 0), m_size);
}

// A stroke missing from the map is drawn fully opaque; the empty check skips the lookup in the
// common case.
double CommittedLayer::opacityOf(const DrawingStroke &stroke) const {
    if (m_opacities.empty())
        return 1.0;
    const auto it = m_opacities.find(stroke.id);
    return it == m_opacities.end() ? 1.0 : it->second;
}

QRect CommittedLayer::tileDeviceRect(std::size_t tile) const {
    // With 8 columns, tile 19 is column 3, row 2, at device (384,256); the intersection with the
    // canvas makes tiles on the right and bottom edges smaller.
    const int column = int(tile % std::size_t(m_columns)), row = int(tile / std::size_t(m_columns));
    return QRect(column * tileSize, row * tileSize, tileSize, tileSize) & deviceRect(m_size, m_dpr);
}

QRectF CommittedLayer::tileCanvasRect(std::size_t tile) const {
    const QRect device = tileDeviceRect(tile);
    // At a fractional dpr these canvas coordinates are fractional too.
    return {device.x() / m_dpr, device.y() / m_dpr, device.width() / m_dpr, device.height() / m_dpr};
}

std::vector<std::size_t> CommittedLayer::tilesOfDevice(const QRect &device) const {
    std::vector<std::size_t> tiles;
    // Clamping to the canvas first keeps every returned index inside m_tiles.
    const QRect within = device & deviceRect(m_size, m_dpr);
    if (within.isEmpty())
        return tiles;
    // QRect's right and bottom are inclusive, so a rectangle ending at device x 128 covers column
    // 0 only; (100,0,156,10) has right 255 and covers columns 0 and 1.
    for (int row = within.top() / tileSize; row <= within.bottom() / tileSize; ++row) {
        for (int column = within.left() / tileSize; column <= within.right() / tileSize; ++column)
            tiles.push_back(std::size_t(row) * std::size_t(m_columns) + std::size_t(column));
    }
    return tiles;
}

std::vector<std::size_t> CommittedLayer::tilesOf(const QRectF &rect) const {
    if (rect.isEmpty())
        return {};
    // toAlignedRect rounds outward, so a tile holding only part of a device pixel of the rectangle
    // is still included.
    return tilesOfDevice(QRectF(rect.topLeft() * m_dpr, rect.size() * m_dpr).toAlignedRect());
}

void CommittedLayer::paintIntoTile(std::size_t tile, const StrokeList &strokes, const QRectF &clip) {
    const QRectF area = clip & tileCanvasRect(tile);
    if (strokes.empty() || area.isEmpty())
        return;
    QImage &image = m_tiles[tile];
    const QRect device = tileDeviceRect(tile);
    const bool fresh = image.isNull();
    if (fresh) {
        // A new tile covers the tile's clipped device rectangle and starts transparent, so edge
        // tiles hold only canvas pixels.
        image = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(m_dpr);
        image.fill(Qt::transparent);
    }
    {
        // The painter lives in its own block so its painting is finished before dropIfClear reads
        // the bits.
        QPainter painter(&image);
        // With the image's device pixel ratio set, the painter works in canvas coordinates;
        // shifting by the tile's canvas origin lines strokes up with the tile.
        painter.translate(-device.x() / m_dpr, -device.y() / m_dpr);
        // Strokes are drawn in list order, later ones over earlier ones, only inside `area`.
        StrokeRenderer::drawStrokes(
            painter, strokes, [this](const DrawingStroke &s) { return opacityOf(s); }, area, m_alpha);
    }
    // A stroke's bounds reach tiles its course does not: those stay transparent.
    if (fresh)
        dropIfClear(tile);
}

void CommittedLayer::clearInTile(std::size_t tile, const QRect &rect) {
    QImage &image = m_tiles[tile];
    // A null tile is already transparent, so there is nothing to clear.
    if (image.isNull())
        return;
    const QRect tileRect = tileDeviceRect(tile);
    const QRect device = deviceRect(rect, m_dpr) & tileRect;
    if (device.isEmpty())
        return;
    const QRect local = device.translated(-tileRect.topLeft());
    // Format_ARGB32_Premultiplied has four bytes per pixel, and all-zero bytes are a transparent
    // pixel; the tile is kept even when it ends up clear, leaving the drop to the caller.
    for (int y = local.top(); y <= local.bottom(); ++y)
        std::memset(image.scanLine(y) + std::ptrdiff_t(local.left()) * 4, 0, std::size_t(local.width()) * 4);
}

void CommittedLayer::dropIfClear(std::size_t tile) {
    QImage &image = m_tiles[tile];
    if (image.isNull())
        return;
    // Read 8 bytes at a time; an edge tile of an odd number of pixels leaves 4 over.
    const auto *words = reinterpret_cast<const quint64 *>(image.constBits());
    const std::size_t count = std::size_t(image.sizeInBytes()) / sizeof(quint64);
    const auto *bytes = image.constBits();
    if (std::all_of(words, words + count, [](quint64 w) { return w == 0; }) &&
        std::all_of(bytes + count * sizeof(quint64), bytes + image.sizeInBytes(),
                    [](uchar b) { return b == 0; }))
        image = QImage();
}

// Null tiles report zero bytes, so only held tiles count.
std::size_t CommittedLayer::pixelBytes() const {
    std::size_t bytes = 0;
    for (const QImage &tile : m_tiles)
        bytes += std::size_t(tile.sizeInBytes());
    return bytes;
}

void CommittedLayer::rebuild(const StrokeList &strokes, const Opacities &opacities, const QSize &size,
                             double dpr, StrokeRenderer::AlphaCarries alpha) {
    m_size = size;
    m_dpr = dpr;
    m_alpha = alpha;
    m_strokes = strokes;
    m_opacities = opacities;
    // Bounds are computed once here and reused by every later repaint and tile lookup.
    m_bounds.clear();
    m_bounds.reserve(strokes.size());
    for (const StrokePtr &s : strokes)
        m_bounds.push_back(StrokeRenderer::paintedBounds(*s));
    // setStrokes keeps this count up to date to decide whether added strokes may simply be painted
    // on top.
    m_highlighters = int(std::count_if(strokes.begin(), strokes.end(), isHighlighter));
    m_built = true;
    rebuildAll();
}

QRegion CommittedLayer::rebuildAll() {
    ++m_fullRebuilds;
    const QSize device = deviceRect(m_size, m_dpr).size();
    // Ceiling division: a 1000×700 canvas at dpr 2 is 2000×1400 device pixels, giving 16 columns,
    // 11 rows and 176 tiles.
    m_columns = (device.width() + tileSize - 1) / tileSize;
    const int rows = (device.height() + tileSize - 1) / tileSize;
    // Every tile starts null, so tiles that no stroke reaches are never allocated.
    m_tiles.assign(std::size_t(m_columns) * std::size_t(std::max(rows, 0)), QImage());
    // Each tile gets the strokes that reach it, in list order.
    std::vector<std::vector<std::size_t>> reaching(m_tiles.size());
    for (std::size_t i = 0; i < m_strokes.size(); ++i) {
        for (const std::size_t tile : tilesOf(m_bounds[i]))
            reaching[tile].push_back(i);
    }
    for (std::size_t tile = 0; tile < m_tiles.size(); ++tile) {
        StrokeList strokes;
        for (const std::size_t i : reaching[tile])
            strokes.push_back(m_strokes[i]);
        paintIntoTile(tile, strokes, tileCanvasRect(tile));
    }
    return canvasRect();
}

QRegion CommittedLayer::repaint(const QRegion &changed) {
    // Anything outside the canvas is ignored; an empty result paints nothing and returns an empty
    // region.
    const QRegion region = changed & canvasRect();
    if (region.isEmpty())
        return {};
    // Fractional scales do not map logical rectangles onto whole device pixels.
    if (m_dpr != std::round(m_dpr) ||
        double(regionArea(region)) > maxChangedShare * canvasRect().width() * canvasRect().height())
        return rebuildAll();
    std::vector<QRect> rects;
    // Many small rectangles are traded for one bounding rectangle: more area is painted, but in
    // one pass.
    if (region.rectCount() > maxRegionRects)
        rects.push_back(region.boundingRect());
    else
        rects.assign(region.begin(), region.end());

    // QRegion rectangles do not overlap, so clearing one rectangle never wipes pixels just
    // repainted for another.
    for (const QRect &r : rects) {
        std::vector<std::size_t> reaching;
        for (std::size_t i = 0; i < m_strokes.size(); ++i) {
            if (overlaps(m_bounds[i], r))
                reaching.push_back(i);
        }
        for (const std::size_t tile : tilesOf(r)) {
            // Clearing first, then drawing every reaching stroke in list order, gives the pixels a
            // full repaint would give there.
            clearInTile(tile, r);
            const QRectF piece = QRectF(r) & tileCanvasRect(tile);
            StrokeList strokes;
            for (const std::size_t i : reaching) {
                if (overlaps(m_bounds[i], piece))
                    strokes.push_back(m_strokes[i]);
            }
            if (strokes.empty())
                dropIfClear(tile); // perhaps the last of its strokes went
            else
                paintIntoTile(tile, strokes, piece);
        }
    }
    return region;
}

// Null tiles are skipped, so callers leave those parts untouched, which reads as transparent.
template <typename Fn> void CommittedLayer::forEachHeldPart(const QRect &device, Fn &&fn) const {
    for (const std::size_t tile : tilesOfDevice(device)) {
        const QImage &image = m_tiles[tile];
        if (image.isNull())
            continue;
        const QRect tileRect = tileDeviceRect(tile);
        fn(image, device & tileRect, tileRect);
    }
}

void CommittedLayer::paint(QPainter &painter, const QRect &rect) const {
    forEachHeldPart(deviceRect(rect, m_dpr), [&](const QImage &image, const QRect &part, const QRect &tileRect) {
        // The tile part is mapped back to canvas coordinates by dividing by the dpr; the source
        // rectangle is in the tile's own device pixels.
        painter.drawImage(
            QRectF(part.x() / m_dpr, part.y() / m_dpr, part.width() / m_dpr, part.height() / m_dpr), image,
            QRectF(part.translated(-tileRect.topLeft())));
    });
}

QImage CommittedLayer::copy(const QRect &rect) const {
    const QRect device = deviceRect(rect, m_dpr);
    QImage out(device.size(), QImage::Format_ARGB32_Premultiplied);
    // Starting transparent means parts with no held tile, or outside the canvas, come out
    // transparent.
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(m_dpr);
    forEachHeldPart(device, [&](const QImage &image, const QRect &part, const QRect &tileRect) {
        const QPoint from = part.topLeft() - tileRect.topLeft(), to = part.topLeft() - device.topLeft();
        // The tiles have the same pixel format as `out`, so rows are copied byte for byte, four
        // bytes per pixel.
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(out.scanLine(to.y() + y) + std::ptrdiff_t(to.x()) * 4,
                        image.constScanLine(from.y() + y) + std::ptrdiff_t(from.x()) * 4,
                        std::size_t(part.width()) * 4);
    });
    return out;
}

QRegion CommittedLayer::setStrokes(const StrokeList &next, const DrawingStroke *shownOnTop, bool *tookShown) {
    if (tookShown)
        *tookShown = false;
    const StrokeList &old = m_strokes;
    const std::size_t oldSize = old.size(), newSize = next.size();
    std::size_t prefix = 0;
    // Old [A,B,C,D] and new [A,B,E,D] give a prefix of 2 and a suffix of 1, so C is removed and E
    // added at index 2.
    while (prefix < oldSize && prefix < newSize && old[prefix] == next[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // The suffix is bounded by what is left after the prefix, so the two never count the same
    // stroke.
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           old[oldSize - 1 - suffix] == next[newSize - 1 - suffix])
        ++suffix;
    const std::size_t removedEnd = oldSize - suffix, addedEnd = newSize - suffix;
    if (prefix == removedEnd && prefix == addedEnd)
        return {}; // the same strokes

    // Bounds of the new list: kept strokes keep theirs.
    std::vector<QRectF> bounds;
    bounds.reserve(newSize);
    bounds.insert(bounds.end(), m_bounds.begin(), m_bounds.begin() + std::ptrdiff_t(prefix));
    // Strokes of the old middle, found by address, so a stroke that stays but moves within the
    // middle keeps its bounds.
    std::unordered_map<const DrawingStroke *, std::size_t> removedAt;
    for (std::size_t i = prefix; i < removedEnd; ++i)
        removedAt.emplace(old[i].get(), i);
    QRegion region;
    int highlighterChange = 0;
    bool orderKept = true;
    std::size_t lastKept = prefix;
    std::unordered_set<const DrawingStroke *> kept;
    for (std::size_t i = prefix; i < addedEnd; ++i) {
        const StrokePtr &s = next[i];
        if (const auto it = removedAt.find(s.get()); it != removedAt.end()) {
            // A stroke on both sides stays where it was among the others.
            orderKept = orderKept && it->second >= lastKept;
            lastKept = it->second;
            kept.insert(s.get());
            bounds.push_back(m_bounds[it->second]);
            continue;
        }
        bounds.push_back(StrokeRenderer::paintedBounds(*s));
        region += StrokeRenderer::paintedRegion(*s);
        highlighterChange += isHighlighter(s);
    }
    for (std::size_t i = prefix; i < removedEnd; ++i) {
        if (kept.count(old[i].get()))
            continue;
        // Removed strokes add where they were painted, which must be cleared and repainted.
        region += StrokeRenderer::paintedRegion(*old[i]);
        highlighterChange -= isHighlighter(old[i]);
    }
    bounds.insert(bounds.end(), m_bounds.end() - std::ptrdiff_t(suffix), m_bounds.end());

    // Only strokes appended to the end of an unchanged list.
    const bool appendOnly = prefix == oldSize && suffix == 0;
    const bool addsOther = std::any_of(next.begin() + std::ptrdiff_t(prefix), next.end(),
                                       [](const StrokePtr &s) { return !isHighlighter(s); });
    const bool hadHighlighters = m_highlighters > 0;
    // Kept strokes appear on both sides and are taken out twice: old middle [C] and new middle [E]
    // give 1 + 1 − 0 = 2.
    const std::size_t changedCount = (removedEnd - prefix) + (addedEnd - prefix) - 2 * kept.size();

    // The list is updated even when the layer is not built, so the state matches the strokes.
    m_strokes = next;
    m_bounds = std::move(bounds);
    m_highlighters += highlighterChange;
    if (!m_built)
        return {};
    if (!orderKept || changedCount > maxChangedStrokes)
        return rebuildAll();
    // Painting on top is used unless a non-highlighter is added while the layer already held
    // highlighters or highlighters are among the additions.
    if (appendOnly && !(addsOther && (hadHighlighters || highlighterChange > 0))) {
        // New strokes on top, where a full repaint puts them too: painted in
        // the rectangles along their course, which leaves out most of a long
        // stroke's bounding box. The rectangles do not overlap, so no pixel
        // is painted twice. Pens of a pixel or less are rasterised whole at
        // any clip, and a region of many rectangles costs more than its
        // tiles, so those are painted tile by tile.
        const StrokeList added(next.begin() + std::ptrdiff_t(prefix), next.end());
        const QRegion changed = region & canvasRect();
        const bool thin = std::any_of(added.begin(), added.end(), [](const StrokePtr &s) { return s->lineWidth <= 1; });
        if (thin || changed.rectCount() > 4 * maxRegionRects) {
            std::vector<std::size_t> tiles;
            for (const QRect &r : changed) {
                const std::vector<std::size_t> some = tilesOf(r);
                tiles.insert(tiles.end(), some.begin(), some.end());
            }
            // Sorting and removing duplicates paints each tile once, over its whole canvas
            // rectangle.
            std::sort(tiles.begin(), tiles.end());
            tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
            for (const std::size_t tile : tiles)
                paintIntoTile(tile, added, tileCanvasRect(tile));
        } else {
            for (const QRect &r : changed) {
                for (const std::size_t tile : tilesOf(r))
                    paintIntoTile(tile, added, r);
            }
        }
        // The screen already shows the image with the shown stroke over it, the
        // same pixels but where its final form differs from it.
        if (shownOnTop && added.size() == 1 && added.front()->id == shownOnTop->id && !isHighlighter(added.front()) &&
            opacityOf(*added.front()) == 1.0) {
            if (tookShown)
                *tookShown = true;
            return QRegion(StrokeRenderer::changedBounds(*shownOnTop, *added.front()).toAlignedRect()) & canvasRect();
        }
        return changed;
    }
    // Every other change clears and repaints the areas of the added and removed strokes.
    return repaint(region);
}

QRegion CommittedLayer::setOpacities(Opacities opacities) {
    // Ids whose opacity differs between the old and the new map.
    std::vector<QUuid> changed;
    // New or changed values; ids dropped from the map are found below, since their strokes fall
    // back to full opacity.
    for (const auto &[id, value] : opacities) {
        const auto it = m_opacities.find(id);
        if (it == m_opacities.end() || it->second != value)
            changed.push_back(id);
    }
    for (const auto &[id, value] : m_opacities) {
        if (!opacities.count(id))
            changed.push_back(id);
    }
    m_opacities = std::move(opacities);
    if (changed.empty() || !m_built)
        return {};
    // Sorted so each stroke's id can be found by binary search.
    std::sort(changed.begin(), changed.end());
    QRegion region;
    for (std::size_t i = 0; i < m_strokes.size(); ++i) {
        if (std::binary_search(changed.begin(), changed.end(), m_strokes[i]->id))
            region += m_bounds[i].toAlignedRect();
    }
    return repaint(region);
}
