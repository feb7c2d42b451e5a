#include "platform/events/FramePacing.h"

#include "platform/Screens.h"

#include <algorithm>

namespace EventMonitor::events {

void collapseMoves(std::vector<MouseEvent> &batch) {
    const auto last = std::find_if(batch.rbegin(), batch.rend(),
                                   [](const MouseEvent &e) { return e.type == EventType::mouseMoved; });
    if (last == batch.rend())
        return;
    const auto keep = std::prev(last.base());
    std::size_t out = 0;
    for (auto it = batch.begin(); it != batch.end(); ++it) {
        if (it->type != EventType::mouseMoved || it == keep)
            batch[out++] = *it;
    }
    batch.resize(out);
}

FramePacing::FramePacing(std::function<void(std::vector<MouseEvent> &)> collect,
                         std::function<void(const MouseEvent &)> deliver, std::function<void(bool)> watchSource)
    : m_collect(std::move(collect)), m_deliver(std::move(deliver)), m_watchSource(std::move(watchSource)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FramePacing::deliverFrame);
}

void FramePacing::wake() {
    if (!isPacing())
        deliverFrame();
}

void FramePacing::stop() {
    if (!isPacing())
        return;
    m_timer.stop();
    m_watchSource(true);
}

void FramePacing::deliverFrame() {
    std::vector<MouseEvent> batch;
    m_collect(batch);
    if (batch.empty()) {
        // Quiet for a frame: nothing runs until the source has news.
        if (isPacing())
            m_timer.stop();
        m_watchSource(true);
        return;
    }
    collapseMoves(batch);
    // Started before delivery: a handler that removes the last monitor stops it.
    if (!isPacing())
        m_watchSource(false);
    m_timer.start(Screens::frameMilliseconds());
    for (const MouseEvent &event : batch) {
        if (!isPacing())
            break; // stopped by a handler: the rest is no longer wanted
        m_deliver(event);
    }
}

} // namespace EventMonitor::events
