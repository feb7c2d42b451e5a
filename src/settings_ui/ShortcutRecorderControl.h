#pragma once

#include <QAbstractButton>
#include <QString>
#include <cstdint>
#include <functional>

// The clickable field of a Shortcuts row that records a new shortcut. It holds
// no shortcut and decides nothing: it reports a click (begin) and, while
// recording, Escape (cancel), a key no binding can hold (unusable key), a key
// without Super, Shift, Alt or Ctrl (ask for a modifier) and any other key
// (capture, as virtual key code and modifier mask); modifier keys and the
// keys that switch or shift the keyboard group it passes over. Idle, it lets
// Tab and Shift+Tab move the focus on and swallows every other key. Its host
// sets the title and the recording state. A button to assistive technology,
// whose press begins like a click.
class ShortcutRecorderControl : public QAbstractButton {
    Q_OBJECT

public:
    explicit ShortcutRecorderControl(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    const QString &title() const { return m_title; }
    void setRecording(bool recording);
    bool isRecording() const { return m_isRecording; }

    std::function<void()> onBegin;
    std::function<void()> onCancel;
    std::function<void(std::uint32_t keyCode, std::uint32_t modifiers)> onCapture;
    std::function<void()> onRequireModifier;
    std::function<void()> onUnusableKey;

    // Colours of the two states: the fill and the title.
    QColor fillColor() const;
    QColor titleColor() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_title;
    bool m_isRecording = false;
};
