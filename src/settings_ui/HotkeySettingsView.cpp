/*
 * Builds the Shortcuts tab, with one row per HotkeyAction, and keeps each row in step with the
 * settings store's hotkey table. Each row shows the stored binding as a badge or a "Not set"
 * placeholder, a recorder and a Clear button. The rows are built once, and refresh() redraws all
 * of them from the table and from m_isEditingHotkey, the one state that says which row, if any,
 * records. Every handler changes that state or the table and then calls refresh(). Recording
 * starts by releasing all global hot keys through the registrar; cancel, a conflict and
 * destruction register the stored table again, while a save writes a new table to the store.
 * Recorder errors and conflicts share one window-modal alert that is created when first needed.
 */
#include "settings_ui/HotkeySettingsView.h"

#include "model/AppSettings.h"
#include "model/HotkeyRegistrar.h"
#include "settings_ui/HotkeyShortcutFormatter.h"
#include "settings_ui/ShortcutRecorderControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every recorder gets this fixed size, so its width does not change when its title switches
// between the two titles below.
constexpr QSize kRecorderSize(132, 28);

// refresh() shows this title on the recording row's recorder and kIdleTitle on all the others.
const QString kRecordingTitle = QStringLiteral("Press shortcut\u2026");
const QString kIdleTitle = QStringLiteral("Change");

