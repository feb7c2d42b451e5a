#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <vector>

namespace test {

// Records the paint events of the object it filters events for.
struct PaintRecorder : QObject {
    int events = 0;
    std::vector<QRect> rects; // each event's bounding rectangle, in order
    QRegion painted;          // everything painted

    PaintRecorder() = default;
    explicit PaintRecorder(QObject *watched) { watched->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            const auto *paint = static_cast<QPaintEvent *>(event);
            ++events;
            rects.push_back(paint->rect());
            painted += paint->region();
        }
        return false;
    }
};

} // namespace test
