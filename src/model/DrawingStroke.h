#pragma once

#include "model/CodableRecords.h"
#include "model/DrawingTypes.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

// One committed annotation. Strokes are told apart by `id` only.
struct DrawingStroke {
    QUuid id = QUuid::createUuid();
    std::vector<CodablePoint> points;
    CodableColor color;
    double lineWidth = 0;
    DrawingTool tool = DrawingTool::pen;
    bool isShape = false;
    std::optional<ShapeType> shapeType;
    std::optional<CodableRect> shapeRect;
    std::optional<CodablePoint> shapeStartPoint;
    std::optional<CodablePoint> shapeEndPoint;
    std::optional<QString> textContent;
    std::optional<double> fontSize;
    QDateTime timestamp = QDateTime::currentDateTimeUtc();

    // Builds a stroke from interface types; the colour is kept as its components.
    DrawingStroke(const Color &color, double lineWidth, DrawingTool tool,
                  const std::vector<QPointF> &points = {});
    DrawingStroke() = default;

    std::vector<QPointF> cgPoints() const;
    std::optional<QRectF> cgShapeRect() const;
    std::optional<QPointF> cgShapeStartPoint() const;
    std::optional<QPointF> cgShapeEndPoint() const;
    Color swiftUIColor() const { return color.color(); }

    // The coding form: the six optional fields are left out when absent.
    QJsonObject toJson() const;
    static std::optional<DrawingStroke> fromJson(const QJsonValue &value);
};
