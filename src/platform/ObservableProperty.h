#pragma once

#include "platform/Published.h"

#include <functional>
#include <utility>

// A published property of an observable object: every assignment, equal or
// not, first announces the coming change (`willChange`, then the value to the
// subscribers), then stores the value, then runs the owner's reaction.
template <typename T> class ObservableProperty {
public:
    ObservableProperty(T initial, std::function<void()> willChange, std::function<void()> didSet = {})
        : m_value(std::move(initial)), m_willChange(std::move(willChange)), m_didSet(std::move(didSet)) {}
    ObservableProperty(const ObservableProperty &) = delete;
    ObservableProperty &operator=(const ObservableProperty &) = delete;

    const T &get() const { return m_value.get(); }
    const T &operator()() const { return m_value.get(); }

    void set(T value) {
        if (m_willChange)
            m_willChange();
        m_value.assign(std::move(value));
        if (m_didSet)
            m_didSet();
    }

    // The current value at once, then every assignment (before it is stored).
    [[nodiscard]] Cancellable subscribe(typename Published<T>::Callback callback) {
        return m_value.subscribe(std::move(callback));
    }
    [[nodiscard]] Cancellable subscribeToChanges(typename Published<T>::Callback callback) {
        return m_value.subscribeToChanges(std::move(callback));
    }

private:
    Published<T> m_value;
    std::function<void()> m_willChange;
    std::function<void()> m_didSet;
};
