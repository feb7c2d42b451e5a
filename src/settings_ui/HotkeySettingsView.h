#pragma once

#include "model/Hotkeys.h"
#include "platform/Cancellable.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class AppSettings;
class HotkeyRegistrar;
class QAbstractButton;
class QLabel;
class ShortcutRecorderControl;

// The Shortcuts tab: one row per bindable action with its stored shortcut, a
// recorder that records a new one, and a Clear button. While a row records,
// every global hot key is released so that pressing an existing shortcut
// reaches the recorder.
class HotkeySettingsView : public QWidget {
    Q_OBJECT

public:
    // With the program's registrar (the shell's hot-key manager).
    explicit HotkeySettingsView(AppSettings &settings, QWidget *parent = nullptr);
    HotkeySettingsView(AppSettings &settings, HotkeyRegistrar &registrar, QWidget *parent = nullptr);
    // Leaving the tab or closing the window while a row records gives the
    // global shortcuts back.
    ~HotkeySettingsView() override;

    static inline const QString kModifierMessage =
        QStringLiteral("Shortcuts must include at least one modifier key (Super, Shift, Alt or Ctrl).");
    static inline const QString kUnusableKeyMessage =
        QStringLiteral("That key cannot be used in a shortcut. Choose another key.");
    static inline const QString kConflictMessage =
        QStringLiteral("That shortcut is already assigned to another action.");

    const QString &navigationTitle() const { return m_navigationTitle; }
    std::optional<HotkeyAction> editingHotkey() const { return m_isEditingHotkey; }
    const std::optional<QString> &alertMessage() const { return m_alertMessage; }
    // The alert while it is shown.
    QMessageBox *alert() const { return m_alert; }

    // A row's parts, for the rows in action order.
    struct Row {
        HotkeyAction action;
        QLabel *caption = nullptr;
        QLabel *badge = nullptr;
        QLabel *placeholder = nullptr;
        ShortcutRecorderControl *recorder = nullptr;
        QAbstractButton *clearButton = nullptr;
    };
    const Row &row(HotkeyAction action) const;

private:
    void buildRows();
    void refresh();
    bool configExists(HotkeyAction action) const;

    void beginRecording(HotkeyAction action);
    void cancelRecording();
    void saveShortcut(std::uint32_t keyCode, std::uint32_t modifiers, HotkeyAction action);
    void clearShortcut(HotkeyAction action);
    void setAlertMessage(std::optional<QString> message);

    AppSettings &m_appSettings;
    HotkeyRegistrar &m_registrar;
    QString m_navigationTitle = QStringLiteral("Keyboard Shortcuts");
    std::optional<HotkeyAction> m_isEditingHotkey;
    std::optional<QString> m_alertMessage;
    QPointer<QMessageBox> m_alert;
    std::vector<Row> m_rows;
    Cancellable m_tableObserver;
};
