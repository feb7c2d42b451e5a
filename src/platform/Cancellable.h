#pragma once

#include <functional>
#include <utility>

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
