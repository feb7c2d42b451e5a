#pragma once

#include "model/DrawingTypes.h"
#include "platform/Cancellable.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <variant>

class AppSettings;
class QBoxLayout;
class ColorPickerView;
class QMenu;
class QShortcut;
class QSlider;
class QLabel;
class ToolbarButton;

// The bar of controls over the annotation overlay: tool, colour and width
// menus, whiteboard toggle, undo, redo and clear, on a rounded plate, with the
// colour picker hanging from it (below, or above where the screen has no room
// below). It changes five options of the settings store (selectedTool,
// selectedColor, lineWidth, quickColors, isWhiteboardMode) by assigning them,
// and runs the three commands through the callbacks its owner gives it. Where
// it stands and how it is dragged is its owner's business.
class FloatingToolbarView : public QWidget {
    Q_OBJECT

public:
    // What the cursor is over, for the hover look: the tool menu (with the
    // tool selected when the cursor entered it) or one of the other items by
    // name: "color", "width", "whiteboard", "undo", "redo", "clear".
    using ToolbarItem = std::variant<DrawingTool, QString>;

    static constexpr std::array<int, 6> lineWidthPresets{2, 4, 6, 8, 12, 20};

    FloatingToolbarView(AppSettings &settings, std::function<void()> onClear, std::function<void()> onUndo,
                        std::function<void()> onRedo, QWidget *parent = nullptr);
    ~FloatingToolbarView() override;

    // Whether an undo and a redo step exist; the owner hands fresh values each time its store changes.
    void setUndoRedoState(bool canUndo, bool canRedo);
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }

    const std::optional<ToolbarItem> &hoverItem() const { return m_hoverItem; }
    bool isColorPickerShown() const;
    // The open colour picker, or null.
    ColorPickerView *colorPicker() const;

    ToolbarButton *toolButton() const { return m_toolButton; }
    ToolbarButton *colorButton() const { return m_colorButton; }
    ToolbarButton *widthButton() const { return m_widthButton; }
    ToolbarButton *whiteboardButton() const { return m_whiteboardButton; }
    ToolbarButton *undoButton() const { return m_undoButton; }
    ToolbarButton *redoButton() const { return m_redoButton; }
    ToolbarButton *clearButton() const { return m_clearButton; }
    QMenu *toolMenu() const { return m_toolMenu; }
    QMenu *colorMenu() const { return m_colorMenu; }
    QMenu *widthMenu() const { return m_widthMenu; }

    // Where the colour picker opens, in global coordinates, for a bar at `bar`:
    // below it when it fits on `screen`, else above, shifted sideways to stay on
    // `screen`.
    static constexpr int popoverGap = 8;
    static QPoint popoverOrigin(const QRect &bar, const QSize &popover, const QRect &screen);
    // Where a menu opens, in global coordinates, for its label at `label`:
    // below the label when it fits on `screen`, else above, clear of the bar's
    // buttons either way.
    static QPoint menuOrigin(const QRect &label, const QSize &menu, const QRect &screen);

    // The whole-number width as the label and the caption show it: "4pt".
    static QString widthText(double width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ToolbarButton *addItem(QBoxLayout *row, const QString &icon, const QString &label,
                           const QString &identifier);
    void addDivider(QBoxLayout *row);
    // The item's identity as the bar shows it now.
    ToolbarItem identity(const ToolbarButton *button) const;
    void refreshHover();
    void showTool(DrawingTool tool);
    void showLineWidth(double width);
    void showWhiteboard(bool on);
    void openMenu(QMenu *menu, ToolbarButton *label, void (FloatingToolbarView::*build)());
    void buildToolMenu();
    void buildColorMenu();
    void buildWidthMenu();
    void setShowColorPicker(bool show);

    AppSettings &m_settings;
    std::function<void()> m_onClear;
    std::function<void()> m_onUndo;
    std::function<void()> m_onRedo;
    bool m_canUndo = false;
    bool m_canRedo = false;
    std::optional<ToolbarItem> m_hoverItem;
    DrawingTool m_shownTool = DrawingTool::pen;

    ToolbarButton *m_toolButton = nullptr;
    ToolbarButton *m_colorButton = nullptr;
    ToolbarButton *m_widthButton = nullptr;
    ToolbarButton *m_whiteboardButton = nullptr;
    ToolbarButton *m_undoButton = nullptr;
    ToolbarButton *m_redoButton = nullptr;
    ToolbarButton *m_clearButton = nullptr;
    QMenu *m_toolMenu = nullptr;
    QMenu *m_colorMenu = nullptr;
    QMenu *m_widthMenu = nullptr;
    QShortcut *m_undoShortcut = nullptr;
    QShortcut *m_redoShortcut = nullptr;
    QPointer<ColorPickerView> m_colorPicker;
    QPointer<QLabel> m_widthCaption;

    Cancellable m_toolSubscription;
    Cancellable m_lineWidthSubscription;
    Cancellable m_whiteboardSubscription;
};
