#pragma once

#include "platform/Color.h"
#include "settings_ui/SettingsBindings.h"

#include <QAbstractButton>
#include <QPointer>

#include <QColorDialog>

// An editable colour well without a label, 32 by 24: it shows the bound
// colour (over a checkerboard, so transparency shows) and a click opens the
// colour dialog with the alpha channel; choosing a colour there writes it
// through the binding.
class ColorPickerSwatch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ColorPickerSwatch(Binding<Color> color, QWidget *parent = nullptr);

    // The bound value.
    Color color() const { return m_binding.get(); }
    const Binding<Color> &binding() const { return m_binding; }

    // The open colour dialog, if any.
    QColorDialog *colorDialog() const { return m_dialog; }

    QSize sizeHint() const override { return {32, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openDialog();
    void showColor(const Color &color);

    Binding<Color> m_binding;
    Color m_shown;
    QPointer<QColorDialog> m_dialog;
};

// Paints `color` into `rect` over a light checkerboard, so partly transparent
// colours read as such.
void paintColorOverCheckerboard(class QPainter &painter, const QRectF &rect, const Color &color, qreal radius);
