#pragma once

#include "platform/Color.h"
#include "settings_ui/SettingsBindings.h"

#include <QWidget>

class QLabel;

// A row that shows a colour without a way to change it: the title on the
// left, the colour as a 24-point circle with a faint white outline on the
// right. The binding is only read.
class ColorPickerRow : public QWidget {
    Q_OBJECT

public:
    ColorPickerRow(const QString &title, Binding<Color> color, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    Color color() const { return m_binding.get(); }
    // The circle, for layout and accessibility.
    QWidget *circle() const { return m_circle; }

private:
    QString m_title;
    Binding<Color> m_binding;
    QWidget *m_circle = nullptr;
};
