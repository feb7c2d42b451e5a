/*
 * Maps drawing enumerations to the values the interface and timers use: a symbol name for each
 * tool, seconds for each auto-erase choice and a lens factor for each magnification.
 */
#include "model/DrawingTypes.h"

QString systemImage(DrawingTool tool) {
    switch (tool) {
    case DrawingTool::pen:
        return QStringLiteral("pencil.tip");
    case DrawingTool::highlighter:
        return QStringLiteral("highlighter");
    case DrawingTool::eraser:
        return QStringLiteral("eraser");
    case DrawingTool::text:
        return QStringLiteral("textformat");
    case DrawingTool::rectangle:
        return QStringLiteral("rectangle");
    case DrawingTool::circle:
        return QStringLiteral("circle");
    case DrawingTool::line:
        return QStringLiteral("line.diagonal");
    case DrawingTool::arrow:
        return QStringLiteral("arrow.up.right");
    }
    // Each switch lists every case, so the trailing returns are reached only by a value outside
    // the enumerators, such as one cast from an integer; they give an empty name, no timer and an
    // unmagnified 1.0 respectively.
    return {};
}

std::optional<double> duration(AutoEraseTimer timer) {
    switch (timer) {
    case AutoEraseTimer::off:
        return std::nullopt;
    case AutoEraseTimer::twoSeconds:
        return 2.0;
    case AutoEraseTimer::fiveSeconds:
        return 5.0;
    case AutoEraseTimer::tenSeconds:
        return 10.0;
    }
    return std::nullopt;
}

double factor(MagnificationFactor magnification) {
    switch (magnification) {
    case MagnificationFactor::x1_5:
        return 1.5;
    case MagnificationFactor::x2:
        return 2.0;
    case MagnificationFactor::x4:
        return 4.0;
    case MagnificationFactor::x8:
        return 8.0;
    }
    return 1.0;
}
