/*
 * Converts points, rectangles and colours to and from JSON objects of named numbers. Decoding
 * gives nothing unless the value is an object with every member present as a finite number; extra
 * members are ignored.
 */
#include "model/CodableRecords.h"

#include <cmath>

namespace json {

std::optional<double> number(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // isDouble is false for a missing key, a string, a boolean or null, so each of these gives
    // nothing.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

bool allFinite(std::initializer_list<double> values) {
    // True for an empty list.
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace json

QJsonObject CodablePoint::toJson() const {
    // Writes the fields as they are, without checking them.
    return {{"x", x}, {"y", y}};
}

std::optional<CodablePoint> CodablePoint::fromJson(const QJsonValue &value) {
    const QJsonObject o = value.toObject();
    const auto x = json::number(o, "x"), y = json::number(o, "y");
    // A non-object turns into an empty object, so its lookups already fail; the isObject test
    // rejects it outright as well.
    if (!value.isObject() || !x || !y)
        return std::nullopt;
    return CodablePoint(*x, *y);
}

QJsonObject CodableRect::toJson() const {
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

std::optional<CodableRect> CodableRect::fromJson(const QJsonValue &value) {
    const QJsonObject o = value.toObject();
    const auto x = json::number(o, "x"), y = json::number(o, "y");
    const auto w = json::number(o, "width"), h = json::number(o, "height");
    if (!value.isObject() || !x || !y || !w || !h)
        return std::nullopt;
    return CodableRect(*x, *y, *w, *h);
}

QJsonObject CodableColor::toJson() const {
    return {{"red", red}, {"green", green}, {"blue", blue}, {"alpha", alpha}};
}

std::optional<CodableColor> CodableColor::fromJson(const QJsonValue &value) {
    const QJsonObject o = value.toObject();
    const auto r = json::number(o, "red"), g = json::number(o, "green");
    const auto b = json::number(o, "blue"), a = json::number(o, "alpha");
    if (!value.isObject() || !r || !g || !b || !a)
        return std::nullopt;
    return CodableColor(*r, *g, *b, *a);
}
