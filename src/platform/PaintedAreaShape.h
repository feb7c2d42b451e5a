#pragma once

#include <QImage>
#include <QObject>
#include <QRegion>

class QWidget;

// Keeps a clear window shaped to what it paints while no compositing manager
// runs: without one, the window's clear pixels would show black. After each
// paint pass the painted pixels of the repainted area (alpha at least
// kMinAlpha) join the window's shape, shown at full opacity, and the rest
// leaves it. With a compositing manager the window is whole and translucent.
class PaintedAreaShape : public QObject {
    Q_OBJECT

public:
    static constexpr int kMinAlpha = 64;

    // Follows `window` (a top-level clear window) for its life. Call before it is shown.
    static PaintedAreaShape *attach(QWidget *window);
    static PaintedAreaShape *of(const QWidget *window);

    // Whether the window is shaped (no compositing manager), and its shape in device pixels.
    bool isShaped() const { return m_shaped; }
    QRegion shape() const { return m_shape; }

    // The pixels of `rect` in `image` (premultiplied ARGB) with alpha at least
    // `minAlpha`; they are made opaque in their own colour, the others left as they are.
    static QRegion takeOpaquePixels(QImage &image, const QRect &rect, int minAlpha = kMinAlpha);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PaintedAreaShape(QWidget *window);
    void setShaped(bool shaped);
    void reshapePainted();

    QWidget *m_window;
    bool m_shaped = false;
    bool m_reshapeQueued = false;
    QRegion m_dirty; // repainted since the last reshape, in the window's coordinates
    QRegion m_shape;
};
