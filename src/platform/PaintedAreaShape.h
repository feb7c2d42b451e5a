#pragma once

#include "platform/WindowChrome.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

// Keeps a clear window shaped to what it paints while no compositing manager
// runs: without one, the window's clear pixels would show black, and its
// translucent ones darkened, as if drawn over black. Painted pixels (alpha at
// least kMinAlpha) join the window's shape, shown at full opacity in their own
// colour, and the rest leaves it. With a compositing manager the window is
// whole and translucent.
//
// It is a clear child that covers the window and stays above the window's
// other children, so it is painted last in every paint pass: it takes the
// pixels the pass painted before the pass is shown, and the screen never
// sees them premultiplied.
class PaintedAreaShape : public QWidget {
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
    void paintEvent(QPaintEvent *event) override;

private:
    explicit PaintedAreaShape(QWidget *window);
    void setShaped(bool shaped);
    // Gives the window `shape`, where it may hold more.
    void setShape(const QRegion &shape);

    QWidget *m_window;
    bool m_shaped = false;
    QRegion m_shape;
};
