#pragma once

#include "platform/Cancellable.h"

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

// A two-way binding of a control to one published value: read it, assign it,
// and hear the current value at once and then every assignment.
template <typename T> struct Binding {
    using Callback = std::function<void(const T &)>;

    std::function<T()> get;
    std::function<void(const T &)> set;
    std::function<Cancellable(Callback)> subscribe;
};

// A binding straight to a settings option or a manager's published property.
template <typename Property> auto bindingTo(Property &property) {
    using T = std::decay_t<decltype(property.get())>;
    return Binding<T>{
        [&property] { return property.get(); },
        [&property](const T &value) { property.set(value); },
        [&property](typename Binding<T>::Callback callback) { return property.subscribe(std::move(callback)); },
    };
}

// Keeps `token` until `owner` is destroyed, so a control's subscription ends
// with the control and its callback never reaches a deleted widget.
void holdSubscription(QObject *owner, Cancellable token);

// Runs `action` with the new value of a watched flag after it changed, as a
// view's change handler does: checked on the next turn of the event loop
// (after the change and its reactions are done), against the value seen at
// the previous check, starting from the value at construction. So the first
// value never runs the action, and a flag flipped and flipped back within one
// turn runs nothing. Ends with its parent.
class FlagChangeAction : public QObject {
    Q_OBJECT

public:
    FlagChangeAction(Binding<bool> flag, std::function<void(bool)> action, QObject *parent);

    // Checks now instead of on the next turn.
    void check();

private:
    Binding<bool> m_flag;
    std::function<void(bool)> m_action;
    bool m_seen = false;
    bool m_scheduled = false;
    Cancellable m_subscription;
};
