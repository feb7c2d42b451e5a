#include "settings_ui/SettingsBindings.h"

#include "platform/MainQueue.h"

#include <utility>
#include <vector>

namespace {

// Holds the tokens of one object's subscriptions; destroyed with the object.
class SubscriptionHolder final : public QObject {
public:
    using QObject::QObject;
    std::vector<Cancellable> tokens;
};

} // namespace

void holdSubscription(QObject *owner, Cancellable token) {
    SubscriptionHolder *holder = nullptr;
    for (QObject *child : owner->children()) {
        if ((holder = dynamic_cast<SubscriptionHolder *>(child)))
            break;
    }
    if (!holder)
        holder = new SubscriptionHolder(owner);
    holder->tokens.push_back(std::move(token));
}

FlagChangeAction::FlagChangeAction(Binding<bool> flag, std::function<void(bool)> action, QObject *parent)
    : QObject(parent), m_flag(std::move(flag)), m_action(std::move(action)) {
    m_seen = m_flag.get();
    bool current = true; // the subscription hands over the current value first
    m_subscription = m_flag.subscribe([this, current](const bool &) mutable {
        if (std::exchange(current, false))
            return;
        // Subscribers hear a value before it is stored: look again once it is.
        if (m_scheduled)
            return;
        m_scheduled = true;
        MainQueue::async(this, [this] { check(); });
    });
}

void FlagChangeAction::check() {
    m_scheduled = false;
    const bool now = m_flag.get();
    if (now == m_seen)
        return;
    m_seen = now;
    m_action(now);
}
