/*
 * Checks the enum helpers of the drawing model. fromRaw parses only exact raw strings. allCases
 * lists each enum's cases in declaration order. duration, factor, displayName, rawValue and
 * systemImage derive fixed values from one case. The tests need no setup and share no state;
 * Hotkeys.h supplies HotkeyAction, which goes through the same helpers.
 */
#include "model/DrawingTypes.h"
#include "model/Hotkeys.h"

#include <gtest/gtest.h>

namespace {

// fromRaw returns an empty optional rather than a fallback case, so EXPECT_FALSE on its result
// checks a failed parse, while EXPECT_EQ compares the case it holds.
TEST(DrawingTypes, RawValuesMatchExactlyAndNothingElse) {
    EXPECT_EQ(fromRaw<DrawingTool>("pen"), DrawingTool::pen);
    EXPECT_EQ(fromRaw<AutoEraseTimer>("2s"), AutoEraseTimer::twoSeconds);
    EXPECT_EQ(fromRaw<MagnificationFactor>("1.5x"), MagnificationFactor::x1_5);
    EXPECT_EQ(fromRaw<ClickAnimationType>("ripple"), ClickAnimationType::ripple);
    EXPECT_EQ(fromRaw<HotkeyAction>("undo"), HotkeyAction::undo);

    // Display names, case variants, blanks and case identifiers are no raw values.
    EXPECT_FALSE(fromRaw<DrawingTool>("Pen"));
    EXPECT_FALSE(fromRaw<DrawingTool>(" pen"));
    EXPECT_FALSE(fromRaw<DrawingTool>(""));
    EXPECT_FALSE(fromRaw<AutoEraseTimer>("2 Seconds"));
    // The case identifier twoSeconds differs from its raw value "2s", so raw values cannot be
    // derived from case names.
    EXPECT_FALSE(fromRaw<AutoEraseTimer>("twoSeconds"));
    EXPECT_FALSE(fromRaw<MagnificationFactor>("1.5X"));
    EXPECT_FALSE(fromRaw<MagnificationFactor>("1.5"));
    EXPECT_FALSE(fromRaw<MagnificationFactor>("x1_5"));
    EXPECT_FALSE(fromRaw<ClickAnimationType>("Ripple"));
    EXPECT_FALSE(fromRaw<HotkeyAction>("Undo"));
}

TEST(DrawingTypes, AllCasesKeepDeclarationOrder) {
    using enum DrawingTool;
    // The using enum lets the first list name DrawingTool cases unqualified; comparing whole
    // vectors catches both a missing case and a reordered one.
    EXPECT_EQ(allCases<DrawingTool>(),
              (std::vector<DrawingTool>{pen, highlighter, eraser, text, rectangle, circle, line, arrow}));
    EXPECT_EQ(allCases<HaloShape>(),
              (std::vector<HaloShape>{HaloShape::ring, HaloShape::squircle, HaloShape::rhombus}));
    EXPECT_EQ(allCases<ClickAnimationType>(),
              (std::vector<ClickAnimationType>{ClickAnimationType::pulse, ClickAnimationType::ripple,
                                               ClickAnimationType::none}));
    EXPECT_EQ(allCases<AutoEraseTimer>(),
              (std::vector<AutoEraseTimer>{AutoEraseTimer::off, AutoEraseTimer::twoSeconds,
                                           AutoEraseTimer::fiveSeconds, AutoEraseTimer::tenSeconds}));
    EXPECT_EQ(allCases<MagnificationFactor>(),
              (std::vector<MagnificationFactor>{MagnificationFactor::x1_5, MagnificationFactor::x2,
                                                MagnificationFactor::x4, MagnificationFactor::x8}));
    // For HotkeyAction only the count and the last case are pinned: adding any action breaks the
    // first check, and adding one after redo also breaks the second.
    EXPECT_EQ(allCases<HotkeyAction>().size(), 8u);
    EXPECT_EQ(allCases<HotkeyAction>().back(), HotkeyAction::redo);
}

TEST(DrawingTypes, DerivedValues) {
    // off yields nullopt rather than 0, while the other timers give their seconds as a double, so
    // "10s" maps to 10.0.
    EXPECT_EQ(duration(AutoEraseTimer::off), std::nullopt);
    EXPECT_EQ(duration(AutoEraseTimer::twoSeconds), 2.0);
    EXPECT_EQ(duration(AutoEraseTimer::tenSeconds), 10.0);
    EXPECT_EQ(factor(MagnificationFactor::x1_5), 1.5);
    EXPECT_EQ(factor(MagnificationFactor::x8), 8.0);
    EXPECT_EQ(displayName(MagnificationFactor::x1_5), "1.5x");
    EXPECT_EQ(displayName(AutoEraseTimer::tenSeconds), "10 Seconds");
    EXPECT_EQ(displayName(ClickAnimationType::none), "None");
    EXPECT_EQ(displayName(HotkeyAction::toggleCursorHalo), "Toggle Cursor Halo");
    EXPECT_EQ(rawValue(AutoEraseTimer::tenSeconds), "10s");
    EXPECT_EQ(systemImage(DrawingTool::line), "line.diagonal");
    EXPECT_EQ(systemImage(DrawingTool::text), "textformat");
    // Shapes and tools share raw strings but stay different types.
    EXPECT_EQ(rawValue(ShapeType::line), rawValue(DrawingTool::line));
}

} // namespace
