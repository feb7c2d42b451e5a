/*
 * Builds the settings window's root, a row of tab cells (one per SettingsTab case) above a content
 * area that holds the selected tab's view. Clicking a cell calls selectTab, which marks only the
 * matching cell as selected and calls showTabView; showTabView deletes the current view and has
 * makeTabView build a fresh one bound to the shared AppSettings and managers. m_tabButtons is
 * indexed by the enum's integer value, so the cells must be created in the enum's order. The
 * constructor must create m_contentLayout before the first showTabView call.
 */
#include "settings_ui/SettingsView.h"

#include "cursor/CursorHighlightManager.h"
#include "model/AppSettings.h"
#include "platform/Symbols.h"
#include "settings_ui/AboutSettingsView.h"
#include "settings_ui/AnnotationSettingsView.h"
#include "settings_ui/CursorSettingsView.h"
#include "settings_ui/GeneralSettingsView.h"
#include "settings_ui/HotkeySettingsView.h"
#include "settings_ui/SpotlightSettingsView.h"
#include "spotlight/SpotlightManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {

// Pixel sizes shared by TabButton's sizeHint and paintEvent, so the size a cell asks for and what
// it draws stay in step when one of them changes.
constexpr int kSymbolSize = 16;
constexpr int kTitleSize = 11;
constexpr int kSpacing = 4;
constexpr int kVerticalMargin = 10;
constexpr int kSeparatorHeight = 20;
constexpr int kFocusInset = 2;

// Copies the widget's font and fixes its pixel size, so the title height does not follow the point
// size the widget inherits.
QFont titleFont(const QFont &base) {
    QFont font = base;
    font.setPixelSize(kTitleSize);
    return font;
}

// A tab cell: the symbol above the title, tinted with the accent colour and
// backed by a light accent wash while its tab is selected.
class TabButton final : public QAbstractButton {
public:
    // Both the button text and the accessible name are the tab's title taken from the EnumTable
    // raw value.
    TabButton(SettingsTab tab, QWidget *parent) : QAbstractButton(parent), m_tab(tab) {
        setText(rawValue(tab));
        // The title is shown as it stands: "Spotlight & Zoom" has no mnemonic.
        setShortcut(QKeySequence());
        setAccessibleName(rawValue(tab));
        setCursor(Qt::ArrowCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
    }

    // Only stores the flag and repaints; nothing here keeps a single cell selected, which is
    // selectTab's job.
    void setSelected(bool selected) {
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }

    // Width is the wider of the symbol and the title plus 8, and height stacks margin, symbol,
    // spacing, text line and margin. For a title 60 px wide with a 13 px line height, the hint is
    // 68 by 53 (10+16+4+13+10).
    QSize sizeHint() const override {
        const QFontMetrics metrics(titleFont(font()));
        return {std::max(kSymbolSize, metrics.horizontalAdvance(text())) + 8,
                kVerticalMargin + kSymbolSize + kSpacing + metrics.height() + kVerticalMargin};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const QColor accent = palette().color(QPalette::Highlight);
        if (m_selected) {
            QColor wash = accent;
            // A 15% alpha wash of the accent colour behind the selected cell.
            wash.setAlphaF(0.15);
            painter.fillRect(rect(), wash);
        }
        const QColor foreground = m_selected ? accent : palette().color(QPalette::WindowText);
        const QFont font = titleFont(this->font());
        const QFontMetrics metrics(font);
        const int contentHeight = kSymbolSize + kSpacing + metrics.height();
        // Centres the symbol-plus-title block vertically. At the hinted height of 53 with a 33 px
        // block, top is 10, which equals the top margin.
        const int top = (height() - contentHeight) / 2;
        // When Symbols::has rejects the name, no symbol is drawn but the title keeps its place
        // below the empty symbol slot.
        if (const QString symbol = settingsTabIcon(m_tab); Symbols::has(symbol))
            Symbols::paint(painter, symbol,
                           QRectF((width() - kSymbolSize) / 2.0, top, kSymbolSize, kSymbolSize), foreground);
        painter.setFont(font);
        painter.setPen(foreground);
        painter.drawText(QRect(0, top + kSymbolSize + kSpacing, width(), metrics.height()), Qt::AlignCenter,
                         text());
        // The cell takes focus only from Tab; the style's own frame shows where it is.
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            // Inset 2 px on every side so the style's focus frame sits inside the cell and not on
            // its separators.
            focus.rect = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
            focus.backgroundColor = palette().color(QPalette::Window);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

private:
    SettingsTab m_tab;
    bool m_selected = false;
};

} // namespace

// Maps each tab to the symbol name it shows. The final return only runs for a value outside the
// listed cases.
QString settingsTabIcon(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("gear");
    case SettingsTab::annotation:
        return QStringLiteral("pencil.and.outline");
    case SettingsTab::cursor:
        return QStringLiteral("sparkles");
    case SettingsTab::spotlight:
        return QStringLiteral("magnifyingglass");
    case SettingsTab::hotkeys:
        return QStringLiteral("keyboard");
    case SettingsTab::about:
        return QStringLiteral("info.circle");
    }
    return {};
}

