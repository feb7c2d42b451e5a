#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

// The room that panels and docks keep for themselves along the edges of the X
// root window, and what that leaves free of each screen. Everything here is in
// the root window's device pixels.
namespace PanelStruts {

// One window's reservation: a band `left` pixels wide along the root's left
// edge over the rows leftStartY..leftEndY (both included), and so on for each
// edge, as _NET_WM_STRUT_PARTIAL lays it out.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    int topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;

    // From a _NET_WM_STRUT_PARTIAL value (12 cardinals); none for any other length.
    static std::optional<Strut> fromPartial(const std::vector<std::uint32_t> &values);
    // From a _NET_WM_STRUT value (4 cardinals), whose bands run along the whole edge.
    static std::optional<Strut> fromFull(const std::vector<std::uint32_t> &values);

    bool operator==(const Strut &) const = default;
};

// Each of `screens` less the bands of `struts` that lie on it. A band counts
// for a screen when its inner edge falls inside that screen: the band of a
// panel at the inner edge of a screen further along reaches across the screens
// before it, and leaves them alone. Each screen also stays within the window
// manager's work area, along the edges where that keeps further in than every
// strut: the work area is one rectangle over all monitors, so where a strut
// explains an edge of it, that strut alone decides which monitors lose room.
std::vector<QRect> freeAreas(const std::vector<QRect> &screens, const QSize &root,
                             const std::vector<Strut> &struts, const std::optional<QRect> &workArea);

} // namespace PanelStruts
