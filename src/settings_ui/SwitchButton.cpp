/*
 * Draws a checkable button as a rounded track with a sliding knob. A single value, m_knobPosition
 * from 0 to 1, drives both the track colour blend and the knob offset. QAbstractButton calls
 * checkStateSet on every check change. checkStateSet either animates that value with a
 * QVariantAnimation, whose steps repaint, or sets it directly while the widget is hidden.
 */
#include "settings_ui/SwitchButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kTrackWidth = 36;
constexpr int kTrackHeight = 20;
constexpr int kKnobInset = 2;
// Slide duration in milliseconds.
constexpr int kSlideMs = 120;

} // namespace

SwitchButton::SwitchButton(QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kSlideMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the interpolated position and repaints, so paintEvent always
    // draws the current frame.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_knobPosition = value.toReal();
        update();
    });
}

SwitchButton::SwitchButton(const QString &accessibleName, QWidget *parent) : SwitchButton(parent) {
    setAccessibleName(accessibleName);
}

QSize SwitchButton::sizeHint() const {
    // The two extra pixels leave room on each side for the focus ring that paintEvent draws just
    // outside the track.
    return {kTrackWidth + 2, kTrackHeight + 2}; // room for the focus ring
}

bool SwitchButton::hitButton(const QPoint &pos) const {
    // The whole widget is clickable, including the margin around the track.
    return rect().contains(pos);
}

void SwitchButton::checkStateSet() {
    // Runs for clicks and for setChecked() alike, signals blocked or not.
    const qreal target = isChecked() ? 1.0 : 0.0;
    m_animation->stop();
    // A hidden switch jumps straight to its end position, so a value set before the widget is
    // shown appears without a slide.
    if (!isVisible()) {
        m_knobPosition = target;
        update();
        return;
    }
    // Starting from the current position lets a quick second toggle reverse from mid-slide instead
    // of snapping to an end.
    m_animation->setStartValue(m_knobPosition);
    m_animation->setEndValue(target);
    m_animation->start();
}

void SwitchButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Centres the track. At the hinted 38 by 22 size, the track sits at (1, 1).
    const QRectF track(1 + (width() - 2 - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth,
                       kTrackHeight);
    const qreal radius = track.height() / 2;
    const QPalette &pal = palette();
    const QColor on = pal.color(QPalette::Highlight);
    const QColor off = pal.color(QPalette::Mid);

    // The track blends from the off colour to the accent as the knob travels.
    const qreal t = m_knobPosition;
    // Linear per-channel blend from the Mid colour to Highlight; at t = 0.5 each channel is
    // halfway between the two.
    QColor fill = QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * t,
                                   off.greenF() + (on.greenF() - off.greenF()) * t,
                                   off.blueF() + (on.blueF() - off.blueF()) * t);
    if (!isEnabled())
        fill.setAlphaF(0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    // The knob is 16 px and travels 16 px (36 - 4 - 16), so at t = 1 its left edge is 18 px into
    // the track.
    const qreal knobSide = track.height() - 2 * kKnobInset;
    const qreal travel = track.width() - 2 * kKnobInset - knobSide;
    const QRectF knob(track.left() + kKnobInset + travel * t, track.top() + kKnobInset, knobSide, knobSide);
    painter.setBrush(isEnabled() ? QColor(Qt::white) : pal.color(QPalette::Window));
    painter.setPen(QPen(QColor(0, 0, 0, 60), 0.8));
    painter.drawEllipse(knob);

    if (hasFocus()) {
        QColor ring = on;
        ring.setAlphaF(0.6);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 1.5));
        // The ring is drawn 0.75 px outside the track with a matching larger radius, so it follows
        // the track's outline.
        painter.drawRoundedRect(track.adjusted(-0.75, -0.75, 0.75, 0.75), radius + 0.75, radius + 0.75);
    }
}
