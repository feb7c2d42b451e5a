#pragma once

#include "model/StringEnum.h"

#include <QPointer>
#include <QWidget>

class AppSettings;
class CursorHighlightManager;
class QAction;
class QAbstractButton;
class QVBoxLayout;
class SpotlightManager;

// The settings window's tabs, in bar order; the raw value is the tab's title.
enum class SettingsTab { general, annotation, cursor, spotlight, hotkeys, about };

template <> struct EnumTable<SettingsTab> {
    static constexpr std::array<EnumCase<SettingsTab>, 6> cases{{
        {SettingsTab::general, "General", "General"},
        {SettingsTab::annotation, "Annotation", "Annotation"},
        {SettingsTab::cursor, "Cursor Halo", "Cursor Halo"},
        {SettingsTab::spotlight, "Spotlight & Zoom", "Spotlight & Zoom"},
        {SettingsTab::hotkeys, "Shortcuts", "Shortcuts"},
        {SettingsTab::about, "About", "About"},
    }};
};

// The symbol shown above the tab's title.
QString settingsTabIcon(SettingsTab tab);

// The settings window's root: a bar of six tab buttons over the selected
// tab's content, and the "Reset" item that the window puts in its tool bar.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    // Binds the halo and spotlight tabs to the program's shared managers.
    explicit SettingsView(AppSettings &settings, QWidget *parent = nullptr);
    SettingsView(AppSettings &settings, CursorHighlightManager &cursorHighlight, SpotlightManager &spotlight,
                 QWidget *parent = nullptr);

    SettingsTab selectedTab() const { return m_selectedTab; }
    // The shown tab's view; a new one each time its tab is selected.
    QWidget *tabView() const { return m_tabView; }
    QAbstractButton *tabButton(SettingsTab tab) const;

    // "Reset": returns every option to its default, without asking.
    QAction *resetAction() const { return m_resetAction; }

private:
    QWidget *makeTabBar();
    void selectTab(SettingsTab tab);
    void showTabView();
    void resetToDefaults();
    QWidget *makeTabView(SettingsTab tab);

    AppSettings &m_appSettings;
    CursorHighlightManager &m_cursorHighlight;
    SpotlightManager &m_spotlight;
    SettingsTab m_selectedTab = SettingsTab::general;
    std::vector<QAbstractButton *> m_tabButtons; // in bar order
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_tabView;
    QAction *m_resetAction = nullptr;
};
