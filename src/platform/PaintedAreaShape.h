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
//
// Holes may be cut out of the window, with or without a compositing manager:
// there it neither shows nor takes the pointer. This is the one place that
// sets the window's bounding shape. With a compositing manager it is shaped
// to the whole less the holes, and its pixels in the holes are clear (some
// compositing managers follow a change of the shape late).
class PaintedAreaShape : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinAlpha = 64;

    // Follows `window` (a top-level clear window) for its life. Call before it is shown.
    static PaintedAreaShape *attach(QWidget *window);
    static PaintedAreaShape *of(const QWidget *window);

    // Whether the window is shaped to what it paints (no compositing manager),
    // and that painted area in device pixels, holes not cut out.
    bool isShaped() const { return m_shaped; }
    QRegion shape() const { return m_shape; }

    // Cuts `holes` (device pixels of the window) out of the window, instead of those before.
    void setHoles(const QRegion &holes);

    // The pixels of `rect` in `image` (premultiplied ARGB) with alpha at least
    // `minAlpha`; they are made opaque in their own colour, the others left as they are.
    static QRegion takeOpaquePixels(QImage &image, const QRect &rect, int minAlpha = kMinAlpha);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit PaintedAreaShape(QWidget *window);
    void setShaped(bool shaped);
    // Gives the window `shape`, where it may hold more, less the holes.
    void setShape(const QRegion &shape);
    // The whole window less the holes, or no shape at all if it never had any.
    void setWhole();
    void updateVisibility();
    static void clearPixels(QImage &image, const QRect &rect);

    QWidget *m_window;
    bool m_shaped = false;
    QRegion m_shape;
    QRegion m_holes;
    bool m_holed = false; // holes were cut once
};
