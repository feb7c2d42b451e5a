#include "platform/Screens.h"

#include "platform/NotificationCenter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace Screens {

namespace {

std::optional<std::vector<ScreenInfo>> &testScreens() {
    static std::optional<std::vector<ScreenInfo>> screens;
    return screens;
}

// The primary screen's Qt geometry, which anchors the conversion.
QRectF primaryQtGeometry() {
    if (const auto &test = testScreens(); test && !test->empty())
        return toQt(test->front().frame);
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary->geometry();
    return {};
}

// The bottom edge of the primary screen in Qt coordinates: y = 0 of ours.
double baseline() {
    if (const auto &test = testScreens(); test && !test->empty())
        return test->front().frame.height(); // test screens are laid out with primary at Qt (x, 0)
    const QRectF primary = primaryQtGeometry();
    return primary.y() + primary.height();
}

double originX() {
    if (const auto &test = testScreens(); test && !test->empty())
        return 0;
    return primaryQtGeometry().x();
}

ScreenInfo infoFor(QScreen *screen, quint32 index) {
    ScreenInfo info;
    info.frame = fromQt(QRectF(screen->geometry()));
    info.visibleFrame = fromQt(QRectF(screen->availableGeometry()));
    info.backingScaleFactor = screen->devicePixelRatio();
    info.displayNumber = index + 1;
    info.name = screen->name();
    info.qscreen = screen;
    return info;
}

} // namespace

QPointF fromQt(const QPointF &p) {
    return {p.x() - originX(), baseline() - p.y()};
}

QPointF toQt(const QPointF &p) {
    return {p.x() + originX(), baseline() - p.y()};
}

QRectF fromQt(const QRectF &r) {
    return {r.x() - originX(), baseline() - (r.y() + r.height()), r.width(), r.height()};
}

QRectF toQt(const QRectF &r) {
    return {r.x() + originX(), baseline() - (r.y() + r.height()), r.width(), r.height()};
}

std::vector<ScreenInfo> screens() {
    if (const auto &test = testScreens())
        return *test;
    std::vector<ScreenInfo> result;
    QScreen *primary = QGuiApplication::primaryScreen();
    const auto all = QGuiApplication::screens();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i] == primary)
            result.insert(result.begin(), infoFor(all[i], quint32(i)));
        else
            result.push_back(infoFor(all[i], quint32(i)));
    }
    return result;
}

std::optional<ScreenInfo> mainScreen() {
    const auto all = screens();
    if (all.empty())
        return std::nullopt;
    return all.front();
}

void setTestScreens(const std::vector<QRectF> &qtGeometries, double scaleFactor) {
    if (qtGeometries.empty()) {
        testScreens().reset();
        return;
    }
    std::vector<ScreenInfo> result;
    const double primaryBottom = qtGeometries.front().y() + qtGeometries.front().height();
    const double primaryLeft = qtGeometries.front().x();
    for (std::size_t i = 0; i < qtGeometries.size(); ++i) {
        const QRectF &g = qtGeometries[i];
        ScreenInfo info;
        info.frame = QRectF(g.x() - primaryLeft, primaryBottom - (g.y() + g.height()), g.width(), g.height());
        info.visibleFrame = info.frame;
        info.backingScaleFactor = scaleFactor;
        info.displayNumber = quint32(i + 1);
        info.name = QStringLiteral("test-%1").arg(i);
        result.push_back(info);
    }
    testScreens() = result;
}

QPointF mouseLocation() {
    return fromQt(QPointF(QCursor::pos()));
}

void postScreenChanges() {
    static bool installed = false;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (installed || !app)
        return;
    installed = true;
    const auto post = [] { NotificationCenter::defaultCenter().post(didChangeScreenParametersNotification); };
    const auto watch = [post](QScreen *screen) {
        QObject::connect(screen, &QScreen::geometryChanged, screen, post);
        QObject::connect(screen, &QScreen::availableGeometryChanged, screen, post);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, app, [watch, post](QScreen *screen) {
        watch(screen);
        post();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, post);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, post);
}

} // namespace Screens
