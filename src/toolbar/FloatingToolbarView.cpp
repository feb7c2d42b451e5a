/*
 * Builds the bar in its constructor, then keeps it in step with the settings store through three
 * subscriptions that relabel the tool, width and whiteboard items. Every button goes through
 * addItem, which tags it with an identifier and makes the bar its event filter; eventFilter keeps
 * the hover record from enter and leave events, and refreshHover repaints all seven items from it.
 * openMenu empties and rebuilds a menu each time it opens, then places it with menuOrigin. The
 * colour picker is created on demand from the colour menu's last row and placed by popoverOrigin.
 * Undo and redo run only while setUndoRedoState says their step exists.
 */
#include "toolbar/FloatingToolbarView.h"

#include "model/AppSettings.h"
#include "platform/Symbols.h"
#include "toolbar/ColorPickerView.h"
#include "toolbar/ColorSwatchView.h"
#include "toolbar/SwatchGrid.h"
#include "toolbar/ToolbarButton.h"
#include "toolbar/ToolbarStyle.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <cmath>

namespace {

// Corner radius of the plate and of its border in paintEvent.
constexpr double plateRadius = 14;
// Name of the dynamic property that addItem stores each item's identifier under; identity reads it
// back for every button except the tool button.
const char *const identifierProperty = "toolbarItem";

using ToolbarStyle::CaptionKind;
using ToolbarStyle::captionLabel;
using ToolbarStyle::primaryColor;
using ToolbarStyle::secondaryColor;

// A bar of the preset's height: a click sets the line width to it.
class LineWidthPresetButton : public QAbstractButton {
public:
    // The bar is as tall as the preset is wide, so the 20-point preset stands 20 points tall;
    // every preset is 30 points wide.
    LineWidthPresetButton(int width, QWidget *parent) : QAbstractButton(parent), m_width(width) {
        setFixedSize(30, width);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("%1pt").arg(width));
        setObjectName(QStringLiteral("widthPreset%1").arg(width));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(rect()), 2, 2);
        painter.fillPath(bar, primaryColor(this));
    }

private:
    int m_width;
};

QLabel *symbolLabel(const QString &name, int side, const QColor &tint, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::pixmap(name, QSizeF(side, side), tint));
    label->setFixedSize(side, side);
    return label;
}

// The left edge of something `width` wide placed at `x`, shifted as far as
// needed to stay on the screen; one wider than the screen keeps its left edge on it.
int keptOnScreen(int x, int width, const QRect &screen) {
    // Worked example: on a screen from 0 to 1919, a 300-wide menu at x 1800 gives min(1800, 1620)
    // = 1620. A 2000-wide one gives min(x, -80), which max lifts back to the screen's left edge,
    // 0.
    return std::max(screen.left(), std::min(x, screen.right() + 1 - width));
}

// The top edge of something `height` tall hung `gap` below the anchor when it
// fits on the screen, else `gap` above it; when neither side has room, on the
// roomier side, pushed back onto the screen (over the anchor if need be).
int belowOrAbove(const QRect &anchor, int height, int gap, const QRect &screen) {
    // QRect's bottom() is one short of the edge below it, hence the +1 here and in roomBelow.
    const int below = anchor.bottom() + 1 + gap;
    const int above = anchor.top() - gap - height;
    const int roomBelow = screen.bottom() + 1 - below;
    const int roomAbove = anchor.top() - gap - screen.top();
    int y;
    // Worked example: anchor from 900 to 939, gap 8, height 350, screen from 0 to 1079. Below is
    // 948 with room 132, too little; above is 542 with room 892, so y is 542.
    if (roomBelow >= height)
        y = below;
    else if (roomAbove >= height)
        y = above;
    else
        y = roomBelow >= roomAbove ? screen.bottom() + 1 - height : screen.top();
    // When the item is taller than the screen, bottom + 1 - height lies above the screen's top,
    // and this puts the top edge back on the screen.
    return std::max(screen.top(), y);
}

} // namespace

