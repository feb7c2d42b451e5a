#pragma once

#include "platform/Color.h"

#include <QAbstractButton>

// A filled colour circle of `size` points with a faint outline just inside
// its edge; when selected, a white ring in a frame of size + 4 points around
// it, 1 point clear of the fill. The widget leaves room around the ring for
// its stroke and shadow, so it is size + 8 points square with the circle at
// its centre. It has no action of its own: callers connect `clicked`.
class ColorSwatchView : public QAbstractButton {
    Q_OBJECT

public:
    ColorSwatchView(const Color &color, bool isSelected, double size, QWidget *parent = nullptr);

    const Color &color() const { return m_color; }
    bool isSelected() const { return m_selected; }
    double size() const { return m_size; }

    // The ring's frame (size + 4 points square) in widget coordinates.
    QRectF ringFrame() const;
    QRectF fillFrame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Color m_color;
    bool m_selected;
    double m_size;
};
