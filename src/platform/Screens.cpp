/*
 * Converts between Qt's top-left, y-down global geometry and the program's coordinates, whose
 * origin is the primary screen's bottom-left corner, and builds the ScreenInfo lists that the rest
 * of the program works with. screens() reads Qt's screens and, on X11, takes panel struts from
 * PanelWatcher to work out each visible frame. mainScreen() passes that list and currentFocus(),
 * which asks the X server through DesktopFocus, to pickMainScreen(). A process-wide TestScreens
 * value, once set, stands in for Qt's screens, the primary geometry and the focus in every one of
 * these paths. postScreenChanges() routes Qt's screen signals and panel changes into one
 * notification.
 */
#include "platform/Screens.h"

#include "platform/DesktopFocus.h"
#include "platform/NotificationCenter.h"
#include "platform/PanelStruts.h"
#include "platform/PanelWatcher.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace Screens {

namespace {

// Set by setTestScreens and setTestFocus. A non-null focusedWidget means one of the program's own
// windows has the focus, and currentFocus then ignores qtFocusedWindow.
struct TestScreens {
    QRectF primaryQtGeometry;
    std::vector<ScreenInfo> screens;
    std::optional<QRectF> qtFocusedWindow;
    std::optional<QPointF> qtPointer;
    const QWidget *focusedWidget = nullptr;
};

// One per process. It stays empty until setTestScreens gets a non-empty list, and an empty list
// empties it again.
std::optional<TestScreens> &testScreens() {
    static std::optional<TestScreens> screens;
    return screens;
}

// Every window of the program, the overlay, the settings window and the
// toolbar's menus among them: none of them is where the slides are.
std::vector<std::uint32_t> ownWindowIds() {
    // Only windows that already have a native handle are listed, since a window without one has no
    // id on the server.
    std::vector<std::uint32_t> ids;
    for (const QWindow *window : QGuiApplication::allWindows())
        if (window->handle())
            ids.push_back(std::uint32_t(window->winId()));
    return ids;
}

// What decides the main screen, in global coordinates.
struct Focus {
    std::optional<QRectF> focusedWindow; // another program's
    bool ownWindowFocused = false;
    std::optional<QPointF> pointer;
};

// With test screens set, the test values are used and the server is never asked. Otherwise every
// native value goes through nativeToQt and then fromQt.
Focus currentFocus() {
    Focus focus;
    if (const auto &test = testScreens()) {
        if (test->qtFocusedWindow && !test->focusedWidget)
            focus.focusedWindow = fromQt(*test->qtFocusedWindow);
        focus.ownWindowFocused = test->focusedWidget != nullptr;
        if (test->qtPointer)
            focus.pointer = fromQt(*test->qtPointer);
        return focus;
    }
    // An empty result leaves every field unset, so pickMainScreen falls back to the primary
    // screen.
    const auto state = DesktopFocus::read(ownWindowIds());
    if (!state)
        return focus;
    focus.ownWindowFocused = state->ignoredWindowFocused;
    if (state->focusedWindow) {
        const QRect &native = *state->focusedWindow;
        const QPointF topLeft = nativeToQt(native.topLeft());
        // The far corner is topLeft plus size, not QRect::bottomRight, which is one pixel short: a
        // window at (0,0) sized 100x50 ends at (100,50), not at (99,49). Each corner is converted
        // by the screen that holds it.
        const QPointF bottomRight = nativeToQt(native.topLeft() + QPoint(native.width(), native.height()));
        focus.focusedWindow = fromQt(QRectF(topLeft, bottomRight));
    }
    if (state->pointer)
        focus.pointer = fromQt(nativeToQt(*state->pointer));
    return focus;
}

// The primary screen's Qt geometry anchors the conversion: its bottom-left
// corner is our origin.
QRectF primaryQtGeometry() {
    // Test screens bring their own primary geometry, so the conversions follow the test's layout.
    if (const auto &test = testScreens())
        return test->primaryQtGeometry;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary->geometry();
    return {};
}

// This is Qt's y of the primary screen's bottom edge. For a primary at (0,0) sized 1920x1080 it is
// 1080, so Qt y 0 becomes 1080 and Qt y 1080 becomes 0.
double baseline() {
    const QRectF primary = primaryQtGeometry();
    return primary.y() + primary.height();
}

double originX() {
    return primaryQtGeometry().x();
}

// A screen in the X server's device pixels: Qt keeps its top-left corner and
// scales what lies beyond it by the screen's ratio.
QRect nativeGeometry(const QScreen *screen) {
    // Only the size is scaled. A logical (1920,0) 1280x720 screen at ratio 2 becomes native
    // (1920,0) 2560x1440.
    const QRect logical = screen->geometry();
    return QRect(logical.topLeft(), logical.size() * screen->devicePixelRatio());
}

// This inverts nativeGeometry about the screen's corner. Native (1920,40) 2560x1400 on a screen at
// (1920,0) with ratio 2 gives (1920,20) 1280x700.
QRectF qtGeometry(const QScreen *screen, const QRect &native) {
    const QPointF origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    return QRectF(origin + QPointF(native.topLeft() - origin.toPoint()) / ratio,
                  QSizeF(native.size()) / ratio);
}

// Each screen less the panels on it, in Qt's geometry. Qt's own available
// geometry leaves panels in when there are several monitors, so on X11 it is
// worked out from the panels' struts.
std::vector<QRectF> qtFreeAreas(const QList<QScreen *> &all) {
    // Without a watcher, which is the case when not on X11, Qt's availableGeometry is used as it
    // stands. Otherwise freeAreas is relied on for one rectangle per screen, in the order of
    // `all`.
    std::vector<QRectF> result;
    PanelWatcher *panels = PanelWatcher::shared();
    if (!panels) {
        for (const QScreen *screen : all)
            result.push_back(QRectF(screen->availableGeometry()));
        return result;
    }
    std::vector<QRect> native;
    for (const QScreen *screen : all)
        native.push_back(nativeGeometry(screen));
    const auto free =
        PanelStruts::freeAreas(native, panels->rootSize(), panels->struts(), panels->workArea());
    for (int i = 0; i < all.size(); ++i)
        result.push_back(qtGeometry(all[i], free[std::size_t(i)]));
    return result;
}

// displayNumber counts from 1 in Qt's screen order. That order is not the primary-first order that
// screens() returns.
ScreenInfo infoFor(QScreen *screen, quint32 index, const QRectF &qtFreeArea) {
    ScreenInfo info;
    info.frame = fromQt(QRectF(screen->geometry()));
    info.visibleFrame = fromQt(qtFreeArea);
    info.backingScaleFactor = screen->devicePixelRatio();
    info.displayNumber = index + 1;
    info.name = screen->name();
    info.qscreen = screen;
    return info;
}

// The frames come in screens() order, so two lists compare screen by screen.
std::vector<QRectF> visibleFrames() {
    std::vector<QRectF> frames;
    for (const ScreenInfo &screen : screens())
        frames.push_back(screen.visibleFrame);
    return frames;
}

// What the last notification told of, so a panel change that leaves every
// visible frame as it was posts nothing.
std::vector<QRectF> &lastVisibleFrames() {
    // Written each time a notification is posted and when the panel watch is installed.
    static std::vector<QRectF> frames;
    return frames;
}

} // namespace

