#include "model/AppSettings.h"

SettingBase::SettingBase(AppSettings &owner, SettingsKey key) : m_owner(owner), m_key(key) {
    owner.m_options.push_back(this);
}

AppSettings &AppSettings::shared() {
    static AppSettings *store = new AppSettings(Defaults::standard()); // lives as long as the process
    return *store;
}

AppSettings::AppSettings(Defaults &database) : m_userDefaults(database) {}

void AppSettings::loadSettings() {
    // A value read as it is stored is not written again: a start that wrote
    // all of them would undo what another program changed meanwhile.
    const Defaults::StoringBack storingBack(m_userDefaults);
    for (SettingBase *option : m_options)
        option->load();
}

void AppSettings::resetToDefaults() {
    for (SettingBase *option : m_options)
        option->resetToDefault();
}
