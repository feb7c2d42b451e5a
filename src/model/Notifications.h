#pragma once

#include <QString>

// Commands between parts that do not hold each other, posted on
// NotificationCenter::defaultCenter() without payload. Each name's string
// equals its identifier.
namespace Notifications {

inline const QString toggleAnnotation = QStringLiteral("toggleAnnotation");
inline const QString toggleWhiteboard = QStringLiteral("toggleWhiteboard");
inline const QString toggleCursorHalo = QStringLiteral("toggleCursorHalo");
inline const QString toggleSpotlight = QStringLiteral("toggleSpotlight");
inline const QString toggleZoom = QStringLiteral("toggleZoom");
inline const QString clearAnnotations = QStringLiteral("clearAnnotations");
inline const QString undoAnnotation = QStringLiteral("undoAnnotation");
inline const QString redoAnnotation = QStringLiteral("redoAnnotation");
inline const QString toolChanged = QStringLiteral("toolChanged");
inline const QString colorChanged = QStringLiteral("colorChanged");
inline const QString lineWidthChanged = QStringLiteral("lineWidthChanged");

} // namespace Notifications
