#pragma once

#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QWidget>
#include <cstdint>

// The spotlight's look: black at `intensity` everywhere but a sharp-edged
// circle of `radius` around `cursorLocation` (view coordinates, origin top-left).
struct SpotlightView {
    QPointF cursorLocation;
    double radius = 150.0;
    double intensity = 0.7;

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
// server fills it with the dim colour and the circle is cut out of its shape,
// so the program keeps no picture of it: moving the circle is one reshape.
class SpotlightWindow : public QWidget {
    Q_OBJECT

public:
    // Over `frame` (global coordinates); not shown until ordered front.
    explicit SpotlightWindow(const QRectF &frame);

    const SpotlightView &rootView() const { return m_view; }
    void setRootView(const SpotlightView &view);

    // The shape last given to the window (device pixels), and how often it was reshaped.
    QRegion dimmedRegion() const { return m_shape; }
    int reshapeCount() const { return m_reshapes; }

    // Nothing paints it but the X server.
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void reshape();
    void fill();

    SpotlightView m_view;
    QRegion m_shape;
    int m_reshapes = 0;
};
