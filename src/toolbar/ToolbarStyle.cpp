/*
 * Derives toolbar colours from a widget's palette and builds small caption labels drawn in the
 * secondary colour.
 */
#include "toolbar/ToolbarStyle.h"

#include <QLabel>

namespace ToolbarStyle {

QColor primaryColor(const QWidget *widget) {
    return widget->palette().color(QPalette::WindowText);
}

QColor secondaryColor(const QWidget *widget) {
    QColor color = primaryColor(widget);
    // Multiplying keeps any alpha the palette text already has: an opaque colour ends at 0.5, and
    // one at 0.8 ends at 0.4.
    color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}

QColor plateColor(const QWidget *widget) {
    constexpr int opacity = 240; // 94 %: what shows through cannot take contrast from the labels
    // The window colour's lightness picks the tint, and anything below 0.5 counts as a dark
    // palette.
    const bool dark = widget->palette().color(QPalette::Window).lightnessF() < 0.5;
    return dark ? QColor(36, 36, 38, opacity) : QColor(246, 246, 248, opacity);
}

QLabel *captionLabel(const QString &text, QWidget *parent, CaptionKind kind) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(kind == CaptionKind::sectionTitle ? 11 : 10);
    if (kind == CaptionKind::sectionTitle)
        font.setWeight(QFont::DemiBold);
    if (kind == CaptionKind::monospacedCaption) {
        font.setStyleHint(QFont::Monospace);
        font.setFamily(QStringLiteral("monospace"));
    }
    label->setFont(font);
    QPalette palette = label->palette();
    // The label's palette, which it takes from its parent, supplies the primary colour that is
    // halved here.
    palette.setColor(QPalette::WindowText, secondaryColor(label));
    label->setPalette(palette);
    return label;
}

} // namespace ToolbarStyle
