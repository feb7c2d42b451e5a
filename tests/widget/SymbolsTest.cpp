/*
 * Checks the set of SVG symbols compiled into the resources under :/symbols against a fixed list
 * of names, and checks what Symbols makes from them. A parameterised suite runs for each listed
 * name. It checks that the name is known, that its source is black line art on a clear ground in a
 * 24x24 viewBox, and that a pixmap tinted with each of four colours paints only that colour.
 * Further tests cover unknown names, empty sizes, the device pixel ratio and the compiled-in
 * application icon.
 */
#include "platform/Symbols.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Every symbol the interface asks for by name; the resources hold exactly these.
const char *const symbolNames[] = {
    "pencil.tip",
    "highlighter",
    "eraser",
    "textformat",
    "rectangle",
    "circle",
    "line.diagonal",
    "arrow.up.right",
    "checkmark",
    "paintpalette.fill",
    "lineweight",
    "square",
    "square.fill",
    "arrow.uturn.backward",
    "arrow.uturn.forward",
    "trash",
    "eyedropper",
    "plus",
    "pencil.and.outline",
    "pencil.and.outline.fill",
    "gear",
    "sparkles",
    "magnifyingglass",
    "keyboard",
    "info.circle",
    "arrow.counterclockwise",
    "app.badge",
    "display",
    "hammer",
};

// Tints of clearly different hue, none of them grey.
const QList<QColor> tints = {QColor(255, 0, 0), QColor(30, 144, 255), QColor(40, 160, 60),
                             QColor(250, 200, 20)};

// Hue distance in degrees on the colour wheel.
int hueDistance(const QColor &a, const QColor &b) {
    // hsvHue gives 0 to 359 (or -1 for an achromatic colour); taking the shorter way round makes
    // 350 and 10 lie 20 apart, not 340.
    const int d = std::abs(a.hsvHue() - b.hsvHue());
    return std::min(d, 360 - d);
}

// Renders the raw SVG, untinted, onto a transparent square of the given side, so the source's own
// colours can be inspected; the 24-unit viewBox is scaled to fill it.
QImage renderSource(const QString &name, int side) {
    QSvgRenderer renderer(QStringLiteral(":/symbols/%1.svg").arg(name));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// Parameterised over symbolNames by the instantiation further down.
class SymbolTest : public ::testing::TestWithParam<const char *> {};

TEST_P(SymbolTest, IsKnown) {
    EXPECT_TRUE(Symbols::has(GetParam()));
}

// The tint replaces the colour of every painted pixel, so the sources must be plain black line art on a
// clear ground in the common 24-unit grid: a background would turn into a tinted square.
TEST_P(SymbolTest, SourceIsBlackOnClearIn24UnitGrid) {
    const QString name = QString::fromUtf8(GetParam());
    QSvgRenderer renderer(QStringLiteral(":/symbols/%1.svg").arg(name));
    ASSERT_TRUE(renderer.isValid()) << name.toStdString();
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 24, 24)) << name.toStdString();

    const QImage image = renderSource(name, 48);
    int painted = 0;
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Fully transparent pixels are the clear ground and are not counted.
            if (qAlpha(pixel) == 0)
                continue;
            ++painted;
            // Black keeps red, green and blue at zero at any alpha, so any nonzero channel marks
            // colour, even on a soft edge.
            if (qRed(pixel) != 0 || qGreen(pixel) != 0 || qBlue(pixel) != 0)
                ++coloured;
        }
    EXPECT_EQ(coloured, 0) << name.toStdString() << " has non-black pixels";
    EXPECT_GT(painted, 0) << name.toStdString() << " draws nothing";
    // At 48x48 the limit is 48 * 48 * 7 / 10 = 1612 painted pixels out of 2304.
    EXPECT_LT(painted, image.width() * image.height() * 7 / 10)
        << name.toStdString() << " covers most of its square";
}

