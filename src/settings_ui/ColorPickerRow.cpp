/*
 * Shows a bound colour without any way to edit it. The row subscribes to the binding, and each
 * value it delivers is stored in a 24 by 24 circle and repainted.
 */
#include "settings_ui/ColorPickerRow.h"


#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

class ColorCircle final : public QWidget {
public:
    explicit ColorCircle(QWidget *parent) : QWidget(parent) { setFixedSize(24, 24); }

    void setColor(const Color &color) {
        m_color = color;
        // Screen readers get the colour as ARGB hex; for example, half-transparent red reads as
        // #80ff0000.
        setAccessibleDescription(color.toQColor().name(QColor::HexArgb));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset places the 1-wide outline on pixel centres, so it is drawn whole
        // rather than clipped at the edge.
        const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color.toQColor());
        painter.drawEllipse(disc);
        painter.setBrush(Qt::NoBrush);
        // The outline is half-transparent white drawn over the fill, so it stays visible on dark
        // colours.
        painter.setPen(QPen(QColor(255, 255, 255, 128), 1));
        painter.drawEllipse(disc);
    }

private:
    Color m_color;
};

} // namespace

ColorPickerRow::ColorPickerRow(const QString &title, Binding<Color> color, QWidget *parent)
    : QWidget(parent), m_title(title), m_binding(std::move(color)) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    auto *label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addStretch(1);
    auto *circle = new ColorCircle(this);
    circle->setAccessibleName(title);
    m_circle = circle;
    layout->addWidget(circle, 0, Qt::AlignVCenter);
    // The lambda captures the circle rather than this row, and updates it for each value the
    // binding delivers.
    holdSubscription(this, m_binding.subscribe([circle](const Color &c) { circle->setColor(c); }));
}
