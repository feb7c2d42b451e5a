#pragma once

#include <QColor>

class QLabel;
class QString;
class QWidget;

// Colours and text styles that the toolbar and the colour picker share.
namespace ToolbarStyle {

// The primary text colour of the widget's palette.
QColor primaryColor(const QWidget *widget);
// The primary colour at half opacity, for headings, captions and read-outs.
QColor secondaryColor(const QWidget *widget);

// The fill of the toolbar's plate, light or dark after the widget's palette.
// Nothing blurs what lies behind our windows on these desktops, and a
// translucent plate without blur lets dark or busy content show through the
// labels; so the plate is the material's tint, nearly opaque.
QColor plateColor(const QWidget *widget);

enum class CaptionKind { caption, monospacedCaption, sectionTitle };
// A small label in the secondary colour.
QLabel *captionLabel(const QString &text, QWidget *parent, CaptionKind kind = CaptionKind::caption);

} // namespace ToolbarStyle