// A binding's text on a light capsule.
class ShortcutBadge final : public QLabel {
public:
    // The text is drawn smaller and bold, and the side margins leave room for the capsule's round
    // ends.
    explicit ShortcutBadge(QWidget *parent) : QLabel(parent) {
        QFont font = this->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setBold(true);
        setFont(font);
        setContentsMargins(8, 4, 8, 4);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // The capsule is painted first, and QLabel then draws the text on top of it.
    void paintEvent(QPaintEvent *event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        // The fill is the text colour at 15% opacity, so the capsule follows light and dark
        // palettes.
        fill.setAlphaF(0.15);
        const QRectF bounds(rect());
        QPainterPath capsule;
        // A corner radius of half the height makes both ends fully round.
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, fill);
        // The painter must end here, because QLabel::paintEvent opens its own painter on the same
        // widget.
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

// Delegates to the main constructor with the shared registrar.
HotkeySettingsView::HotkeySettingsView(AppSettings &settings, QWidget *parent)
    : HotkeySettingsView(settings, HotkeyRegistrar::shared(), parent) {}

// buildRows() must run before refresh(), because refresh() walks m_rows.
HotkeySettingsView::HotkeySettingsView(AppSettings &settings, HotkeyRegistrar &registrar, QWidget *parent)
    : QWidget(parent), m_appSettings(settings), m_registrar(registrar) {
    setAccessibleName(m_navigationTitle);
    buildRows();
    refresh();
    // The store hands over the new table before keeping it; the rows read it
    // from the store, so they follow one turn later.
    m_tableObserver = m_appSettings.hotkeys.subscribeToChanges([this](const HotkeyMap &) {
        // The queued call has `this` as its context, so Qt drops it if the view is destroyed
        // before the event loop reaches it.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
}

HotkeySettingsView::~HotkeySettingsView() {
    // Recording released every global shortcut; without this they would stay
    // released until the table next changes or the program restarts.
    if (m_isEditingHotkey)
        m_registrar.registerHotkeys(m_appSettings.hotkeys.get());
    // The alert's parent is the window, not this view, so it would outlive the view; the QPointer
    // is null once the alert has deleted itself on close, and deleting null does nothing.
    delete m_alert.data();
}

void HotkeySettingsView::buildRows() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QLabel(QStringLiteral("Global Shortcuts"), this);
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    layout->addWidget(header);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    auto *rows = new QVBoxLayout(panel);
    layout->addWidget(panel);
    layout->addStretch(1);

    // row() indexes m_rows by the enum's integer value, so this relies on allCases listing the
    // actions in value order starting at 0.
    for (HotkeyAction action : allCases<HotkeyAction>()) {
        Row row{action};
        auto *line = new QHBoxLayout();
        row.caption = new QLabel(displayName(action), panel);
        row.badge = new ShortcutBadge(panel);
        row.placeholder = new QLabel(QStringLiteral("Not set"), panel);
        row.placeholder->setForegroundRole(QPalette::PlaceholderText);
        row.recorder = new ShortcutRecorderControl(panel);
        row.recorder->setFixedSize(kRecorderSize);
        // Each callback captures its row's action, so the handlers know which row reported.
        row.recorder->onBegin = [this, action] { beginRecording(action); };
        row.recorder->onCancel = [this] { cancelRecording(); };
        // These two only show an alert; recording continues, and m_isEditingHotkey is unchanged.
        row.recorder->onRequireModifier = [this] { setAlertMessage(kModifierMessage); };
        row.recorder->onUnusableKey = [this] { setAlertMessage(kUnusableKeyMessage); };
        row.recorder->onCapture = [this, action](std::uint32_t keyCode, std::uint32_t modifiers) {
            saveShortcut(keyCode, modifiers, action);
        };
        auto *clear = new QPushButton(QStringLiteral("Clear"), panel);
        clear->setFlat(true);
        clear->setAccessibleName(QStringLiteral("Clear %1").arg(displayName(action)));
        connect(clear, &QPushButton::clicked, this, [this, action] { clearShortcut(action); });
        // A hidden Clear button keeps its room, so the recorders line up.
        QSizePolicy policy = clear->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        clear->setSizePolicy(policy);
        row.clearButton = clear;

        line->addWidget(row.caption);
        line->addStretch(1);
        line->addWidget(row.badge);
        line->addWidget(row.placeholder);
        line->addWidget(row.recorder);
        line->addWidget(row.clearButton);
        rows->addLayout(line);
        m_rows.push_back(row);
    }
}

// at() throws std::out_of_range for an action that has no row.
const HotkeySettingsView::Row &HotkeySettingsView::row(HotkeyAction action) const {
    return m_rows.at(static_cast<std::size_t>(action));
}

bool HotkeySettingsView::configExists(HotkeyAction action) const {
    return m_appSettings.hotkeys.get().count(action) > 0;
}

void HotkeySettingsView::refresh() {
    const HotkeyMap &table = m_appSettings.hotkeys.get();
    for (const Row &row : m_rows) {
        const auto binding = table.find(row.action);
        const bool bound = binding != table.end();
        // An optional compared with a value is false while it is empty, so no row counts as
        // recording when none records.
        const bool recording = m_isEditingHotkey == row.action;
        // Unbound rows keep their old badge text, but the badge is hidden.
        if (bound)
            row.badge->setText(HotkeyShortcutFormatter::label(binding->second));
        row.badge->setVisible(bound);
        row.placeholder->setVisible(!bound);
        row.recorder->setTitle(recording ? kRecordingTitle : kIdleTitle);
        row.recorder->setRecording(recording);
        // Only the recording row's recorder, or every one while none records, takes clicks.
        row.recorder->setAttribute(Qt::WA_TransparentForMouseEvents, m_isEditingHotkey && !recording);
        row.clearButton->setVisible(bound);
        // While any row records, the Clear button is disabled on every row.
        row.clearButton->setEnabled(!m_isEditingHotkey);
    }
}

void HotkeySettingsView::beginRecording(HotkeyAction action) {
    if (m_isEditingHotkey && m_isEditingHotkey != action)
        return; // another row records (reached only through assistive technology)
    // All hot keys are released before the state changes, so an existing shortcut pressed now
    // reaches the recorder instead of firing.
    m_registrar.unregisterAllHotkeys();
    m_isEditingHotkey = action;
    refresh();
    // The keys go to the recorder only while its window has the keyboard.
    row(action).recorder->setFocus(Qt::OtherFocusReason);
    // Bringing the window to the front gives it keyboard focus, which the recorder's focus depends
    // on.
    window()->activateWindow();
}

// The table is unchanged, so registering it again restores exactly the bindings released in
// beginRecording.
void HotkeySettingsView::cancelRecording() {
    m_isEditingHotkey.reset();
    m_registrar.registerHotkeys(m_appSettings.hotkeys.get());
    refresh();
}

void HotkeySettingsView::saveShortcut(std::uint32_t keyCode, std::uint32_t modifiers, HotkeyAction action) {
    // This is a copy, so the check below and the update work on a snapshot, not on the store's
    // table.
    const HotkeyMap table = m_appSettings.hotkeys.get();
    // The action's own entry is skipped. Recording action A's current shortcut again for A is
    // saved, not reported as a conflict.
    const bool conflict = std::any_of(table.begin(), table.end(), [&](const auto &entry) {
        return entry.first != action && entry.second.keyCode == keyCode &&
               entry.second.modifiers == modifiers;
    });
    if (conflict) {
        // A conflict ends recording and restores the stored hot keys before the alert appears.
        m_isEditingHotkey.reset();
        m_registrar.registerHotkeys(m_appSettings.hotkeys.get());
        refresh();
        setAlertMessage(kConflictMessage);
        return;
    }
    HotkeyMap updated = table;
    // A new entry is added, or an existing one is replaced; the config also records its own
    // action.
    updated[action] = HotkeyConfig{keyCode, modifiers, action};
    m_appSettings.hotkeys.set(updated); // the shell registers the new table
    // The state is reset after the store has the new table; this path does not call the registrar
    // itself.
    m_isEditingHotkey.reset();
    refresh();
}

// Erasing an action with no binding changes nothing, but the table is still written back to the
// store.
void HotkeySettingsView::clearShortcut(HotkeyAction action) {
    HotkeyMap updated = m_appSettings.hotkeys.get();
    updated.erase(action);
    m_appSettings.hotkeys.set(updated);
    if (m_isEditingHotkey == action)
        m_isEditingHotkey.reset();
    refresh();
}

// An empty message closes any open alert; a message shows it, reusing the open alert so a new text
// replaces the old one.
void HotkeySettingsView::setAlertMessage(std::optional<QString> message) {
    m_alertMessage = std::move(message);
    if (!m_alertMessage) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (!m_alert) {
        // The alert is created lazily and parented to the window.
        m_alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Shortcut Not Set"), QString(),
                                  QMessageBox::Ok, window());
        // Closing deletes the alert, and the QPointer then becomes null, so the next message
        // builds a fresh one.
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        m_alert->setWindowModality(Qt::WindowModal);
        // "OK", Escape or closing the alert all dismiss it.
        connect(m_alert, &QMessageBox::finished, this, [this] { m_alertMessage.reset(); });
    }
    m_alert->setText(*m_alertMessage);
    // open() shows the alert without blocking, unlike exec(), so this returns at once.
    m_alert->open();
}
