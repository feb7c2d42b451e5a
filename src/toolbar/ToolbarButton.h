#pragma once

#include <QAbstractButton>
#include <QString>

class QVariantAnimation;

// The icon-over-label button of every toolbar item: 50 by 44 points, with a
// selected, a hovered, a disabled and a destructive look, shrinking to 0.95
// while the mouse button is held down on it. The caller tracks hovering and
// connects `clicked` to the action.
class ToolbarButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int buttonWidth = 50;
    static constexpr int buttonHeight = 44;
    static constexpr double pressedScale = 0.95;

    ToolbarButton(const QString &icon, const QString &label, QWidget *parent = nullptr);

    QString iconName() const { return m_icon; }
    void setIconName(const QString &icon);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    bool isDestructive() const { return m_destructive; }
    void setDestructive(bool destructive);
    // Disabled is QWidget's own state: setDisabled()/isEnabled().

    bool isPressed() const { return m_pressed; }
    // The scale drawn now; follows isPressed() with a spring.
    double scale() const { return m_scale; }

    // The colour of icon and label for the current state.
    QColor foregroundColor() const;
    // The fill of the rounded background; transparent when none is drawn.
    QColor backgroundColor() const;
    // The font the label is drawn in: narrowed for a label too long for the
    // button ("Whiteboard"), so that it shows whole.
    QFont labelFont() const;

    QSize sizeHint() const override { return {buttonWidth, buttonHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setPressed(bool pressed);

    QString m_icon;
    QString m_label;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_destructive = false;
    bool m_pressed = false;
    double m_scale = 1.0;
    QVariantAnimation *m_scaleAnimation;
};
