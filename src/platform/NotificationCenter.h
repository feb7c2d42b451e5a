#pragma once

#include "platform/Cancellable.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Named commands without payload, posted and observed on the main thread.
class NotificationCenter {
public:
    enum class Delivery {
        Direct,   // the observer runs inside post()
        Deferred, // the observer runs in a later turn of the main loop
    };

    static NotificationCenter &defaultCenter();

    // Observes `name` from any sender until the returned token is dropped.
    [[nodiscard]] Cancellable addObserver(const QString &name, std::function<void()> handler,
                                          Delivery delivery = Delivery::Direct);

    void post(const QString &name);

    std::size_t observerCount(const QString &name) const;

private:
    struct Observer {
        std::function<void()> handler;
        Delivery delivery;
        bool active;
    };
    using List = std::vector<std::shared_ptr<Observer>>;
    std::shared_ptr<std::map<QString, List>> m_observers = std::make_shared<std::map<QString, List>>();
};
