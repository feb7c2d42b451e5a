/*
 * Both functions post a task to the event loop of the context object's thread. A null context
 * falls back to the application object, which ties the task to the application's life.
 */
#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

namespace MainQueue {

namespace {
const QObject *contextOrApp(const QObject *context) {
    return context ? context : QCoreApplication::instance();
}
} // namespace

void async(const QObject *context, std::function<void()> task) {
    QMetaObject::invokeMethod(const_cast<QObject *>(contextOrApp(context)), std::move(task),
                              Qt::QueuedConnection);
}

void asyncAfter(const QObject *context, double seconds, std::function<void()> task) {
    // Zero, negative or NaN seconds give 0 ms, the next turn; 0.0016 s rounds to 2 ms.
    const int ms = seconds > 0 ? static_cast<int>(std::lround(seconds * 1000.0)) : 0;
    QTimer::singleShot(ms, contextOrApp(context), std::move(task));
}

} // namespace MainQueue
