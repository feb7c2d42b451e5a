#pragma once

#include "platform/Cancellable.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A value that tells its subscribers about every assignment, equal or not.
// Subscribers hear the new value before it is stored (a subscriber that reads
// the property back still sees the old value), as observable properties do.
template <typename T> class Published {
public:
    using Callback = std::function<void(const T &)>;

    explicit Published(T initial = T{}) : m_value(std::move(initial)) {}
    Published(const Published &) = delete;
    Published &operator=(const Published &) = delete;

    const T &get() const { return m_value; }
    const T &operator()() const { return m_value; }

    // Publishes `value` to every subscriber, then stores it.
    void assign(T value) {
        // Copy the list: a callback may subscribe or cancel while we iterate.
        const auto subscribers = *m_subscribers;
        for (const auto &s : subscribers) {
            if (s->active)
                s->callback(value);
        }
        m_value = std::move(value);
    }

    // The current value arrives at once, then every later assignment.
    [[nodiscard]] Cancellable subscribe(Callback callback) {
        callback(m_value);
        return subscribeToChanges(std::move(callback));
    }

    // Every later assignment, without the current value.
    [[nodiscard]] Cancellable subscribeToChanges(Callback callback) {
        auto entry = std::make_shared<Subscriber>(Subscriber{std::move(callback), true});
        m_subscribers->push_back(entry);
        std::weak_ptr<List> list = m_subscribers;
        return Cancellable([list, entry] {
            entry->active = false;
            if (auto l = list.lock())
                std::erase(*l, entry);
        });
    }

    std::size_t subscriberCount() const { return m_subscribers->size(); }

private:
    struct Subscriber {
        Callback callback;
        bool active;
    };
    using List = std::vector<std::shared_ptr<Subscriber>>;

    T m_value;
    std::shared_ptr<List> m_subscribers = std::make_shared<List>();
};
