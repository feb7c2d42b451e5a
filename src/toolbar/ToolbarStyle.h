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

enum class CaptionKind { caption, monospacedCaption, sectionTitle };
// A small label in the secondary colour.
QLabel *captionLabel(const QString &text, QWidget *parent, CaptionKind kind = CaptionKind::caption);

} // namespace ToolbarStyle