// x shifts by the primary's left edge, and y is mirrored about the baseline. With a primary at
// (0,0) sized 1920x1080, Qt (100,80) becomes (100,1000).
QPointF fromQt(const QPointF &p) {
    return {p.x() - originX(), baseline() - p.y()};
}

QPointF toQt(const QPointF &p) {
    return {p.x() + originX(), baseline() - p.y()};
}

// Qt's bottom edge becomes our y. Qt (0,0,100,50) on a 1080-high primary becomes (0,1030,100,50).
QRectF fromQt(const QRectF &r) {
    return {r.x() - originX(), baseline() - (r.y() + r.height()), r.width(), r.height()};
}

// The mirror is its own inverse, so y uses the same formula as in fromQt.
QRectF toQt(const QRectF &r) {
    return {r.x() + originX(), baseline() - (r.y() + r.height()), r.width(), r.height()};
}

// The primary screen moves to the front, and the other screens keep Qt's order.
std::vector<ScreenInfo> screens() {
    if (const auto &test = testScreens())
        return test->screens;
    std::vector<ScreenInfo> result;
    QScreen *primary = QGuiApplication::primaryScreen();
    const auto all = QGuiApplication::screens();
    const auto free = qtFreeAreas(all);
    for (int i = 0; i < all.size(); ++i) {
        ScreenInfo info = infoFor(all[i], quint32(i), free[std::size_t(i)]);
        if (all[i] == primary)
            result.insert(result.begin(), std::move(info));
        else
            result.push_back(std::move(info));
    }
    return result;
}

