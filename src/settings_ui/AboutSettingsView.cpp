/*
 * Builds the About tab once, in its constructor. A column with stretch above and below centres,
 * from top to bottom, the icon, the name, the description, a divider and the fact rows. Every text
 * is plain, and the muted tone used for the description and the facts is taken from the view's
 * palette at construction. The labels and rows are kept in members for the accessors.
 */
#include "settings_ui/AboutSettingsView.h"

#include "platform/Symbols.h"
#include "settings_ui/SettingsFonts.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kIconSide = 64;

// The colour is WindowText at 60% opacity; for example, black text becomes 60% opaque black. It is
// computed once per use, so a later palette change is not followed.
QColor secondaryText(const QPalette &palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6);
    return color;
}

QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Plain text, so strings that contain & or < are shown as written and never parsed as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QList<AboutSettingsView::Fact> AboutSettingsView::facts() {
    return {
        {tr("Built with Qt 6 & X11"), QStringLiteral("hammer")},
        {tr("Linux with an X11 session"), QStringLiteral("display")},
        {tr("System Tray Utility"), QStringLiteral("app.badge")},
    };
}

AboutSettingsView::AboutSettingsView(const QString &iconPath, QWidget *parent) : QWidget(parent) {
    setWindowTitle(tr("About"));
    setAccessibleName(tr("About"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(24);
    column->addStretch(1);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(kIconSide, kIconSide);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setAccessibleName(QStringLiteral("Quorrivel"));
    // If the path is empty or missing, the fixed 64 by 64 label stays blank and the layout does
    // not shift.
    if (!iconPath.isEmpty() && QFile::exists(iconPath)) {
        // Scaled to fit the frame with its aspect ratio kept.
        const QIcon icon(iconPath);
        // The pixmap is rendered for the device pixel ratio the widget has at construction.
        m_icon->setPixmap(icon.pixmap(QSize(kIconSide, kIconSide), devicePixelRatioF()));
    }
    column->addWidget(m_icon, 0, Qt::AlignHCenter);

    m_name = textLabel(QStringLiteral("Quorrivel"), SettingsFonts::title(), this);
    column->addWidget(m_name, 0, Qt::AlignHCenter);

    m_description = textLabel(tr("Screen Annotation & Presentation Tool"), SettingsFonts::headline(), this);
    // The palette is copied, so only the description's text colour changes and the view's own
    // palette does not.
    QPalette secondary = m_description->palette();
    secondary.setColor(QPalette::WindowText, secondaryText(palette()));
    m_description->setPalette(secondary);
    column->addWidget(m_description, 0, Qt::AlignHCenter);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    // The facts line up at their leading edge; the block is centred.
    auto *factsBlock = new QWidget(this);
    // Each row is left-aligned inside the block while the block itself is centred, so the symbols
    // line up in one column.
    auto *factsColumn = new QVBoxLayout(factsBlock);
    factsColumn->setContentsMargins(0, 0, 0, 0);
    factsColumn->setSpacing(8);
    const QColor tint = secondaryText(palette());
    // Rows are appended in the order facts() gives, which is the order factRows() reports.
    for (const Fact &fact : facts()) {
        auto *row = new QWidget(factsBlock);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        auto *symbol = new QLabel(row);
        // A 16 by 16 symbol, drawn in the same muted tone as the text beside it.
        symbol->setPixmap(Symbols::pixmap(fact.symbol, QSizeF(16, 16), tint, devicePixelRatioF()));
        symbol->setFixedSize(16, 16);
        rowLayout->addWidget(symbol);
        auto *text = new QLabel(fact.text, row);
        text->setTextFormat(Qt::PlainText);
        text->setFont(SettingsFonts::subheadline());
        // The description's palette is reused, so the fact texts share its muted colour.
        text->setPalette(secondary);
        rowLayout->addWidget(text);
        rowLayout->addStretch(1);
        factsColumn->addWidget(row, 0, Qt::AlignLeft);
        m_facts.push_back(row);
    }
    column->addWidget(factsBlock, 0, Qt::AlignHCenter);
    column->addStretch(1);
}
