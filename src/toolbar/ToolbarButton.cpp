/*
 * Draws a fixed-size toolbar button as a rounded plate, an icon and a one-line label, all scaled
 * about the button's centre by a spring animation. A press-events filter drives setPressed, which
 * restarts the animation from the scale now drawn toward 0.95 or 1. Each animated value goes into
 * m_scale and triggers a repaint. Colours follow the selected, hovered, destructive and enabled
 * states, and the label font is narrowed to fit before the text is elided.
 */
#include "toolbar/ToolbarButton.h"

#include "platform/Color.h"
#include "platform/Symbols.h"
#include "toolbar/PressEvents.h"
#include "toolbar/ToolbarStyle.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

// A spring of 0.2 s response and damping fraction 0.6, mapped onto the
// animation's 0...1 progress over its duration.
constexpr int springDurationMs = 400;

// The label keeps a point clear of either side of the button.
constexpr double labelWidth = ToolbarButton::buttonWidth - 2;
constexpr int minimumStretch = QFont::Condensed;

// This is an underdamped step response. With omega = 2π/0.2 ≈ 31.4 and a damped frequency of about
// 25.1, progress is converted to seconds over the 400 ms duration. The curve overshoots by about
// exp(-0.6π/0.8) ≈ 9.5 %, so a press from 1 toward 0.95 briefly dips to about 0.945. At 0.4 s the
// decay factor is exp(-7.5) ≈ 0.0005.
qreal springEasing(qreal progress) {
    // Returning exactly 1 at the end makes the animation finish on its end value despite the tiny
    // residual swing.
    if (progress >= 1)
        return 1;
    constexpr double damping = 0.6;
    constexpr double response = 0.2;
    const double omega = 2 * M_PI / response;
    const double dampedOmega = omega * std::sqrt(1 - damping * damping);
    const double t = progress * springDurationMs / 1000.0;
    const double decay = std::exp(-damping * omega * t);
    return 1 - decay * (std::cos(dampedOmega * t) +
                        damping / std::sqrt(1 - damping * damping) * std::sin(dampedOmega * t));
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

ToolbarButton::ToolbarButton(const QString &icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_label(label), m_scaleAnimation(new QVariantAnimation(this)) {
    setFixedSize(buttonWidth, buttonHeight);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
    QEasingCurve spring;
    spring.setCustomType(springEasing);
    m_scaleAnimation->setEasingCurve(spring);
    m_scaleAnimation->setDuration(springDurationMs);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });
    // The filter that pressEvents returns is parented to this button, so it lives exactly as long
    // as the button.
    pressEvents(
        this, [this] { setPressed(true); }, [this] { setPressed(false); });
}

void ToolbarButton::setIconName(const QString &icon) {
    if (m_icon != icon) {
        m_icon = icon;
        update();
    }
}

void ToolbarButton::setLabel(const QString &label) {
    if (m_label != label) {
        m_label = label;
        setAccessibleName(label);
        update();
    }
}

void ToolbarButton::setSelected(bool selected) {
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

void ToolbarButton::setHovered(bool hovered) {
    if (m_hovered != hovered) {
        m_hovered = hovered;
        update();
    }
}

void ToolbarButton::setDestructive(bool destructive) {
    if (m_destructive != destructive) {
        m_destructive = destructive;
        update();
    }
}

void ToolbarButton::setPressed(bool pressed) {
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    m_scaleAnimation->stop();
    // Starting from m_scale, not from 1 or 0.95, lets a release during the shrink spring back from
    // wherever the scale stands, without a jump.
    m_scaleAnimation->setStartValue(m_scale);
    m_scaleAnimation->setEndValue(pressed ? pressedScale : 1.0);
    m_scaleAnimation->start();
}

QColor ToolbarButton::foregroundColor() const {
    const QColor primary = palette().color(QPalette::WindowText);
    // The order of checks sets precedence: disabled over destructive over selected. The secondary
    // colour is already at half opacity, so a disabled button draws at a quarter of the palette
    // text's alpha.
    if (!isEnabled())
        return withOpacity(ToolbarStyle::secondaryColor(this), 0.5);
    if (m_destructive)
        return Color::named(NamedColor::red).toQColor();
    if (m_selected)
        return palette().color(QPalette::Highlight);
    return primary;
}

QColor ToolbarButton::backgroundColor() const {
    // Selection wins over hover, and a disabled button gets no hover fill.
    if (m_selected)
        return withOpacity(palette().color(QPalette::Highlight), 0.15);
    if (m_hovered && isEnabled())
        return withOpacity(palette().color(QPalette::WindowText), 0.08);
    return Qt::transparent;
}

QFont ToolbarButton::labelFont() const {
    QFont font = this->font();
    font.setPixelSize(9);
    font.setWeight(QFont::Medium);
    const double natural = QFontMetricsF(font).horizontalAdvance(m_label);
    if (natural <= labelWidth)
        return font;
    // Glyph widths round, so the stretch is found by trying; narrowed no
    // further than a condensed face, beyond which the label is elided.
    for (int stretch = int(std::floor(100 * labelWidth / natural)); stretch >= minimumStretch; --stretch) {
        font.setStretch(stretch);
        if (QFontMetricsF(font).horizontalAdvance(m_label) <= labelWidth)
            break;
    }
    return font;
}

void ToolbarButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Translating to the centre, scaling, then translating back makes the shrink happen about the
    // centre rather than the top-left corner.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);

    const QColor background = backgroundColor();
    if (background.alpha() > 0) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(plate, background);
    }

    const QColor foreground = foregroundColor();
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    // Icon row of 24 points, 2 points of space, one line of text; centred as a whole.
    const double stackHeight = 24 + 2 + metrics.height();
    const double top = (buttonHeight - stackHeight) / 2;
    const QRectF iconFrame((buttonWidth - 24) / 2.0, top, 24, 24);
    Symbols::paint(painter, m_icon, iconFrame.adjusted(3, 3, -3, -3), foreground);

    painter.setFont(font);
    painter.setPen(foreground);
    const QRectF textRect(0, top + 26, buttonWidth, metrics.height());
    // Eliding at labelWidth handles labels that are still too wide at the narrowest stretch tried.
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(m_label, Qt::ElideRight, labelWidth));
}

void ToolbarButton::changeEvent(QEvent *event) {
    // Both colour functions read isEnabled() and the palette, so a change in either needs a
    // repaint.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}