// The focus is asked for only when there is a screen to choose from.
std::optional<ScreenInfo> mainScreen() {
    const auto all = screens();
    if (all.empty())
        return std::nullopt;
    const Focus focus = currentFocus();
    return pickMainScreen(all, focus.focusedWindow, focus.pointer);
}

bool ownWindowHasFocus() {
    return currentFocus().ownWindowFocused;
}

// The strict greater-than means a window that overlaps no screen leaves best null and falls
// through to the pointer. Equal overlaps keep the earlier screen, which favours the primary.
std::optional<ScreenInfo> pickMainScreen(const std::vector<ScreenInfo> &all,
                                         const std::optional<QRectF> &focusedWindow,
                                         const std::optional<QPointF> &pointer) {
    if (all.empty())
        return std::nullopt;
    if (focusedWindow) {
        // The screen with the largest part of the window; the first of equals.
        const ScreenInfo *best = nullptr;
        double bestArea = 0;
        for (const ScreenInfo &screen : all) {
            const QRectF common = screen.frame.intersected(*focusedWindow);
            if (const double area = common.width() * common.height(); area > bestArea) {
                best = &screen;
                bestArea = area;
            }
        }
        if (best)
            return *best;
    }
    if (pointer) {
        if (auto under = screenAt(all, *pointer))
            return under;
    }
    return all.front();
}

// Left is inclusive and right exclusive; the lower edge, QRectF::top(), is excluded and the upper
// edge, bottom(), included. For frame (0,0,1920,1080), the point (0,1080) is inside, while (0,0)
// and (1920,500) are not.
std::optional<ScreenInfo> screenAt(const std::vector<ScreenInfo> &all, const QPointF &point) {
    // y grows upwards here: a screen's top edge is its largest y.
    for (const ScreenInfo &screen : all) {
        const QRectF &f = screen.frame;
        if (point.x() >= f.left() && point.x() < f.right() && point.y() > f.top() && point.y() <= f.bottom())
            return screen;
    }
    return std::nullopt;
}

std::optional<ScreenInfo> screenAt(const QPointF &point) {
    return screenAt(screens(), point);
}

// Each call builds a fresh list, so the match is moved out of a temporary.
std::optional<ScreenInfo> screenNamed(const QString &name) {
    for (ScreenInfo &screen : screens())
        if (screen.name == name)
            return std::move(screen);
    return std::nullopt;
}

// This does nothing while no test screens are set.
void setTestFocus(const std::optional<QRectF> &qtFocusedWindow, const std::optional<QPointF> &qtPointer,
                  const QWidget *focusedWidget) {
    if (auto &test = testScreens()) {
        test->qtFocusedWindow = qtFocusedWindow;
        test->qtPointer = qtPointer;
        test->focusedWidget = focusedWidget;
    }
}

