#include "settings_ui/ShortcutRecorderControl.h"

#include "platform/hotkeys/KeyEventCodes.h"
#include "settings_ui/HotkeyShortcutFormatter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kCornerRadius = 6;
constexpr int kTitleSize = 12; // device-independent pixels

} // namespace

ShortcutRecorderControl::ShortcutRecorderControl(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QFont font = this->font();
    font.setPixelSize(kTitleSize);
    font.setWeight(QFont::Medium);
    setFont(font);
    setAccessibleName(QStringLiteral("Record keyboard shortcut"));
    // Only a press through assistive technology emits clicked(); the mouse is handled below.
    connect(this, &QAbstractButton::clicked, this, [this] {
        setFocus(Qt::OtherFocusReason);
        if (onBegin)
            onBegin();
    });
}

void ShortcutRecorderControl::setTitle(const QString &title) {
    m_title = title;
    setText(title);
    update();
}

void ShortcutRecorderControl::setRecording(bool recording) {
    m_isRecording = recording;
    update();
}

QColor ShortcutRecorderControl::fillColor() const {
    return palette().color(m_isRecording ? QPalette::Highlight : QPalette::Button);
}

QColor ShortcutRecorderControl::titleColor() const {
    return m_isRecording ? QColor(Qt::white) : palette().color(QPalette::WindowText);
}

bool ShortcutRecorderControl::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // While recording, the window's own shortcuts (menu items) must not
        // take the keys the user is recording.
        if (m_isRecording)
            event->accept();
        return true;
    case QEvent::KeyPress: {
        // Idle, Tab and Shift+Tab move the focus on as anywhere else; while
        // recording they are keys like any other and reach the recorder.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (!m_isRecording && (key == Qt::Key_Tab || key == Qt::Key_Backtab))
            return QAbstractButton::event(event);
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    default:
        return QAbstractButton::event(event);
    }
}

void ShortcutRecorderControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, fillColor());
    painter.setPen(titleColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_title);
}

void ShortcutRecorderControl::mousePressEvent(QMouseEvent *event) {
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (onBegin)
        onBegin();
}

void ShortcutRecorderControl::keyPressEvent(QKeyEvent *event) {
    event->accept(); // never passed on, recording or not
    if (!m_isRecording || event->isAutoRepeat() || VirtualKeyCodes::isModifierKey(*event))
        return;
    if (event->key() == Qt::Key_Escape) {
        if (onCancel)
            onCancel();
        return;
    }
    const std::optional<std::uint32_t> keyCode = VirtualKeyCodes::fromKeyEvent(*event);
    if (!keyCode) {
        // A key no binding can hold, such as Print or a media key: said
        // rather than dropped, so the user knows to choose another.
        if (onUnusableKey)
            onUnusableKey();
        return;
    }
    const std::uint32_t modifiers = HotkeyShortcutFormatter::carbonModifiers(event->modifiers());
    if (modifiers == 0) {
        if (onRequireModifier)
            onRequireModifier();
        return;
    }
    if (onCapture)
        onCapture(*keyCode, modifiers);
}