TEST_P(SymbolTest, PixmapCarriesTheTint) {
    const QString name = QString::fromUtf8(GetParam());
    for (const QColor &tint : tints) {
        SCOPED_TRACE(tint.name().toStdString());
        // No ratio is passed, and the pixmap is expected at exactly 24x24 device pixels.
        const QPixmap pixmap = Symbols::pixmap(name, QSizeF(24, 24), tint);
        ASSERT_FALSE(pixmap.isNull()) << name.toStdString();
        ASSERT_EQ(pixmap.size(), QSize(24, 24));
        // Converted to non-premultiplied ARGB32, so pixelColor reports the actual colour of partly
        // covered pixels.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Opaque pixels must equal the tint exactly; pixels with alpha below 96 are not
                // checked at all.
                if (pixel.alpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(pixel.rgb(), tint.rgb()) << name.toStdString() << " at " << x << "," << y;
                } else if (pixel.alpha() >= 96) {
                    // Anti-aliased edges lose a little precision, never the hue.
                    EXPECT_LE(hueDistance(pixel, tint), 6) << name.toStdString() << " at " << x << "," << y;
                }
            }
        EXPECT_GT(opaque, 0) << name.toStdString() << " has no opaque pixel";
    }
}

INSTANTIATE_TEST_SUITE_P(AllSymbols, SymbolTest, ::testing::ValuesIn(symbolNames),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Test names in gtest allow only letters, digits and underscores, so
                             // dots become underscores: pencil.tip runs as pencil_tip.
                             std::string id = info.param;
                             std::replace(id.begin(), id.end(), '.', '_');
                             return id;
                         });

TEST(Symbols, ResourcesHoldExactlyTheNamedSymbols) {
    // Only files are listed. Both lists are sorted, so the comparison ignores order and reports
    // both extra and missing files.
    QStringList files = QDir(QStringLiteral(":/symbols")).entryList(QDir::Files, QDir::Name);
    QStringList expected;
    for (const char *name : symbolNames)
        expected << QString::fromUtf8(name) + QStringLiteral(".svg");
    expected.sort();
    files.sort();
    EXPECT_EQ(files, expected);
}

TEST(Symbols, UnknownNamesGiveNothing) {
    // The names lie near real ones: a prefix of a real name, one with the extension, a different
    // case, and paths pointing elsewhere in the resources. None of them may resolve.
    const QStringList unknown = {"",     "no.such.symbol",   "pencil",       "plus.svg",
                                 "Plus", "../QuorrivelIcon", "symbols/plus", "/plus"};
    QImage blank(24, 24, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    for (const QString &name : unknown) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(Symbols::has(name));
        EXPECT_TRUE(Symbols::pixmap(name, QSizeF(24, 24), Qt::red).isNull());
        QImage canvas(24, 24, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        // For an unknown name, paint must draw nothing and leave the canvas equal to the blank
        // image.
        Symbols::paint(painter, name, QRectF(0, 0, 24, 24), Qt::red);
        painter.end();
        EXPECT_EQ(canvas, blank);
    }
}

TEST(Symbols, PixmapHonoursTheDevicePixelRatio) {
    // At ratio 2, a request for 24 points gives a pixmap of 48 pixels.
    const QPixmap pixmap = Symbols::pixmap("plus", QSizeF(24, 24), Qt::blue, 2.0);
    EXPECT_EQ(pixmap.size(), QSize(48, 48));
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
    // The cross runs through the middle in device pixels too.
    EXPECT_EQ(pixmap.toImage().pixelColor(24, 24).rgba(), QColor(Qt::blue).rgba());
}

TEST(Symbols, EmptySizeGivesNullPixmap) {
    // A zero width or a zero height each give a null pixmap.
    EXPECT_TRUE(Symbols::pixmap("plus", QSizeF(0, 24), Qt::red).isNull());
    EXPECT_TRUE(Symbols::pixmap("plus", QSizeF(24, 0), Qt::red).isNull());
}

TEST(Symbols, ApplicationIconIsCompiledIn) {
    // The application icon must load both through the SVG renderer and through QIcon.
    QSvgRenderer renderer(QStringLiteral(":/QuorrivelIcon.svg"));
    EXPECT_TRUE(renderer.isValid());
    EXPECT_FALSE(QIcon(QStringLiteral(":/QuorrivelIcon.svg")).pixmap(64, 64).isNull());
}

} // namespace
