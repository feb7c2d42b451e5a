#pragma once

#include <QObject>
#include <functional>

// Work for a later turn of the main event loop. A task bound to a context
// object is dropped when the context is destroyed before it runs.
namespace MainQueue {

// Runs `task` in a later turn of the main loop.
void async(const QObject *context, std::function<void()> task);

// Runs `task` on the main loop after `seconds`.
void asyncAfter(const QObject *context, double seconds, std::function<void()> task);

} // namespace MainQueue
