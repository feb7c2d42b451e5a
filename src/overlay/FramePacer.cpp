/*
 * Gathers a widget's dirty rectangles and hands them on at most once per frame through a
 * single-shot precise timer. Both add overloads ignore empty input, then schedule; flush posts an
 * update, while paintNow repaints synchronously. Both restart the frame clock and pass the region
 * through take.
 */
#include "overlay/FramePacer.h"

#include "platform/Screens.h"

#include <QWidget>
#include <algorithm>
#include <cstdint>

FramePacer::FramePacer(QWidget *widget) : QObject(widget), m_widget(widget) {
    m_intervalMs = Screens::frameMilliseconds();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::flush);
}

void FramePacer::add(const QRect &rect) {
    if (rect.isEmpty())
        return;
    m_dirty += rect;
    schedule();
}

void FramePacer::add(const QRegion &region) {
    if (region.isEmpty())
        return;
    m_dirty += region;
    schedule();
}

void FramePacer::schedule() {
    if (m_timer.isActive())
        return;
    // A pacer that has never flushed counts as a full frame idle, so it starts at once. With a 16
    // ms interval, 5 ms since the last flush waits 11 ms, and 40 ms clamps to 0.
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : m_intervalMs;
    m_timer.start(int(std::clamp<qint64>(m_intervalMs - since, 0, m_intervalMs)));
}

void FramePacer::flush() {
    // Stops a pending wake-up when flush is called directly.
    m_timer.stop();
    m_sinceFlush.start();
    if (!m_dirty.isEmpty())
        m_widget->update(take());
}

void FramePacer::paintNow() {
    if (m_dirty.isEmpty())
        return;
    m_timer.stop();
    m_sinceFlush.start();
    m_widget->repaint(take());
}

QRegion FramePacer::take() {
    QRegion dirty = std::exchange(m_dirty, QRegion());
    // Each rectangle goes to the X server as a request of its own: a frame's
    // few overlapping pieces of a stroke's tail cost less as their bounds.
    if (dirty.rectCount() > 1) {
        const QRect bounds = dirty.boundingRect();
        std::int64_t area = 0;
        for (const QRect &r : dirty)
            area += std::int64_t(r.width()) * r.height();
        // Two 10x10 rectangles cover 200, so any bounds up to 4496 replace them: 50x50 merges,
        // 100x100 does not.
        if (std::int64_t(bounds.width()) * bounds.height() <= 2 * area + 64 * 64)
            dirty = bounds;
    }
    return dirty;
}
