#pragma once

#include <QPointF>
#include <QWidget>

// The circular hue and saturation field: hue runs clockwise from 12 o'clock,
// saturation from 0 at the centre to 1 at the rim. Pressing or dragging on it
// reports the hue and saturation under the pointer; the owner stores them and
// hands them back with setHueSaturation().
class HueSaturationPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr double indicatorDiameter = 24;

    explicit HueSaturationPicker(QWidget *parent = nullptr);

    double hue() const { return m_hue; }
    double saturation() const { return m_saturation; }
    double brightness() const { return m_brightness; }
    void setHueSaturation(double hue, double saturation);
    void setBrightness(double brightness);

    // The square the wheel fills: the largest one that fits, centred.
    QRectF wheelSquare() const;

    // Hue and saturation for a point given relative to the square's top-left
    // corner, for a wheel of `radius`. Hue lies in [0, 1); saturation is clamped to 0...1.
    struct Pick {
        double hue;
        double saturation;
    };
    static Pick pick(QPointF positionInSquare, double radius);
    // The indicator's centre, relative to the square's top-left corner. The
    // values are taken as they are: no wrapping, no clamping.
    static QPointF indicatorCentre(double hue, double saturation, double radius);

    QSize sizeHint() const override { return {150, 150}; }

signals:
    // Hue first, then saturation, from every press and every move of a drag.
    void picked(double hue, double saturation);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void pickAt(QPointF position);

    double m_hue = 0;
    double m_saturation = 1;
    double m_brightness = 1;
    bool m_dragging = false;
};
