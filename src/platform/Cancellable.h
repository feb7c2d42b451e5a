#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Ends a subscription or an observation when it goes out of scope (or on cancel()).
// Move-only; a default-constructed token holds nothing.
class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Cancellable(Cancellable &&other) noexcept : m_cancel(std::exchange(other.m_cancel, nullptr)) {}
    Cancellable &operator=(Cancellable &&other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Cancellable(const Cancellable &) = delete;
    Cancellable &operator=(const Cancellable &) = delete;
    ~Cancellable() { cancel(); }

    void cancel() {
        if (auto fn = std::exchange(m_cancel, nullptr))
            fn();
    }
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// Keeps `observer` in `observers` until the returned token is cancelled. The
// list holds the only strong reference to it, so once the list is gone the
// token finds nothing to remove and leaves the list alone.
template <typename Observer>
[[nodiscard]] Cancellable keepObserver(std::vector<std::shared_ptr<Observer>> &observers, Observer observer) {
    auto record = std::make_shared<Observer>(std::move(observer));
    observers.push_back(record);
    return Cancellable([&observers, weak = std::weak_ptr(record)] {
        if (const auto kept = weak.lock())
            std::erase(observers, kept);
    });
}