// An empty list restores the real screens and with them the real focus.
void setTestScreens(const std::vector<QRectF> &qtGeometries, double scaleFactor,
                    const std::vector<QRectF> &qtAvailableGeometries) {
    if (qtGeometries.empty()) {
        testScreens().reset();
        return;
    }
    // The focus stays where the test put it while the screens change under it.
    TestScreens next;
    next.primaryQtGeometry = qtGeometries.front();
    if (const auto &previous = testScreens()) {
        next.qtFocusedWindow = previous->qtFocusedWindow;
        next.qtPointer = previous->qtPointer;
        next.focusedWidget = previous->focusedWidget;
    }
    // The stored value must be assigned before the loop, because fromQt reads the primary geometry
    // from testScreens() and would otherwise use the old baseline.
    testScreens() = std::move(next);
    for (std::size_t i = 0; i < qtGeometries.size(); ++i) {
        ScreenInfo info;
        info.frame = fromQt(qtGeometries[i]);
        // A screen without an available geometry gets its whole frame as its visible frame.
        info.visibleFrame = i < qtAvailableGeometries.size() ? fromQt(qtAvailableGeometries[i]) : info.frame;
        info.backingScaleFactor = scaleFactor;
        info.displayNumber = quint32(i + 1);
        info.name = QStringLiteral("test-%1").arg(i);
        testScreens()->screens.push_back(info);
    }
}

// The first screen whose native rectangle holds the point wins. On a screen at logical (1920,0)
// with ratio 2, native (2920,100) gives (2420,50). A point on no screen comes back unscaled.
QPointF nativeToQt(const QPoint &native) {
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRect nativeRect(logical.topLeft(), logical.size() * ratio);
        if (nativeRect.contains(native))
            return QPointF(logical.topLeft()) + QPointF(native - logical.topLeft()) / ratio;
    }
    return QPointF(native);
}

// The screen is chosen by the rectangle's centre in Qt geometry. The size is scaled and rounded by
// toSize. A rectangle whose centre lies on no screen is returned unchanged.
QRect qtToNative(const QRect &qtRect) {
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        if (!logical.contains(qtRect.center()))
            continue;
        const qreal ratio = screen->devicePixelRatio();
        const QPointF topLeft =
            QPointF(logical.topLeft()) + QPointF(qtRect.topLeft() - logical.topLeft()) * ratio;
        return QRect(topLeft.toPoint(), (QSizeF(qtRect.size()) * ratio).toSize());
    }
    return qtRect;
}

// The negated range test also sends NaN to 60. For example, 144 Hz gives floor(6.94) = 6, 60 Hz
// gives 16, and 0 gives 16.
int frameMilliseconds(double refreshRate) {
    if (!(refreshRate >= 24 && refreshRate <= 480))
        refreshRate = 60;
    return std::max(1, int(std::floor(1000 / refreshRate)));
}

// Without a QGuiApplication, in a core-only process or before one exists, there is no screen to
// ask and the result is 16.
int frameMilliseconds() {
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return frameMilliseconds(screen ? screen->refreshRate() : 0);
}

QPointF mouseLocation() {
    return fromQt(QPointF(QCursor::pos()));
}

// Without a GUI application it returns before setting `installed`, so a later call can still
// install.
void postScreenChanges() {
    static bool installed = false;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (installed || !app)
        return;
    installed = true;
    // The frames are recorded before posting, so the panel check below compares against what the
    // last notification told of.
    const auto post = [] {
        lastVisibleFrames() = visibleFrames();
        NotificationCenter::defaultCenter().post(didChangeScreenParametersNotification);
    };
    const auto watch = [post](QScreen *screen) {
        // The screen is the context object, so the connections end when the screen is destroyed.
        QObject::connect(screen, &QScreen::geometryChanged, screen, post);
        QObject::connect(screen, &QScreen::availableGeometryChanged, screen, post);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    // A new screen is watched first and then announced.
    QObject::connect(app, &QGuiApplication::screenAdded, app, [watch, post](QScreen *screen) {
        watch(screen);
        post();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, post);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, post);
    // Panels that come, go or move change the visible frames, and only those.
    if (PanelWatcher *panels = PanelWatcher::shared()) {
        // The baseline is set at install, so the first panel change is compared against the frames
        // present now.
        lastVisibleFrames() = visibleFrames();
        QObject::connect(panels, &PanelWatcher::changed, panels, [post] {
            if (visibleFrames() != lastVisibleFrames())
                post();
        });
    }
}

} // namespace Screens
