#pragma once

#include <QFont>

// The text styles of the settings window, derived from the application font
// so they follow the desktop's size: body, caption, headline and title sizes.
namespace SettingsFonts {

QFont body();
// Value texts beside sliders: the caption size in a fixed-pitch face.
QFont monospacedCaption();
QFont sectionHeader();
QFont title();
QFont headline();
QFont subheadline();

// Sides of symbols drawn at the caption and the title2 text sizes.
int captionSymbolSize();
int title2SymbolSize();

} // namespace SettingsFonts