FloatingToolbarView::FloatingToolbarView(AppSettings &settings, std::function<void()> onClear,
                                         std::function<void()> onUndo, std::function<void()> onRedo,
                                         QWidget *parent)
    : QWidget(parent), m_settings(settings), m_onClear(std::move(onClear)), m_onUndo(std::move(onUndo)),
      m_onRedo(std::move(onRedo)) {
    // Only paintEvent's rounded plate is drawn, so the corners outside it stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    // The bar's size follows its items' size hints, so a longer tool name or width label grows the
    // bar.
    row->setSizeConstraint(QLayout::SetFixedSize);

    const DrawingTool tool = m_settings.selectedTool.get();
    // The tool item has no identifier; identity gives it the shown tool instead, and addItem names
    // it "tool".
    m_toolButton = addItem(row, systemImage(tool), displayName(tool), QString());
    addDivider(row);
    m_colorButton = addItem(row, QStringLiteral("paintpalette.fill"), QStringLiteral("Color"), "color");
    addDivider(row);
    m_widthButton = addItem(row, QStringLiteral("lineweight"), QString(), "width");
    addDivider(row);
    m_whiteboardButton = addItem(row, QStringLiteral("square"), QStringLiteral("Whiteboard"), "whiteboard");
    addDivider(row);
    // Undo and redo share a nested row with no spacing and no divider between them.
    auto *undoRedo = new QHBoxLayout;
    undoRedo->setSpacing(0);
    row->addLayout(undoRedo);
    m_undoButton = addItem(undoRedo, QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"), "undo");
    m_redoButton = addItem(undoRedo, QStringLiteral("arrow.uturn.forward"), QStringLiteral("Redo"), "redo");
    addDivider(row);
    m_clearButton = addItem(row, QStringLiteral("trash"), QStringLiteral("Clear"), "clear");
    m_clearButton->setDestructive(true);

    m_toolMenu = new QMenu(this);
    m_toolMenu->setObjectName(QStringLiteral("toolMenu"));
    m_colorMenu = new QMenu(this);
    m_colorMenu->setObjectName(QStringLiteral("colorMenu"));
    m_widthMenu = new QMenu(this);
    m_widthMenu->setObjectName(QStringLiteral("widthMenu"));

    // A click on a menu's label opens its menu; the label has no action of its own.
    connect(m_toolButton, &QAbstractButton::clicked, this,
            [this] { openMenu(m_toolMenu, m_toolButton, &FloatingToolbarView::buildToolMenu); });
    connect(m_colorButton, &QAbstractButton::clicked, this,
            [this] { openMenu(m_colorMenu, m_colorButton, &FloatingToolbarView::buildColorMenu); });
    connect(m_widthButton, &QAbstractButton::clicked, this,
            [this] { openMenu(m_widthMenu, m_widthButton, &FloatingToolbarView::buildWidthMenu); });
    connect(m_whiteboardButton, &QAbstractButton::clicked, this,
            [this] { m_settings.isWhiteboardMode.set(!m_settings.isWhiteboardMode.get()); });
    // The flag and the null test both guard the callback. The shortcut also reaches this lambda
    // through click, so the flag applies to the keys as well.
    connect(m_undoButton, &QAbstractButton::clicked, this, [this] {
        if (m_canUndo && m_onUndo)
            m_onUndo();
    });
    connect(m_redoButton, &QAbstractButton::clicked, this, [this] {
        if (m_canRedo && m_onRedo)
            m_onRedo();
    });
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] {
        if (m_onClear)
            m_onClear();
    });

    // The buttons' key equivalents: they reach the bar only while its window
    // is the active one, and only while the step exists.
    m_undoShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    m_redoShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
    m_undoShortcut->setContext(Qt::WindowShortcut);
    m_redoShortcut->setContext(Qt::WindowShortcut);
    connect(m_undoShortcut, &QShortcut::activated, m_undoButton, &QAbstractButton::click);
    connect(m_redoShortcut, &QShortcut::activated, m_redoButton, &QAbstractButton::click);
    // Both steps start absent until the owner reports. This call must come after the shortcuts are
    // created, since it enables or disables them.
    setUndoRedoState(false, false);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.2f));
    shadow->setBlurRadius(16); // a blur of 8 points either way
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);

    // Subscribers hear a value before the store keeps it, so these show the value handed to them.
    m_toolSubscription = m_settings.selectedTool.subscribe([this](const DrawingTool &t) { showTool(t); });
    m_lineWidthSubscription = m_settings.lineWidth.subscribe([this](const double &w) { showLineWidth(w); });
    m_whiteboardSubscription =
        m_settings.isWhiteboardMode.subscribe([this](const bool &on) { showWhiteboard(on); });
}

FloatingToolbarView::~FloatingToolbarView() = default;

// Creates a button owned by the bar, tags it with `identifier` and makes the bar its event filter.
// eventFilter handles only buttons whose parent is the bar, so a button parented elsewhere would
// get no hover look.
ToolbarButton *FloatingToolbarView::addItem(QBoxLayout *row, const QString &icon, const QString &label,
                                            const QString &identifier) {
    auto *button = new ToolbarButton(icon, label, this);
    button->setProperty(identifierProperty, identifier);
    button->setObjectName(identifier.isEmpty() ? QStringLiteral("tool") : identifier);
    button->installEventFilter(this);
    row->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

// A 24-point plain vertical line. A plain QFrame draws its line in the WindowText colour, which is
// set here to the secondary style colour.
void FloatingToolbarView::addDivider(QBoxLayout *row) {
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(24);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(this));
    divider->setPalette(palette);
    row->addWidget(divider, 0, Qt::AlignVCenter);
}

