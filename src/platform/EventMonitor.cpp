/*
 * Keeps two lists of mouse monitors, one backend that feeds the global ones and one Qt watcher
 * shared by the local ones. Adding or removing a global monitor recomputes the union of masks and
 * tells the backend only when that union changes. Removal clears a monitor's active flag before
 * erasing it, so a delivery loop that runs over a copy of a list skips it. The backend is made on
 * first use, and InMemoryBackend lets tests report events that pass through frame pacing before
 * reaching the global monitors.
 */
#include "platform/EventMonitor.h"

#include "platform/Screens.h"
#include "platform/events/FramePacing.h"
#include "platform/events/QtMouseEvents.h"
#include "platform/events/X11PointerBackend.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>

namespace EventMonitor {

// Only the handler matching kind is set; kind also picks the list removeMonitor erases from.
class Monitor {
public:
    enum class Kind { global, local };
    Kind kind;
    EventMask mask;
    GlobalHandler global;
    LocalHandler local;
    // Delivery loops run over copies of the lists, so a removed monitor may still be met there;
    // this flag makes them skip it.
    bool active = true;
};

namespace {

struct Registry {
    std::vector<MonitorHandle> global;
    std::vector<MonitorHandle> local;
    // Local monitors share one watcher, which lives while any of them does.
    std::unique_ptr<events::QtMouseEventWatcher> localWatcher;
};

Registry &registry() {
    static Registry r;
    return r;
}

// The OR of all masks, 0 for none; leftMouseDown (bit 1) with mouseMoved (bit 5) gives 2 | 32 =
// 34.
EventMask unionMask(const std::vector<MonitorHandle> &monitors) {
    EventMask mask = 0;
    for (const auto &m : monitors)
        mask |= m->mask;
    return mask;
}

// Hands a Qt mouse event to the local monitors; true when one swallowed it.
bool deliverLocal(const MouseEvent &event) {
    const auto monitors = registry().local; // a handler may add or remove monitors
    for (const auto &m : monitors) {
        if (!m->active || !(m->mask & maskOf(event.type)))
            continue;
        // Only whether an event comes back matters here: an empty result stops the loop, so later
        // local monitors never see the event.
        if (!m->local(event))
            return true;
    }
    return false;
}

// What the program uses when the X server gives it no pointer events: the
// monitors stay silent, the mouse location is still right.
class SilentBackend final : public Backend {
public:
    // The mask is ignored: no event is ever delivered.
    void setGlobalMask(EventMask) override {}
    QPointF mouseLocation() const override { return Screens::mouseLocation(); }
};

std::unique_ptr<Backend> &activeBackend() {
    static std::unique_ptr<Backend> instance;
    return instance;
}

} // namespace

// A second monitor whose bits are already in the union adds nothing to it, so setGlobalMask is not
// called; calling backend() here may create the X11 backend.
MonitorHandle addGlobalMonitorForEvents(EventMask mask, GlobalHandler handler) {
    if (!handler || mask == 0)
        return nullptr;
    auto monitor = std::make_shared<Monitor>(Monitor{Monitor::Kind::global, mask, std::move(handler), {}});
    Registry &r = registry();
    const EventMask before = unionMask(r.global);
    r.global.push_back(monitor);
    if (unionMask(r.global) != before)
        backend().setGlobalMask(unionMask(r.global));
    return monitor;
}

MonitorHandle addLocalMonitorForEvents(EventMask mask, LocalHandler handler) {
    if (!handler || mask == 0)
        return nullptr;
    auto monitor = std::make_shared<Monitor>(Monitor{Monitor::Kind::local, mask, {}, std::move(handler)});
    Registry &r = registry();
    r.local.push_back(monitor);
    // The first local monitor creates the shared watcher.
    if (!r.localWatcher)
        r.localWatcher = std::make_unique<events::QtMouseEventWatcher>(deliverLocal);
    return monitor;
}

void removeMonitor(const MonitorHandle &monitor) {
    // A cleared active flag makes a second removal return at once.
    if (!monitor || !monitor->active)
        return;
    monitor->active = false;
    Registry &r = registry();
    if (monitor->kind == Monitor::Kind::global) {
        const EventMask before = unionMask(r.global);
        std::erase(r.global, monitor);
        if (unionMask(r.global) != before)
            backend().setGlobalMask(unionMask(r.global));
    } else {
        std::erase(r.local, monitor);
        // Removing the last local monitor destroys the watcher; the next addition makes a new one.
        if (r.local.empty())
            r.localWatcher.reset();
    }
}

std::size_t globalMonitorCount() {
    return registry().global.size();
}

std::size_t localMonitorCount() {
    return registry().local.size();
}

QPointF mouseLocation() {
    return backend().mouseLocation();
}

void Backend::deliverGlobal(const MouseEvent &event) {
    const auto monitors = registry().global; // a handler may add or remove monitors
    for (const auto &m : monitors) {
        if (m->active && (m->mask & maskOf(event.type)))
            m->global(event);
    }
}

Backend &backend() {
    auto &instance = activeBackend();
    // Tries the X11 backend first and falls back to SilentBackend when create returns nothing.
    if (!instance) {
        instance = events::X11PointerBackend::create();
        if (!instance)
            instance = std::make_unique<SilentBackend>();
    }
    return *instance;
}

void installBackend(std::unique_ptr<Backend> backend) {
    activeBackend() = std::move(backend);
    // A new backend receives the union of the monitors already installed; with none, it is never
    // called.
    if (const EventMask mask = unionMask(registry().global))
        activeBackend()->setGlobalMask(mask);
}

InMemoryBackend *inMemoryBackend() {
    // Null when the active backend is another kind; backend() may create the active one first.
    return dynamic_cast<InMemoryBackend *>(&backend());
}

// ---- in-memory backend ----

InMemoryBackend::InMemoryBackend()
    : m_location(Screens::mouseLocation()),
      m_pacing(std::make_unique<events::FramePacing>(
          [this](std::vector<MouseEvent> &batch) {
              // The pacing's first callback moves every queued event into the batch and empties
              // the queue; each event handed back goes to the global monitors, and the bool notice
              // is ignored.
              batch.insert(batch.end(), m_pending.begin(), m_pending.end());
              m_pending.clear();
          },
          [](const MouseEvent &event) { deliverGlobal(event); }, [](bool) {})) {}

InMemoryBackend::~InMemoryBackend() = default;

bool InMemoryBackend::isPacing() const {
    return m_pacing->isPacing();
}

void InMemoryBackend::setFramePacing(bool on) {
    m_pacingOn = on;
}

void InMemoryBackend::setGlobalMask(EventMask mask) {
    m_mask = mask;
    // A zero mask drops queued events, stops pacing and destroys the forwarder.
    if (!mask) {
        m_pending.clear();
        m_pacing->stop();
    }
    // Like the X server, report what reaches the program's own windows too.
    if (mask && !m_forwarder) {
        m_forwarder = std::make_unique<events::QtMouseEventWatcher>([this](const MouseEvent &event) {
            report(event);
            // Returning false never swallows a Qt event.
            return false;
        });
    } else if (!mask) {
        m_forwarder.reset();
    }
}

void InMemoryBackend::report(const MouseEvent &event) {
    // The location follows every report, even a masked-out one, so mouseLocation stays current.
    m_location = event.location;
    if (!(m_mask & maskOf(event.type)))
        return;
    // Even with pacing switched off, an event reported while a frame timer still runs is queued,
    // so it cannot overtake events already waiting.
    if (!m_pacingOn && !m_pacing->isPacing()) {
        deliverGlobal(event);
        return;
    }
    m_pending.push_back(event);
    m_pacing->wake();
}

void InMemoryBackend::moveMouse(const QPointF &location) {
    report({EventType::mouseMoved, location, -1});
}

void InMemoryBackend::click(const QPointF &location, int buttonNumber) {
    if (location != m_location)
        moveMouse(location);
    // Button 0 is left, 1 right, and any other number, 2 or higher, uses the other-button types.
    const auto [down, up] = buttonNumber == 0   ? std::pair{EventType::leftMouseDown, EventType::leftMouseUp}
                            : buttonNumber == 1 ? std::pair{EventType::rightMouseDown, EventType::rightMouseUp}
                                                : std::pair{EventType::otherMouseDown, EventType::otherMouseUp};
    report({down, location, buttonNumber});
    report({up, location, buttonNumber});
}

} // namespace EventMonitor
