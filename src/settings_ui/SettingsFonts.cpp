/*
 * Derives the settings window's text styles from the application font, scaling them so they follow
 * the desktop's font size. The symbol sides are fixed numbers.
 */
#include "settings_ui/SettingsFonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace {

// Pixel-sized fonts report a point size of -1, so their pixel size is scaled instead, rounded to
// the nearest integer and kept at least 1: 13 px × 0.92 = 11.96 gives 12 px.
QFont scaled(QFont font, double factor) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(1, int(font.pixelSize() * factor + 0.5)));
    return font;
}

} // namespace

namespace SettingsFonts {

QFont body() {
    return QApplication::font();
}

// The face comes from the system fixed-pitch font, and the size from the body font.
QFont monospacedCaption() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont base = body();
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 0.85);
    else
        font.setPixelSize(std::max(1, int(base.pixelSize() * 0.85 + 0.5)));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

QFont sectionHeader() {
    QFont font = body();
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont title() {
    QFont font = scaled(body(), 1.7);
    font.setWeight(QFont::Bold);
    return font;
}

QFont headline() {
    QFont font = body();
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont subheadline() {
    return scaled(body(), 0.92);
}

int captionSymbolSize() {
    return 10;
}

int title2SymbolSize() {
    return 17;
}

} // namespace SettingsFonts