// The six identifiers are distinct strings and the tool button yields a DrawingTool, so no two
// buttons compare equal. Worked example: the pointer enters the tool button while pen is shown, so
// the record is pen. If the tool then changes, showTool's refreshHover compares pen with the new
// tool and drops the hover look until the pointer enters again.
FloatingToolbarView::ToolbarItem FloatingToolbarView::identity(const ToolbarButton *button) const {
    if (button == m_toolButton)
        return m_shownTool;
    return button->property(identifierProperty).toString();
}

bool FloatingToolbarView::eventFilter(QObject *watched, QEvent *event) {
    auto *button = qobject_cast<ToolbarButton *>(watched);
    // Only the bar's own ToolbarButtons update the record; any other watched object passes
    // straight through.
    if (button && button->parent() == this) {
        if (event->type() == QEvent::Enter) {
            m_hoverItem = identity(button);
            refreshHover();
        } else if (event->type() == QEvent::Leave) {
            // Leaving any item clears the record, whichever item it names.
            m_hoverItem.reset();
            refreshHover();
        }
    }
    // The event goes on to the base filter rather than being handled here, so the buttons still
    // get their own enter and leave.
    return QWidget::eventFilter(watched, event);
}

void FloatingToolbarView::refreshHover() {
    // Since every identity is distinct, at most one button is marked, and none while the record is
    // empty.
    for (ToolbarButton *button : {m_toolButton, m_colorButton, m_widthButton, m_whiteboardButton,
                                  m_undoButton, m_redoButton, m_clearButton})
        button->setHovered(m_hoverItem.has_value() && *m_hoverItem == identity(button));
}

void FloatingToolbarView::showTool(DrawingTool tool) {
    m_shownTool = tool;
    m_toolButton->setIconName(systemImage(tool));
    m_toolButton->setLabel(displayName(tool));
    refreshHover();
}

// Truncates toward zero: 4.9 reads "4pt". -0.5 truncates to -0, which equals 0 and is replaced, so
// it reads "0pt"; NaN also reads "0pt".
QString FloatingToolbarView::widthText(double width) {
    double whole = std::trunc(width);
    if (whole == 0 || std::isnan(whole))
        whole = 0; // no "-0"
    return QString::number(whole, 'f', 0) + QStringLiteral("pt");
}

void FloatingToolbarView::showLineWidth(double width) {
    m_widthButton->setLabel(widthText(width));
    // m_widthCaption is a QPointer. It is null before the width menu is first built and again once
    // its panel is deleted, so the caption is relabelled only while a built panel exists.
    if (m_widthCaption)
        m_widthCaption->setText(QStringLiteral("Line Width: ") + widthText(width));
}

void FloatingToolbarView::showWhiteboard(bool on) {
    m_whiteboardButton->setIconName(on ? QStringLiteral("square.fill") : QStringLiteral("square"));
    m_whiteboardButton->setSelected(on);
}

void FloatingToolbarView::setUndoRedoState(bool canUndo, bool canRedo) {
    m_canUndo = canUndo;
    m_canRedo = canRedo;
    // Buttons and shortcuts are switched together, so a step that does not exist can be reached by
    // neither.
    m_undoButton->setDisabled(!canUndo);
    m_redoButton->setDisabled(!canRedo);
    m_undoShortcut->setEnabled(canUndo);
    m_redoShortcut->setEnabled(canRedo);
}

// `build` refills `menu`. The label's screen rectangle chooses the screen; when the label's centre
// lies on no screen, the bar's own screen is used.
void FloatingToolbarView::openMenu(QMenu *menu, ToolbarButton *label, void (FloatingToolbarView::*build)()) {
    // Built first, so that its size is known where it is placed.
    (this->*build)();
    const QRect labelOnScreen(label->mapToGlobal(QPoint(0, 0)), label->size());
    const QScreen *screen = QGuiApplication::screenAt(labelOnScreen.center());
    if (!screen)
        screen = this->screen();
    menu->popup(menuOrigin(labelOnScreen, menu->sizeHint(), screen->availableGeometry()));
}