// Delegates to the full constructor with the program-wide shared managers.
SettingsView::SettingsView(AppSettings &settings, QWidget *parent)
    : SettingsView(settings, CursorHighlightManager::shared(), SpotlightManager::shared(), parent) {}

SettingsView::SettingsView(AppSettings &settings, CursorHighlightManager &cursorHighlight,
                           SpotlightManager &spotlight, QWidget *parent)
    : QWidget(parent), m_appSettings(settings), m_cursorHighlight(cursorHighlight), m_spotlight(spotlight) {
    auto *layout = new QVBoxLayout(this);
    // Zero margins and spacing let the tab bar touch the window edges and meet the content
    // directly.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeTabBar());

    auto *content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(20, 20, 20, 20);
    // Stretch 1 gives the content area all extra height, because the tab cells have a fixed
    // vertical size policy.
    layout->addWidget(content, 1);

    // The icon is tinted once, with the WindowText colour the palette has at construction.
    m_resetAction = new QAction(
        Symbols::icon(QStringLiteral("arrow.counterclockwise"), palette().color(QPalette::WindowText)),
        QStringLiteral("Reset"), this);
    m_resetAction->setToolTip(QStringLiteral("Reset all settings to defaults"));
    connect(m_resetAction, &QAction::triggered, this, [this] { resetToDefaults(); });

    // Builds the first view. m_selectedTab starts as general, which matches the cell makeTabBar
    // marks as selected.
    showTabView();
}

QWidget *SettingsView::makeTabBar() {
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("settingsTabBar"));
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Cells are added in allCases order. selectTab and tabButton later treat a cell's position as
    // the enum's integer value.
    const auto tabs = allCases<SettingsTab>();
    for (SettingsTab tab : tabs) {
        auto *button = new TabButton(tab, bar);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        m_tabButtons.push_back(button);
        row->addWidget(button, 1);
        // Adds separators only between cells, so six tabs get five separators.
        if (tab != tabs.back()) {
            auto *separator = new QFrame(bar);
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Sunken);
            separator->setFixedHeight(kSeparatorHeight);
            // Stretch 0 keeps separators narrow, while the cells share the width equally through
            // their stretch of 1.
            row->addWidget(separator, 0, Qt::AlignVCenter);
        }
    }
    column->addLayout(row);
    auto *bottomLine = new QFrame(bar);
    bottomLine->setFrameShape(QFrame::HLine);
    bottomLine->setFrameShadow(QFrame::Sunken);
    column->addWidget(bottomLine);
    // The static cast holds because every entry in m_tabButtons was created as a TabButton above.
    static_cast<TabButton *>(m_tabButtons.front())->setSelected(true);
    return bar;
}

QAbstractButton *SettingsView::tabButton(SettingsTab tab) const {
    // std::vector::at throws std::out_of_range for an index past the last cell.
    return m_tabButtons.at(static_cast<std::size_t>(tab));
}

void SettingsView::selectTab(SettingsTab tab) {
    // Guarding the repeat click prevents the current view, and any state it holds, from being
    // rebuilt.
    if (tab == m_selectedTab)
        return; // the same case again: nothing changes
    m_selectedTab = tab;
    for (std::size_t i = 0; i < m_tabButtons.size(); ++i)
        static_cast<TabButton *>(m_tabButtons[i])->setSelected(i == static_cast<std::size_t>(tab));
    showTabView();
}

void SettingsView::showTabView() {
    // Only the selected tab lives: leaving a tab drops its view and its state.
    delete m_tabView;
    m_tabView = makeTabView(m_selectedTab);
    m_tabView->setMinimumSize(500, 400);
    // Adding the view to the layout gives it the content widget as parent. The 500 by 400 minimum
    // applies to every tab.
    m_contentLayout->addWidget(m_tabView);
}

// Views are created without a parent and are parented by showTabView's addWidget. Each view
// receives only the objects its tab edits.
QWidget *SettingsView::makeTabView(SettingsTab tab) {
    QWidget *view = nullptr;
    switch (tab) {
    case SettingsTab::general:
        view = new GeneralSettingsView(m_appSettings);
        break;
    case SettingsTab::annotation:
        view = new AnnotationSettingsView(m_appSettings);
        break;
    case SettingsTab::cursor:
        view = new CursorSettingsView(m_appSettings, m_cursorHighlight);
        break;
    case SettingsTab::spotlight:
        view = new SpotlightSettingsView(m_appSettings, m_spotlight);
        break;
    case SettingsTab::hotkeys:
        view = new HotkeySettingsView(m_appSettings);
        break;
    case SettingsTab::about:
        view = new AboutSettingsView();
        break;
    }
    // Names the view after the tab's title, so it can be found with findChild.
    view->setObjectName(rawValue(tab));
    return view;
}

void SettingsView::resetToDefaults() {
    m_appSettings.resetToDefaults();
}
