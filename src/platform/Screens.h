#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QScreen;
class QWidget;

// Screens in the program's global coordinates: points (device-independent
// pixels), origin at the bottom-left corner of the primary screen, y upwards.
// This is the one place that converts to and from Qt's top-left geometry.
struct ScreenInfo {
    QRectF frame;        // whole screen, global coordinates
    QRectF visibleFrame; // without the panels and docks on this screen
    double backingScaleFactor = 1.0;
    quint32 displayNumber = 0;
    QString name;
    QScreen *qscreen = nullptr; // null for screens set by tests

    bool operator==(const ScreenInfo &other) const {
        return frame == other.frame && visibleFrame == other.visibleFrame &&
               backingScaleFactor == other.backingScaleFactor && displayNumber == other.displayNumber &&
               name == other.name;
    }
};

namespace Screens {

// Every screen; the primary screen first.
std::vector<ScreenInfo> screens();

// The screen the user works on: the one that holds most of the window with the
// keyboard focus, else the one under the pointer, else the primary screen. The
// program's own windows never count as the focused one. On X11 this asks the
// server at each call, so it is asked when something comes on and at screen
// changes, never per frame or per pointer movement.
std::optional<ScreenInfo> mainScreen();
// Whether one of the program's own windows (the settings window, say) holds
// the keyboard focus: then nothing tells where the slides are. Asks the
// server as mainScreen() does.
bool ownWindowHasFocus();
// The choice behind mainScreen(), in global coordinates; `all` starts with the primary screen.
std::optional<ScreenInfo> pickMainScreen(const std::vector<ScreenInfo> &all,
                                         const std::optional<QRectF> &focusedWindow,
                                         const std::optional<QPointF> &pointer);

// The screen of `all` whose frame holds `point`; a screen owns its left and
// top edges, as it owns the first column and row of its pixels. None in a gap
// between screens.
std::optional<ScreenInfo> screenAt(const std::vector<ScreenInfo> &all, const QPointF &point);
std::optional<ScreenInfo> screenAt(const QPointF &point);
// The screen called `name` as it is now; none once it has gone.
std::optional<ScreenInfo> screenNamed(const QString &name);

// Tests replace the real screens with chosen ones (Qt geometry of each given
// in `qtGeometries`, the first being primary); an empty list restores the real ones.
// `qtAvailableGeometries` gives each screen's area without panels; a screen
// without an entry has none.
void setTestScreens(const std::vector<QRectF> &qtGeometries, double scaleFactor = 1.0,
                    const std::vector<QRectF> &qtAvailableGeometries = {});
// What mainScreen() sees while test screens are set, in Qt's geometry: the
// focused window's area, the pointer, and the program's own widget that holds
// the focus (null when another program's window does). Restoring the real
// screens forgets it.
void setTestFocus(const std::optional<QRectF> &qtFocusedWindow, const std::optional<QPointF> &qtPointer = {},
                  const QWidget *focusedWidget = nullptr);

// Conversions between Qt's global geometry (top-left origin, y down) and ours.
QPointF fromQt(const QPointF &qtPoint);
QPointF toQt(const QPointF &point);
QRectF fromQt(const QRectF &qtRect);
QRectF toQt(const QRectF &rect);

// Qt's global geometry and the X server's device pixels: Qt keeps each
// screen's top-left corner and scales what lies beyond it by the screen's ratio.
QPointF nativeToQt(const QPoint &native);
QRect qtToNative(const QRect &qtRect);

// One frame of a display refreshing `refreshRate` times a second, in whole
// milliseconds (rounded down); 60 Hz when the rate is missing or absurd.
int frameMilliseconds(double refreshRate);
// One frame of the primary screen.
int frameMilliseconds();

// The mouse cursor's location in global coordinates.
QPointF mouseLocation();

// Posted on the default notification centre whenever a screen is added or
// removed, a screen's geometry or the primary screen changes, or a panel that
// comes, goes or moves changes a screen's visible frame.
inline const QString didChangeScreenParametersNotification = QStringLiteral("screenParametersChanged");

// Starts posting didChangeScreenParametersNotification for Qt's screen
// signals; repeated calls do nothing more.
void postScreenChanges();

} // namespace Screens
