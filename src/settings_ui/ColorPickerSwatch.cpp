/*
 * A colour well that behaves as a button. A binding subscription keeps the shown colour, and
 * painting draws a framed rounded rectangle with that colour over a checkerboard. A click opens a
 * window-modal colour dialog with alpha, or raises the one already open. A chosen colour is
 * written through the binding.
 */
#include "settings_ui/ColorPickerSwatch.h"

#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>

void paintColorOverCheckerboard(QPainter &painter, const QRectF &rect, const Color &color, qreal radius) {
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.save();
    // Clipping to the rounded shape keeps both the checkerboard and the colour inside the corners.
    painter.setClipPath(shape, Qt::IntersectClip);
    // The checkerboard is drawn only when the colour is partly transparent, since an opaque fill
    // would cover it anyway.
    if (color.alpha < 1) {
        constexpr int cell = 4;
        painter.fillRect(rect, Qt::white);
        // The cells are 4 pixels and odd rows start one cell in. For example, row 0 fills grey at
        // x 0, 8 and 16, and row 1 at x 4, 12 and 20.
        for (int y = 0; y * cell < rect.height(); ++y)
            for (int x = (y % 2); x * cell < rect.width(); x += 2)
                painter.fillRect(QRectF(rect.left() + x * cell, rect.top() + y * cell, cell, cell),
                                 QColor(204, 204, 204));
    }
    painter.fillRect(rect, color.toQColor());
    painter.restore();
}

ColorPickerSwatch::ColorPickerSwatch(Binding<Color> color, QWidget *parent)
    : QAbstractButton(parent), m_binding(std::move(color)) {
    setFixedSize(32, 24);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Choose a colour"));
    connect(this, &QAbstractButton::clicked, this, &ColorPickerSwatch::openDialog);
    holdSubscription(this, m_binding.subscribe([this](const Color &c) { showColor(c); }));
}

void ColorPickerSwatch::showColor(const Color &color) {
    m_shown = color;
    // Screen readers hear the colour with the caption.
    setAccessibleDescription(color.toQColor().name(QColor::HexArgb));
    update();
}

void ColorPickerSwatch::openDialog() {
    // Only one dialog exists at a time; the QPointer goes null when WA_DeleteOnClose deletes it,
    // which allows the next click to make a new one.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    auto *dialog = new QColorDialog(m_shown.toQColor(), this);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    // The dialog takes the accessible name a form may have given the swatch, and falls back to a
    // generic title.
    dialog->setWindowTitle(accessibleName().isEmpty() ? tr("Colour") : accessibleName());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor &chosen) {
        // An invalid colour, such as one from a cancelled pick, is never written.
        if (chosen.isValid())
            m_binding.set(Color::fromQColor(chosen));
    });
    m_dialog = dialog;
    dialog->open();
}

void ColorPickerSwatch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The frame uses the highlight colour and a thicker pen when focused, and a darker fill while
    // pressed.
    painter.setPen(QPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid), hasFocus() ? 1.5 : 1));
    painter.setBrush(isDown() ? palette().color(QPalette::Midlight) : palette().color(QPalette::Button));
    painter.drawRoundedRect(outer, 4, 4);
    // Inset by 4, the 32 by 24 swatch leaves a 24 by 16 colour area with corners of radius 2.
    paintColorOverCheckerboard(painter, QRectF(rect()).adjusted(4, 4, -4, -4), m_shown, 2);
}
