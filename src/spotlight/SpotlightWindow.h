#pragma once

#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class ChildWindow;

// The spotlight's look: black at `intensity` everywhere but a sharp-edged
// circle of `radius` around `cursorLocation` (view coordinates, origin top-left).
struct SpotlightView {
    QPointF cursorLocation;
    double radius = 150.0;
    double intensity = 0.7;

    // The square around the circle, in device pixels at `dpr`; empty when the
    // circle is smaller than a pixel.
    QRect circleBounds(double dpr = 1.0) const;
    // The dimmed part of a view of `size` logical pixels, in device pixels at
    // `dpr`: all of it but the circle.
    QRegion dimmedRegion(const QSize &size, double dpr = 1.0) const;
    // The pixel (32-bit ARGB visual) the dimmed part is filled with. With a
    // compositing manager: black at `intensity`, premultiplied. Without one
    // the pixel is shown as it is, opaque: the grey that black at `intensity`
    // makes of a mid-grey desktop.
    std::uint32_t dimPixel(bool composited) const;

    bool operator==(const SpotlightView &) const = default;
};

// A click-through window over all screens that shows one SpotlightView. The X
// server fills it with the dim colour, so the program keeps no picture of it.
// With a compositing manager the circle is a child window of the clear pixel,
// shaped to the circle: moving the circle is one move of it, which reaches any
// compositor as drawing (a change of the window's own shape does not reach
// every one). Without one, the circle is cut out of the window's own shape.
class SpotlightWindow : public QWidget {
    Q_OBJECT

public:
    // Over `frame` (global coordinates); not shown until ordered front.
    explicit SpotlightWindow(const QRectF &frame);
    ~SpotlightWindow() override;

    const SpotlightView &rootView() const { return m_view; }
    void setRootView(const SpotlightView &view);

    // What the window last asked the X server for, in device pixels: its own
    // bounding shape (none: all of it shows), how often it changed that, and
    // the clear circle's window.
    const std::optional<QRegion> &windowShape() const { return m_windowShape; }
    int reshapeCount() const { return m_reshapes; }
    const ChildWindow &clearCircle() const { return *m_clearCircle; }

    // Nothing paints it but the X server.
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layOut();
    void setWindowShape(const std::optional<QRegion> &shape);
    void fill();

    SpotlightView m_view;
    std::unique_ptr<ChildWindow> m_clearCircle;
    std::optional<QRegion> m_windowShape;
    int m_reshapes = 0;
};
