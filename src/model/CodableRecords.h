#pragma once

#include "platform/Color.h"

#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <optional>

// Plain records of doubles that stand for points, rectangles and colours in
// strokes and stored options. They keep whatever they are given.

struct CodablePoint {
    double x = 0;
    double y = 0;

    CodablePoint() = default;
    CodablePoint(double x, double y) : x(x), y(y) {}
    explicit CodablePoint(const QPointF &point) : x(point.x()), y(point.y()) {}
    QPointF cgPoint() const { return {x, y}; }

    QJsonObject toJson() const;
    static std::optional<CodablePoint> fromJson(const QJsonValue &value);
};

struct CodableRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    CodableRect() = default;
    CodableRect(double x, double y, double width, double height) : x(x), y(y), width(width), height(height) {}
    explicit CodableRect(const QRectF &rect)
        : x(rect.x()), y(rect.y()), width(rect.width()), height(rect.height()) {}
    QRectF cgRect() const { return {x, y, width, height}; }

    QJsonObject toJson() const;
    static std::optional<CodableRect> fromJson(const QJsonValue &value);
};

struct CodableColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    CodableColor() = default;
    CodableColor(double red, double green, double blue, double alpha)
        : red(red), green(green), blue(blue), alpha(alpha) {}
    explicit CodableColor(const Color &color)
        : red(color.red), green(color.green), blue(color.blue), alpha(color.alpha) {}
    Color color() const { return {red, green, blue, alpha}; }

    // The colour object: "red", "green", "blue", "alpha", all required numbers.
    QJsonObject toJson() const;
    static std::optional<CodableColor> fromJson(const QJsonValue &value);
};

namespace json {

// A required member that is a finite number; nothing when missing or of another kind.
std::optional<double> number(const QJsonObject &object, const char *key);

// Whether every value would survive JSON encoding (no NaN or infinity).
bool allFinite(std::initializer_list<double> values);

} // namespace json