// Rebuilt each time it opens, so the check mark follows the stored tool even when the tool was
// changed elsewhere.
void FloatingToolbarView::buildToolMenu() {
    m_toolMenu->clear();
    const DrawingTool current = m_settings.selectedTool.get();
    const QColor tint = primaryColor(m_toolMenu);
    for (DrawingTool tool : allCases<DrawingTool>()) {
        QAction *row = m_toolMenu->addAction(Symbols::icon(systemImage(tool), tint), displayName(tool));
        row->setObjectName(rawValue(tool));
        // The current tool's row carries the check mark.
        row->setCheckable(tool == current);
        row->setChecked(tool == current);
        // Each row assigns its own tool to the store; the subscription then relabels the tool
        // button.
        connect(row, &QAction::triggered, this, [this, tool] { m_settings.selectedTool.set(tool); });
    }
}

// The panel is created without a parent and handed to a QWidgetAction owned by the menu; the clear
// at the next opening removes it.
void FloatingToolbarView::buildColorMenu() {
    m_colorMenu->clear();
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(4);
    const Color current = m_settings.selectedColor.get();

    // Adaptive columns of at least 30 points, 8 apart; the menu has room for seven.
    constexpr int gridWidth = 7 * 30 + 6 * 8;
    // gridWidth is 7 × 30 + 6 × 8 = 258, so the column count is (258 + 8) / 38 = 7; a 250-wide
    // grid would give 6.
    const SwatchGrid::Metrics metrics{[](double width) { return int((width + 8) / (30 + 8)); }, 8, 28, 8};
    auto addSection = [&](const QString &title, const std::vector<Color> &colors, const QString &name) {
        column->addWidget(captionLabel(title, panel, CaptionKind::sectionTitle));
        auto *grid = new SwatchGrid(metrics, panel);
        grid->setFixedWidth(gridWidth);
        grid->setObjectName(name);
        std::vector<QWidget *> cells;
        for (const Color &color : colors) {
            // Exact equality with the stored colour marks the selected swatch, in both sections if
            // that colour appears in both.
            auto *swatch = new ColorSwatchView(color, color == current, 24);
            connect(swatch, &QAbstractButton::clicked, this, [this, color] {
                m_colorMenu->close();
                m_settings.selectedColor.set(color);
            });
            cells.push_back(swatch);
        }
        grid->setCells(std::move(cells));
        column->addSpacing(4);
        column->addWidget(grid);
        column->addSpacing(4);
    };
    addSection(QStringLiteral("Quick Colors"), m_settings.quickColors.get(), QStringLiteral("quickColors"));
    addSection(QStringLiteral("More Colors"), Color::defaultPalette(), QStringLiteral("moreColors"));
    // 258 plus the column's 8-point left and right margins gives 274.
    panel->setFixedWidth(gridWidth + 16);

    auto *content = new QWidgetAction(m_colorMenu);
    content->setDefaultWidget(panel);
    m_colorMenu->addAction(content);
    m_colorMenu->addSeparator();
    QAction *custom =
        m_colorMenu->addAction(Symbols::icon(QStringLiteral("eyedropper"), primaryColor(m_colorMenu)),
                               QStringLiteral("Custom Color..."));
    custom->setObjectName(QStringLiteral("customColor"));
    // The picker opens as its own popup, placed by setShowColorPicker rather than inside this
    // menu.
    connect(custom, &QAction::triggered, this, [this] { setShowColorPicker(true); });
}

// The caption is kept in m_widthCaption so that showLineWidth can relabel it while the menu is
// open, for instance while the slider is dragged.
void FloatingToolbarView::buildWidthMenu() {
    m_widthMenu->clear();
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    const double width = m_settings.lineWidth.get();

    m_widthCaption = captionLabel(QStringLiteral("Line Width: ") + widthText(width), panel);
    m_widthCaption->setObjectName(QStringLiteral("widthCaption"));
    column->addWidget(m_widthCaption, 0, Qt::AlignLeft);

    auto *sliderRow = new QHBoxLayout;
    const QColor tint = primaryColor(panel);
    sliderRow->addWidget(symbolLabel(QStringLiteral("lineweight"), 10, tint, panel));
    auto *slider = new QSlider(Qt::Horizontal, panel);
    slider->setObjectName(QStringLiteral("widthSlider"));
    slider->setAccessibleName(QStringLiteral("Line Width"));
    const NumberRange &range = m_settings.lineWidth.range();
    // The range is cut to whole points: a range of 1.5 to 30.9 gives a slider from 1 to 30.
    slider->setRange(int(range.minimum), int(range.maximum));
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setFixedWidth(150);
    // This is set before the valueChanged connection, so the initial position never writes back to
    // the store. Truncation and clamping turn 4.7 into 4 and anything above the range into its
    // maximum. A non-finite width leaves the slider where setRange put it.
    if (std::isfinite(width))
        slider->setValue(int(std::clamp(std::trunc(width), range.minimum, range.maximum)));
    // Each step writes a whole number, so moving the slider replaces a fractional width.
    connect(slider, &QSlider::valueChanged, this, [this](int value) { m_settings.lineWidth.set(value); });
    sliderRow->addWidget(slider);
    sliderRow->addWidget(symbolLabel(QStringLiteral("lineweight"), 22, tint, panel));
    column->addLayout(sliderRow);

    auto *presets = new QHBoxLayout;
    presets->addStretch(1);
    // Stretches on both sides centre the presets. Each preset closes the menu and then writes its
    // width.
    for (int preset : lineWidthPresets) {
        auto *button = new LineWidthPresetButton(preset, panel);
        connect(button, &QAbstractButton::clicked, this, [this, preset] {
            m_widthMenu->close();
            m_settings.lineWidth.set(preset);
        });
        presets->addWidget(button, 0, Qt::AlignVCenter);
    }
    presets->addStretch(1);
    column->addLayout(presets);

    auto *content = new QWidgetAction(m_widthMenu);
    content->setDefaultWidget(panel);
    m_widthMenu->addAction(content);
}

