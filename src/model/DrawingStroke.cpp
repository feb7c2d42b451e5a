/*
 * Builds a stroke from drawn points and converts it to and from a JSON object. toJson writes the
 * required members and adds each optional shape or text member only when it is set. fromJson
 * rejects the whole stroke if a required member is missing or malformed, if any point fails to
 * decode, or if an optional member is present but does not decode, so a stroke is read whole or
 * not at all.
 */
#include "model/DrawingStroke.h"

#include <QJsonArray>

DrawingStroke::DrawingStroke(const Color &color, double lineWidth, DrawingTool tool,
                             const std::vector<QPointF> &points)
    : color(color), lineWidth(lineWidth), tool(tool) {
    // Reserving first means copying the points allocates only once.
    this->points.reserve(points.size());
    for (const QPointF &p : points)
        this->points.emplace_back(p);
}

std::vector<QPointF> DrawingStroke::cgPoints() const {
    std::vector<QPointF> result;
    result.reserve(points.size());
    for (const CodablePoint &p : points)
        result.push_back(p.cgPoint());
    return result;
}

std::optional<QRectF> DrawingStroke::cgShapeRect() const {
    // An unset rectangle stays absent rather than becoming a zero rectangle.
    return shapeRect ? std::optional(shapeRect->cgRect()) : std::nullopt;
}

std::optional<QPointF> DrawingStroke::cgShapeStartPoint() const {
    return shapeStartPoint ? std::optional(shapeStartPoint->cgPoint()) : std::nullopt;
}

std::optional<QPointF> DrawingStroke::cgShapeEndPoint() const {
    return shapeEndPoint ? std::optional(shapeEndPoint->cgPoint()) : std::nullopt;
}

QJsonObject DrawingStroke::toJson() const {
    QJsonArray pointArray;
    for (const CodablePoint &p : points)
        pointArray.append(p.toJson());
    // The timestamp is written in UTC with milliseconds, so reading it back keeps the same instant
    // to the millisecond.
    QJsonObject o{{"id", id.toString(QUuid::WithoutBraces).toUpper()},
                  {"points", pointArray},
                  {"color", color.toJson()},
                  {"lineWidth", lineWidth},
                  {"tool", rawValue(tool)},
                  {"isShape", isShape},
                  {"timestamp", timestamp.toUTC().toString(Qt::ISODateWithMs)}};
    // Unset members are left out entirely, which fromJson reads back as absent.
    if (shapeType)
        o.insert("shapeType", rawValue(*shapeType));
    if (shapeRect)
        o.insert("shapeRect", shapeRect->toJson());
    if (shapeStartPoint)
        o.insert("shapeStartPoint", shapeStartPoint->toJson());
    if (shapeEndPoint)
        o.insert("shapeEndPoint", shapeEndPoint->toJson());
    if (textContent)
        o.insert("textContent", *textContent);
    if (fontSize)
        o.insert("fontSize", *fontSize);
    return o;
}

namespace {

// An optional member: absent is fine, present must decode.
template <typename T, typename Decode>
bool decodeOptional(const QJsonObject &o, const char *key, std::optional<T> &out, Decode decode) {
    // Absent leaves out untouched and succeeds; present but undecodable sets out to nothing and
    // fails.
    if (!o.contains(QLatin1String(key)))
        return true;
    out = decode(o.value(QLatin1String(key)));
    return out.has_value();
}

} // namespace

std::optional<DrawingStroke> DrawingStroke::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    DrawingStroke s;
    // An id that is missing or unparseable gives the null id, which the check below rejects.
    s.id = QUuid::fromString(o.value("id").toString());
    const auto color = CodableColor::fromJson(o.value("color"));
    const auto lineWidth = json::number(o, "lineWidth");
    const auto tool = fromRaw<DrawingTool>(o.value("tool").toString());
    // A missing or malformed timestamp gives an invalid date, which is rejected below.
    s.timestamp = QDateTime::fromString(o.value("timestamp").toString(), Qt::ISODateWithMs);
    // isShape must be a real boolean and points a real array, though the array may be empty.
    if (s.id.isNull() || !color || !lineWidth || !tool || !o.value("isShape").isBool() ||
        !o.value("points").isArray() || !s.timestamp.isValid())
        return std::nullopt;
    s.color = *color;
    s.lineWidth = *lineWidth;
    s.tool = *tool;
    s.isShape = o.value("isShape").toBool();
    // A single bad point rejects the whole stroke.
    for (const QJsonValue &p : o.value("points").toArray()) {
        const auto point = CodablePoint::fromJson(p);
        if (!point)
            return std::nullopt;
        s.points.push_back(*point);
    }
    const auto text = [](const QJsonValue &v) {
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    };
    // Any JSON number is accepted as a font size.
    const auto number = [](const QJsonValue &v) {
        return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
    };
    const auto shape = [](const QJsonValue &v) { return fromRaw<ShapeType>(v.toString()); };
    // Checked in order, stopping at the first optional member that is present but does not decode.
    if (!decodeOptional(o, "shapeType", s.shapeType, shape) ||
        !decodeOptional(o, "shapeRect", s.shapeRect, CodableRect::fromJson) ||
        !decodeOptional(o, "shapeStartPoint", s.shapeStartPoint, CodablePoint::fromJson) ||
        !decodeOptional(o, "shapeEndPoint", s.shapeEndPoint, CodablePoint::fromJson) ||
        !decodeOptional(o, "textContent", s.textContent, text) ||
        !decodeOptional(o, "fontSize", s.fontSize, number))
        return std::nullopt;
    return s;
}
