#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// An on/off switch: a rounded track with a knob that slides to the right when
// on. It is a checkable button, so clicks, Space and the accessibility bus
// (a check box with a checked state) work as for any toggle. It shows no text;
// its row's caption is its accessible name.
class SwitchButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SwitchButton(QWidget *parent = nullptr);
    explicit SwitchButton(const QString &accessibleName, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the knob is drawn, from 0 (off) to 1 (on); slides after a change
    // while the switch is visible, otherwise it jumps.
    qreal knobPosition() const { return m_knobPosition; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void checkStateSet() override;

private:
    qreal m_knobPosition = 0;
    QVariantAnimation *m_animation = nullptr;
};
