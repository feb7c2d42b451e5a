#include "platform/PanelStruts.h"

#include <algorithm>

namespace PanelStruts {

namespace {

// A band of the old property runs along the whole edge; clipped to the root later.
constexpr int kWholeEdge = 1 << 30;

enum class Edge { left, right, top, bottom };

struct Band {
    Edge edge;
    QRect area; // within the root window
};

int cardinal(std::uint32_t value) {
    return int(std::min<std::uint32_t>(value, kWholeEdge));
}

std::vector<Band> bandsOf(const Strut &s, const QSize &root) {
    const QRect rootArea(QPoint(0, 0), root);
    const Band all[] = {
        {Edge::left, QRect(0, s.leftStartY, s.left, s.leftEndY - s.leftStartY + 1)},
        {Edge::right, QRect(root.width() - s.right, s.rightStartY, s.right, s.rightEndY - s.rightStartY + 1)},
        {Edge::top, QRect(s.topStartX, 0, s.topEndX - s.topStartX + 1, s.top)},
        {Edge::bottom,
         QRect(s.bottomStartX, root.height() - s.bottom, s.bottomEndX - s.bottomStartX + 1, s.bottom)},
    };
    std::vector<Band> bands;
    for (const Band &band : all) {
        // A band of no thickness, or one whose range ends before it starts, reserves nothing.
        if (band.area.width() <= 0 || band.area.height() <= 0)
            continue;
        const QRect area = band.area & rootArea;
        if (!area.isEmpty())
            bands.push_back({band.edge, area});
    }
    return bands;
}

// Cuts `band` off `free` when the band's inner edge lies inside `screen`.
void cut(QRect &free, const QRect &screen, const Band &band) {
    if (!band.area.intersects(screen))
        return;
    const QRect &a = band.area;
    switch (band.edge) {
    case Edge::left:
        if (a.right() < screen.right())
            free.setLeft(std::max(free.left(), a.right() + 1));
        break;
    case Edge::right:
        if (a.left() > screen.left())
            free.setRight(std::min(free.right(), a.left() - 1));
        break;
    case Edge::top:
        if (a.bottom() < screen.bottom())
            free.setTop(std::max(free.top(), a.bottom() + 1));
        break;
    case Edge::bottom:
        if (a.top() > screen.top())
            free.setBottom(std::min(free.bottom(), a.top() - 1));
        break;
    }
}

// The part of the root that the work area leaves free where no strut
// explains it. The work area is one rectangle over all monitors: an edge that
// keeps no further from the root's edge than the deepest band along it is the
// struts' doing, and they cut only the monitors they lie on; an edge that
// keeps further in reserves room no strut tells of (fluxbox's tool bar), on
// every monitor along it.
QRect beyondStruts(const QRect &workArea, const QSize &root, const std::vector<Band> &bands) {
    int left = 0, right = 0, top = 0, bottom = 0; // the deepest band along each edge of the root
    for (const Band &band : bands) {
        const QRect &a = band.area;
        switch (band.edge) {
        case Edge::left:
            left = std::max(left, a.right() + 1);
            break;
        case Edge::right:
            right = std::max(right, root.width() - a.left());
            break;
        case Edge::top:
            top = std::max(top, a.bottom() + 1);
            break;
        case Edge::bottom:
            bottom = std::max(bottom, root.height() - a.top());
            break;
        }
    }
    QRect free(QPoint(0, 0), root);
    if (workArea.left() > left)
        free.setLeft(workArea.left());
    if (root.width() - 1 - workArea.right() > right)
        free.setRight(workArea.right());
    if (workArea.top() > top)
        free.setTop(workArea.top());
    if (root.height() - 1 - workArea.bottom() > bottom)
        free.setBottom(workArea.bottom());
    return free;
}

} // namespace

std::optional<Strut> Strut::fromPartial(const std::vector<std::uint32_t> &values) {
    if (values.size() != 12)
        return std::nullopt;
    int v[12];
    std::transform(values.begin(), values.end(), v, cardinal);
    return Strut{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
}

std::optional<Strut> Strut::fromFull(const std::vector<std::uint32_t> &values) {
    if (values.size() != 4)
        return std::nullopt;
    const int end = kWholeEdge - 1;
    return Strut{cardinal(values[0]),
                 cardinal(values[1]),
                 cardinal(values[2]),
                 cardinal(values[3]),
                 0,
                 end,
                 0,
                 end,
                 0,
                 end,
                 0,
                 end};
}

std::vector<QRect> freeAreas(const std::vector<QRect> &screens, const QSize &root,
                             const std::vector<Strut> &struts, const std::optional<QRect> &workArea) {
    std::vector<Band> bands;
    for (const Strut &strut : struts) {
        const auto more = bandsOf(strut, root);
        bands.insert(bands.end(), more.begin(), more.end());
    }
    const std::optional<QRect> workAreaLimit =
        workArea ? std::optional(beyondStruts(*workArea, root, bands)) : std::nullopt;
    std::vector<QRect> result;
    result.reserve(screens.size());
    for (const QRect &screen : screens) {
        QRect free = screen;
        if (workAreaLimit)
            free &= *workAreaLimit;
        for (const Band &band : bands)
            cut(free, screen, band);
        // Bands that meet across a screen leave nothing sensible; keep the screen.
        result.push_back(free.isEmpty() ? screen : free);
    }
    return result;
}

} // namespace PanelStruts
