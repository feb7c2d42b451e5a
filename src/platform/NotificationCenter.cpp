/*
 * Keeps a list of shared observer records per name, in a map the center holds through a
 * shared_ptr. Tokens hold that map only weakly, so cancelling after the center is gone just marks
 * the observer inactive. The active flag stops a cancelled observer from running later in the same
 * post or from a queued task.
 */
#include "platform/NotificationCenter.h"

#include "platform/MainQueue.h"

NotificationCenter &NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

Cancellable NotificationCenter::addObserver(const QString &name, std::function<void()> handler,
                                            Delivery delivery) {
    auto observer = std::make_shared<Observer>(Observer{std::move(handler), delivery, true});
    (*m_observers)[name].push_back(observer);
    std::weak_ptr<std::map<QString, List>> observers = m_observers;
    return Cancellable([observers, observer, name] {
        observer->active = false;
        if (auto map = observers.lock()) {
            auto it = map->find(name);
            if (it != map->end()) {
                std::erase(it->second, observer);
                // An emptied name is dropped, so post returns at once and observerCount gives 0.
                if (it->second.empty())
                    map->erase(it);
            }
        }
    });
}

void NotificationCenter::post(const QString &name) {
    auto it = m_observers->find(name);
    if (it == m_observers->end())
        return;
    const List observers = it->second; // observers may come and go during delivery
    for (const auto &observer : observers) {
        if (!observer->active)
            continue;
        if (observer->delivery == Delivery::Direct) {
            observer->handler();
        } else {
            // Held weakly, so a task queued before cancellation or destruction finds nothing to
            // run.
            std::weak_ptr<Observer> weak = observer;
            MainQueue::async(nullptr, [weak] {
                if (auto o = weak.lock(); o && o->active)
                    o->handler();
            });
        }
    }
}

std::size_t NotificationCenter::observerCount(const QString &name) const {
    auto it = m_observers->find(name);
    return it == m_observers->end() ? 0 : it->second.size();
}
