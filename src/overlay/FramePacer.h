#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRegion>
#include <QTimer>

class QWidget;

// Collects what a widget must repaint and hands it to the widget at most once
// per display frame. The first change after a quiet frame is handed on at
// once; changes that follow within the same frame wait for the next one, so a
// fast pointer costs one repaint (and one flush to the screen) per frame
// instead of one per event.
class FramePacer : public QObject {
    Q_OBJECT

public:
    explicit FramePacer(QWidget *widget);

    // Adds `rect` (widget coordinates) to what the next frame repaints.
    void add(const QRect &rect);
    void add(const QRegion &region);

    // Hands what was collected to the widget now (the frame timer calls this);
    // the widget repaints when control returns to the event loop.
    void flush();
    // Repaints what was collected right here, for a caller that already runs
    // once per frame: no event is posted and no further wake-up waits for it.
    void paintNow();

    bool hasPending() const { return !m_dirty.isEmpty(); }
    const QRegion &pending() const { return m_dirty; }
    int frameIntervalMs() const { return m_intervalMs; }

private:
    void schedule();
    // Empties what was collected and returns it as the widget should repaint it.
    QRegion take();

    QWidget *m_widget;
    QRegion m_dirty;
    QTimer m_timer;
    QElapsedTimer m_sinceFlush;
    int m_intervalMs;
};
