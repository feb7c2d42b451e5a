#pragma once

#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QWidget>

class QPainter;

// The spotlight's look: black at `intensity` everywhere but a sharp-edged
// circle of `radius` around `cursorLocation` (view coordinates, origin top-left).
struct SpotlightView {
    QPointF cursorLocation;
    double radius = 150.0;
    double intensity = 0.7;

    // Paints the part of the view inside `clip` (view coordinates).
    void paint(QPainter &painter, const QRectF &clip) const;
    // The square that holds the circle, grown by a pixel for anti-aliasing.
    QRectF circleBounds() const;

    bool operator==(const SpotlightView &) const = default;
};

// A click-through window over all screens that shows one SpotlightView. A new
// view that only moves the circle repaints the old and the new circle alone.
class SpotlightWindow : public QWidget {
    Q_OBJECT

public:
    // Over `frame` (global coordinates); not shown until ordered front.
    explicit SpotlightWindow(const QRectF &frame);

    const SpotlightView &rootView() const { return m_view; }
    void setRootView(const SpotlightView &view);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SpotlightView m_view;
};
