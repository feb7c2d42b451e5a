/*
 * Declares the drawing enumerations and gives each an EnumTable of rows holding its stored raw
 * string and shown name, along with lookups for tool symbols, erase delays and magnification
 * factors. Rows must follow declaration order and cover every case, because the raw and display
 * lookups search these tables and allCases copies them in row order.
 */
#pragma once

#include "model/StringEnum.h"

#include <optional>

enum class DrawingTool { pen, highlighter, eraser, text, rectangle, circle, line, arrow };
enum class ShapeType { rectangle, circle, line, arrow };
enum class HaloShape { ring, squircle, rhombus };
enum class ClickAnimationType { pulse, ripple, none };
enum class AutoEraseTimer { off, twoSeconds, fiveSeconds, tenSeconds };
enum class MagnificationFactor { x1_5, x2, x4, x8 };

template <> struct EnumTable<DrawingTool> {
    // The array size must equal both the row count and the number of enumerators. Tools and
    // ShapeType share the raw names rectangle, circle, line and arrow, so one such string parses
    // as either type.
    static constexpr std::array<EnumCase<DrawingTool>, 8> cases{{
        {DrawingTool::pen, "pen", "Pen"},
        {DrawingTool::highlighter, "highlighter", "Highlighter"},
        {DrawingTool::eraser, "eraser", "Eraser"},
        {DrawingTool::text, "text", "Text"},
        {DrawingTool::rectangle, "rectangle", "Rectangle"},
        {DrawingTool::circle, "circle", "Circle"},
        {DrawingTool::line, "line", "Line"},
        {DrawingTool::arrow, "arrow", "Arrow"},
    }};
};

// Shape kinds have no display name of their own.
template <> struct EnumTable<ShapeType> {
    static constexpr std::array<EnumCase<ShapeType>, 4> cases{{
        {ShapeType::rectangle, "rectangle", ""},
        {ShapeType::circle, "circle", ""},
        {ShapeType::line, "line", ""},
        {ShapeType::arrow, "arrow", ""},
    }};
};

template <> struct EnumTable<HaloShape> {
    static constexpr std::array<EnumCase<HaloShape>, 3> cases{{
        {HaloShape::ring, "ring", "Ring"},
        {HaloShape::squircle, "squircle", "Squircle"},
        {HaloShape::rhombus, "rhombus", "Rhombus"},
    }};
};

// Shown as the raw value with its first letter in upper case.
template <> struct EnumTable<ClickAnimationType> {
    static constexpr std::array<EnumCase<ClickAnimationType>, 3> cases{{
        {ClickAnimationType::pulse, "pulse", "Pulse"},
        {ClickAnimationType::ripple, "ripple", "Ripple"},
        {ClickAnimationType::none, "none", "None"},
    }};
};

template <> struct EnumTable<AutoEraseTimer> {
    // The raw values "2s", "5s" and "10s" differ from the identifiers, so a settings file holds
    // "2s" and fromRaw refuses "twoSeconds".
    static constexpr std::array<EnumCase<AutoEraseTimer>, 4> cases{{
        {AutoEraseTimer::off, "off", "Off"},
        {AutoEraseTimer::twoSeconds, "2s", "2 Seconds"},
        {AutoEraseTimer::fiveSeconds, "5s", "5 Seconds"},
        {AutoEraseTimer::tenSeconds, "10s", "10 Seconds"},
    }};
};

template <> struct EnumTable<MagnificationFactor> {
    // Raw and display strings are the same here; "1.5x" is what is stored, and factor() turns the
    // case into 1.5.
    static constexpr std::array<EnumCase<MagnificationFactor>, 4> cases{{
        {MagnificationFactor::x1_5, "1.5x", "1.5x"},
        {MagnificationFactor::x2, "2x", "2x"},
        {MagnificationFactor::x4, "4x", "4x"},
        {MagnificationFactor::x8, "8x", "8x"},
    }};
};

// The symbol that stands for a tool on buttons and in menus.
QString systemImage(DrawingTool tool);

// Seconds until a completed stroke is removed; none for `off`.
std::optional<double> duration(AutoEraseTimer timer);

// The lens magnification.
double factor(MagnificationFactor magnification);
