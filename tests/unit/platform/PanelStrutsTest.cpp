/*
 * Checks how PanelStruts::freeAreas works out the area each screen leaves free once panels reserve
 * bands along the root window's edges. Strut values follow the order of the EWMH
 * _NET_WM_STRUT_PARTIAL and _NET_WM_STRUT properties: widths for the left, right, top and bottom
 * edges, then, in the partial form, a start and end pair for each edge. Each Case gives the
 * screens in root pixels, the root's size, the struts and the window manager's optional single
 * work area. freeAreas must return one free rectangle per screen, in the same order. Separate
 * tests cover property lengths and out-of-range values.
 */
#include "platform/PanelStruts.h"

#include <gtest/gtest.h>

#include <ostream>

using PanelStruts::Strut;

// Readable failures: rectangles as x,y wxh.
inline void PrintTo(const QRect &r, std::ostream *out) {
    *out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace {

// A _NET_WM_STRUT_PARTIAL value, in the property's order.
Strut partial(std::vector<std::uint32_t> values) {
    // Dereferences without a check, so only valid twelve-value lists are passed here.
    return *Strut::fromPartial(values);
}

// The old property's form, which takes four values: the edge widths alone.
Strut full(std::vector<std::uint32_t> values) {
    return *Strut::fromFull(values);
}

// Two 960x1080 monitors side by side on a 1920x1080 root.
const QRect kLeft(0, 0, 960, 1080);
const QRect kRight(960, 0, 960, 1080);
const QSize kSideBySide(1920, 1080);
// Two 1920x1080 monitors stacked on a 1920x2160 root.
const QRect kUpper(0, 0, 1920, 1080);
const QRect kLower(0, 1080, 1920, 1080);
const QSize kStacked(1920, 2160);

struct Case {
    const char *what;
    std::vector<QRect> screens;
    QSize root;
    std::vector<Strut> struts;
    // The window manager's one work-area rectangle for the whole root, or none.
    std::optional<QRect> workArea;
    // One free rectangle per screen, in the screens' order.
    std::vector<QRect> expected;
};

// Lets gtest print a parameter by its description rather than by its bytes.
void PrintTo(const Case &c, std::ostream *out) {
    *out << c.what;
}

class FreeAreas : public testing::TestWithParam<Case> {};

TEST_P(FreeAreas, LeaveEachScreenLessThePanelsOnIt) {
    const Case &c = GetParam();
    // The description is streamed too, so a failure names its case.
    EXPECT_EQ(PanelStruts::freeAreas(c.screens, c.root, c.struts, c.workArea), c.expected) << c.what;
}

// Bands are measured from the root's edges, not the screen's. A bottom value of 1080 + 32 on the
// 2160-tall stacked root starts at y 2160 - 1112 = 1048, leaving the upper screen 1048 rows. On
// the scaled root, a bottom band of 64 starts at 2096 and so misses the 1080-tall screen. The
// cases expect a screen whose cuts would leave nothing to stay whole. They also expect the work
// area to cut a screen only where it reaches further in than the struts along the same edge, as
// with a top edge at 27 and no top strut.
INSTANTIATE_TEST_SUITE_P(
    PanelStruts, FreeAreas,
    testing::Values(
        Case{"no panels: whole screens", {kLeft, kRight}, kSideBySide, {}, std::nullopt, {kLeft, kRight}},
        Case{"a bottom panel on the left monitor only (as tint2 sets it)",
             {kLeft, kRight},
             kSideBySide,
             {partial({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 959})},
             QRect(0, 0, 1920, 1048), // the window manager's one rectangle, wrong for the right monitor
             {QRect(0, 0, 960, 1048), kRight}},
        Case{"a bottom panel on the right monitor only",
             {kLeft, kRight},
             kSideBySide,
             {partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 960, 1919})},
             std::nullopt,
             {kLeft, QRect(960, 0, 960, 1040)}},
        Case{"a top panel spanning only part of the right monitor",
             {kLeft, kRight},
             kSideBySide,
             {partial({0, 0, 24, 0, 0, 0, 0, 0, 1200, 1400, 0, 0})},
             std::nullopt,
             {kLeft, QRect(960, 24, 960, 1056)}},
        Case{"a dock at the left edge of the left monitor",
             {kLeft, kRight},
             kSideBySide,
             {partial({48, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
             std::nullopt,
             {QRect(48, 0, 912, 1080), kRight}},
        Case{"a dock at the right edge of the right monitor",
             {kLeft, kRight},
             kSideBySide,
             {partial({0, 64, 0, 0, 0, 0, 100, 900, 0, 0, 0, 0})},
             std::nullopt,
             {kLeft, QRect(960, 0, 896, 1080)}},
        Case{"a dock at the inner left edge of the right monitor reaches across the left one",
             {kLeft, kRight},
             kSideBySide,
             {partial({960 + 50, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
             std::nullopt,
             {kLeft, QRect(1010, 0, 910, 1080)}},
        Case{"...and leaves the left one's own panel in place",
             {kLeft, kRight},
             kSideBySide,
             {partial({960 + 50, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0}),
              partial({0, 0, 24, 0, 0, 0, 0, 0, 0, 959, 0, 0})},
             std::nullopt,
             {QRect(0, 24, 960, 1056), QRect(1010, 0, 910, 1080)}},
        Case{"a dock at the inner right edge of the left monitor reaches across the right one",
             {kLeft, kRight},
             kSideBySide,
             {partial({0, 960 + 30, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0})},
             std::nullopt,
             {QRect(0, 0, 930, 1080), kRight}},
        Case{"stacked monitors: a bottom panel of the upper one reaches across the lower one",
             {kUpper, kLower},
             kStacked,
             {partial({0, 0, 0, 1080 + 32, 0, 0, 0, 0, 0, 0, 0, 1919})},
             std::nullopt,
             {QRect(0, 0, 1920, 1048), kLower}},
        Case{"stacked monitors: a top panel of the lower one reaches across the upper one",
             {kUpper, kLower},
             kStacked,
             {partial({0, 0, 1080 + 30, 0, 0, 0, 0, 0, 0, 1919, 0, 0})},
             std::nullopt,
             {kUpper, QRect(0, 1110, 1920, 1050)}},
        Case{"two panels on one monitor, and one on the other",
             {kLeft, kRight},
             kSideBySide,
             {partial({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 959}),
              partial({0, 0, 28, 0, 0, 0, 0, 0, 0, 959, 0, 0}),
              partial({0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 960, 1919})},
             std::nullopt,
             {QRect(0, 28, 960, 1020), QRect(960, 0, 960, 1060)}},
        Case{"the old property's band runs along the whole edge, over both monitors",
             {kLeft, kRight},
             kSideBySide,
             {full({0, 0, 0, 32})},
             std::nullopt,
             {QRect(0, 0, 960, 1048), QRect(960, 0, 960, 1048)}},
        Case{"one monitor: the panel's strut",
             {kUpper},
             QSize(1920, 1080),
             {partial({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 1919})},
             QRect(0, 0, 1920, 1048),
             {QRect(0, 0, 1920, 1048)}},
        Case{"no struts: the window manager's work area",
             {kLeft, kRight},
             kSideBySide,
             {partial({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}, // an autohidden panel reserves nothing
             QRect(10, 20, 1900, 1000),
             {QRect(10, 20, 950, 1000), QRect(960, 20, 950, 1000)}},
        Case{"fluxbox: its tool bar along the top sets no strut, the panel at the bottom does",
             {kUpper},
             QSize(1920, 1080),
             {partial({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 1919})},
             QRect(0, 27, 1920, 1021),
             {QRect(0, 27, 1920, 1021)}},
        Case{"a tool bar without a strut cuts every monitor, the panel only its own",
             {kLeft, kRight},
             kSideBySide,
             {partial({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 959})},
             QRect(0, 27, 1920, 1021),
             {QRect(0, 27, 960, 1021), QRect(960, 27, 960, 1053)}},
        Case{"a work area further in than the strut along the same edge",
             {kUpper},
             QSize(1920, 1080),
             {partial({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 1919})},
             QRect(0, 0, 1920, 1030),
             {QRect(0, 0, 1920, 1030)}},
        Case{"monitors of different sizes: a panel on the smaller one leaves the taller one whole",
             {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)},
             QSize(3200, 1080),
             {partial({0, 0, 0, 56 + 32, 0, 0, 0, 0, 0, 0, 1920, 3199})},
             QRect(0, 0, 3200, 992), // the one rectangle, cut by the deepest band
             {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 992)}},
        Case{"a work area outside every screen is no help",
             {kLeft},
             kSideBySide,
             {},
             QRect(3000, 0, 10, 10),
             {kLeft}},
        Case{"bands that meet across a screen leave it whole",
             {kLeft},
             QSize(960, 1080),
             {partial({500, 500, 0, 0, 0, 1079, 0, 1079, 0, 0, 0, 0})},
             std::nullopt,
             {kLeft}},
        Case{"a range that ends before it starts reserves nothing",
             {kLeft, kRight},
             kSideBySide,
             {partial({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 959, 0})},
             std::nullopt,
             {kLeft, kRight}},
        Case{"a screen at a scale: the rows and columns are the root's pixels",
             {QRect(0, 0, 1920, 1080), QRect(1920, 0, 3840, 2160)},
             QSize(5760, 2160),
             {partial({0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 1920, 5759})},
             std::nullopt,
             {QRect(0, 0, 1920, 1080), QRect(1920, 0, 3840, 2096)}}));

// fromPartial wants exactly twelve values and fromFull exactly four; any other length gives no
// strut, and a valid list is kept field for field in property order.
TEST(PanelStruts, PropertyValuesOfTheWrongLengthAreNoStrut) {
    EXPECT_FALSE(Strut::fromPartial({0, 0, 0, 32}));
    EXPECT_FALSE(Strut::fromPartial({}));
    EXPECT_FALSE(Strut::fromFull({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 1919}));
    EXPECT_EQ(Strut::fromPartial({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
              (Strut{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(PanelStruts, AbsurdlyLargeValuesStayWithinTheRoot) {
    // A cardinal past int's range must neither wrap to a negative band nor overflow.
    const auto free =
        PanelStruts::freeAreas({kLeft, kRight}, kSideBySide,
                               {partial({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu})}, std::nullopt);
    // The bottom band's end of 0xFFFFFFFF is held to the root, so the band runs along both
    // monitors and each loses 32 rows.
    EXPECT_EQ(free, (std::vector<QRect>{QRect(0, 0, 960, 1048), QRect(960, 0, 960, 1048)}));
}

} // namespace
