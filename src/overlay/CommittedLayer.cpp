#include "overlay/CommittedLayer.h"

#include "overlay/StrokeRenderer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

// Beyond this many changed strokes, or this share of the canvas, painting
// everything anew is as cheap as sorting out what changed.
constexpr std::size_t maxChangedStrokes = 256;
constexpr double maxChangedShare = 0.5;
// A region of more rectangles than this is repainted as its bounding rectangle.
constexpr int maxRegionRects = 16;

bool isHighlighter(const StrokePtr &s) {
    return s->tool == DrawingTool::highlighter;
}

bool overlaps(const QRectF &a, const QRectF &b) {
    return a.left() < b.right() && a.right() > b.left() && a.top() < b.bottom() && a.bottom() > b.top();
}

std::size_t regionArea(const QRegion &region) {
    std::size_t area = 0;
    for (const QRect &r : region)
        area += std::size_t(r.width()) * std::size_t(r.height());
    return area;
}

} // namespace

bool CommittedLayer::isBuilt(const QSize &size, double dpr) const {
    return m_built && m_image.size() == size * dpr && m_image.devicePixelRatio() == dpr;
}

QRect CommittedLayer::canvasRect() const {
    return QRect(QPoint(0, 0), m_image.deviceIndependentSize().toSize());
}

double CommittedLayer::opacityOf(const DrawingStroke &stroke) const {
    if (m_opacities.empty())
        return 1.0;
    const auto it = m_opacities.find(stroke.id);
    return it == m_opacities.end() ? 1.0 : it->second;
}

void CommittedLayer::rebuild(const StrokeList &strokes, const Opacities &opacities, const QSize &size,
                             double dpr) {
    m_image = QImage(size * dpr, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(dpr);
    m_strokes = strokes;
    m_opacities = opacities;
    m_bounds.clear();
    m_bounds.reserve(strokes.size());
    for (const StrokePtr &s : strokes)
        m_bounds.push_back(StrokeRenderer::paintedBounds(*s));
    m_highlighters = int(std::count_if(strokes.begin(), strokes.end(), isHighlighter));
    m_built = true;
    rebuildAll();
}

QRegion CommittedLayer::rebuildAll() {
    ++m_fullRebuilds;
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    StrokeRenderer::drawStrokes(painter, m_strokes, [this](const DrawingStroke &s) { return opacityOf(s); });
    return canvasRect();
}

QRegion CommittedLayer::repaint(const QRegion &changed) {
    const QRegion region = changed & canvasRect();
    if (region.isEmpty())
        return {};
    // Fractional scales do not map logical rectangles onto whole device pixels.
    const double dpr = m_image.devicePixelRatio();
    if (dpr != std::round(dpr) ||
        double(regionArea(region)) > maxChangedShare * canvasRect().width() * canvasRect().height())
        return rebuildAll();
    std::vector<QRect> rects;
    if (region.rectCount() > maxRegionRects)
        rects.push_back(region.boundingRect());
    else
        rects.assign(region.begin(), region.end());

    QPainter painter(&m_image);
    const auto opacity = [this](const DrawingStroke &s) { return opacityOf(s); };
    for (const QRect &r : rects) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(r, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        StrokeList reaching;
        for (std::size_t i = 0; i < m_strokes.size(); ++i) {
            if (overlaps(m_bounds[i], r))
                reaching.push_back(m_strokes[i]);
        }
        StrokeRenderer::drawStrokes(painter, reaching, opacity, r);
    }
    return region;
}

QRegion CommittedLayer::setStrokes(const StrokeList &next, const DrawingStroke *shownOnTop, bool *tookShown) {
    if (tookShown)
        *tookShown = false;
    const StrokeList &old = m_strokes;
    const std::size_t oldSize = old.size(), newSize = next.size();
    std::size_t prefix = 0;
    while (prefix < oldSize && prefix < newSize && old[prefix] == next[prefix])
        ++prefix;
    std::size_t suffix = 0;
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
        region += StrokeRenderer::paintedRegion(*old[i]);
        highlighterChange -= isHighlighter(old[i]);
    }
    bounds.insert(bounds.end(), m_bounds.end() - std::ptrdiff_t(suffix), m_bounds.end());

    const bool appendOnly = prefix == oldSize && suffix == 0;
    const bool addsOther = std::any_of(next.begin() + std::ptrdiff_t(prefix), next.end(),
                                       [](const StrokePtr &s) { return !isHighlighter(s); });
    const bool hadHighlighters = m_highlighters > 0;
    const std::size_t changedCount = (removedEnd - prefix) + (addedEnd - prefix) - 2 * kept.size();

    m_strokes = next;
    m_bounds = std::move(bounds);
    m_highlighters += highlighterChange;
    if (!m_built)
        return {};
    if (!orderKept || changedCount > maxChangedStrokes)
        return rebuildAll();
    if (appendOnly && !(addsOther && (hadHighlighters || highlighterChange > 0))) {
        // New strokes on top, where a full repaint puts them too: painted in
        // the rectangles along their course, which leaves out most of a long
        // stroke's bounding box. The rectangles do not overlap, so no pixel
        // is painted twice. Pens of a pixel or less are painted whole at any
        // clip, so they are painted once.
        const StrokeList added(next.begin() + std::ptrdiff_t(prefix), next.end());
        const auto opacity = [this](const DrawingStroke &s) { return opacityOf(s); };
        const QRegion changed = region & canvasRect();
        const bool thin = std::any_of(added.begin(), added.end(), [](const StrokePtr &s) { return s->lineWidth <= 1; });
        {
            QPainter painter(&m_image);
            if (thin || changed.rectCount() > 4 * maxRegionRects) {
                StrokeRenderer::drawStrokes(painter, added, opacity);
            } else {
                for (const QRect &r : changed)
                    StrokeRenderer::drawStrokes(painter, added, opacity, r);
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
    return repaint(region);
}

QRegion CommittedLayer::setOpacities(Opacities opacities) {
    // Ids whose opacity differs between the old and the new map.
    std::vector<QUuid> changed;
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
    std::sort(changed.begin(), changed.end());
    QRegion region;
    for (std::size_t i = 0; i < m_strokes.size(); ++i) {
        if (std::binary_search(changed.begin(), changed.end(), m_strokes[i]->id))
            region += m_bounds[i].toAlignedRect();
    }
    return repaint(region);
}