// m_colorPicker is a QPointer and the picker deletes itself on close, so this turns false once the
// popup is closed by any means.
bool FloatingToolbarView::isColorPickerShown() const {
    return m_colorPicker != nullptr;
}

ColorPickerView *FloatingToolbarView::colorPicker() const {
    return m_colorPicker;
}

void FloatingToolbarView::setShowColorPicker(bool show) {
    // A call that asks for the current state does nothing, so at most one picker exists at a time.
    if (show == isColorPickerShown())
        return;
    if (!show) {
        // Closing deletes the picker through WA_DeleteOnClose, which also nulls m_colorPicker.
        m_colorPicker->close();
        return;
    }
    // A popup hanging from the bar; clicking outside closes it, which ends it.
    auto *picker = new ColorPickerView(m_settings, this);
    // As a popup it takes input, and a click outside it closes it.
    picker->setWindowFlags(Qt::Popup);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setObjectName(QStringLiteral("colorPicker"));
    // The bar's global rectangle chooses the screen, with the same fallback as openMenu.
    const QRect bar(mapToGlobal(QPoint(0, 0)), size());
    const QScreen *screen = QGuiApplication::screenAt(bar.center());
    if (!screen)
        screen = this->screen();
    // The content's own geometry: a popup has no frame on X11, but some platforms add one.
    picker->setGeometry(
        QRect(popoverOrigin(bar, picker->size(), screen->availableGeometry()), picker->size()));
    m_colorPicker = picker;
    picker->show();
}

// Worked example: a bar at x 100 that is 600 wide, with the 280-wide picker, gives x = 100 + 160 =
// 260, which stays unchanged on a screen from 0 to 1919; the picker then hangs 8 points below the
// bar when it fits.
QPoint FloatingToolbarView::popoverOrigin(const QRect &bar, const QSize &popover, const QRect &screen) {
    // Centred on the bar, then shifted sideways as far as needed to stay on the screen.
    const int x = keptOnScreen(bar.left() + (bar.width() - popover.width()) / 2, popover.width(), screen);
    return {x, belowOrAbove(bar, popover.height(), popoverGap, screen)};
}

// Unlike the popover, no gap is left between the label and its menu.
QPoint FloatingToolbarView::menuOrigin(const QRect &label, const QSize &menu, const QRect &screen) {
    // Under the label's left edge, or over it where the screen has no room
    // below; either way clear of the bar's buttons while the screen has room.
    return {keptOnScreen(label.left(), menu.width(), screen), belowOrAbove(label, menu.height(), 0, screen)};
}

void FloatingToolbarView::hideEvent(QHideEvent *event) {
    // Leaving the screen ends the popover and the hover look; both start afresh.
    if (m_colorPicker)
        m_colorPicker->close();
    m_hoverItem.reset();
    refreshHover();
    QWidget::hideEvent(event);
}

// Fills the whole widget with a rounded plate in the style's plate colour, then strokes a faint
// white border over it.
void FloatingToolbarView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath plate;
    plate.addRoundedRect(bounds, plateRadius, plateRadius);
    painter.fillPath(plate, ToolbarStyle::plateColor(this));
    QPainterPath border;
    // The half-point inset puts the 1-point pen just inside the plate's edge, so the widget's
    // bounds do not cut the border off.
    border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), plateRadius, plateRadius);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    painter.drawPath(border);
}
