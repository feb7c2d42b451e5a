#pragma once

#include "model/DrawingTypes.h"
#include "model/Hotkeys.h"
#include "model/NumberRange.h"
#include "model/SettingsEncoding.h"
#include "platform/Color.h"
#include "platform/Defaults.h"
#include "platform/ObservableProperty.h"

#include <QObject>
#include <concepts>
#include <type_traits>
#include <variant>
#include <vector>

class AppSettings;

// One persisted option: read, assign, modify in place, subscribe.
class SettingBase {
public:
    SettingBase(AppSettings &owner, SettingsKey key);
    virtual ~SettingBase() = default;
    SettingBase(const SettingBase &) = delete;
    SettingBase &operator=(const SettingBase &) = delete;

    SettingsKey key() const { return m_key; }
    virtual void load() = 0;
    virtual void resetToDefault() = 0;

protected:
    AppSettings &m_owner;
    const SettingsKey m_key;
};

template <typename T> class Setting final : public SettingBase {
public:
    using SaveFn = void (*)(Defaults &, SettingsKey, const T &);
    using LoadFn = T (*)(Defaults &, SettingsKey, const T &);
    static constexpr bool isNumber = std::same_as<T, double>;

    Setting(AppSettings &owner, SettingsKey key, T defaultValue, SaveFn save, LoadFn load)
        requires(!isNumber);
    // A number option takes values in `range` only: loading brings a stored
    // value into it, and the settings window offers that range.
    Setting(AppSettings &owner, SettingsKey key, T defaultValue, SaveFn save, LoadFn load, NumberRange range)
        requires(isNumber);

    const T &get() const { return m_value.get(); }
    const T &operator()() const { return m_value.get(); }
    const T &defaultValue() const { return m_default; }
    const NumberRange &range() const
        requires(isNumber)
    {
        return m_range;
    }

    // Announces the change, publishes the value (subscribers run now) and
    // stores it in the database, which writes its file shortly after; equal
    // values are no exception.
    void set(T value) { m_value.set(std::move(value)); }

    // Applies `change` to a copy of the value, then assigns it once.
    template <typename F> void modify(F change) {
        T copy = get();
        change(copy);
        set(std::move(copy));
    }

    // The current value at once, then every assignment.
    [[nodiscard]] Cancellable subscribe(typename Published<T>::Callback callback) {
        return m_value.subscribe(std::move(callback));
    }
    // Every later assignment only.
    [[nodiscard]] Cancellable subscribeToChanges(typename Published<T>::Callback callback) {
        return m_value.subscribeToChanges(std::move(callback));
    }

    void load() override;
    void resetToDefault() override { set(m_default); }

private:
    const T m_default;
    LoadFn m_load;
    [[no_unique_address]] std::conditional_t<isNumber, NumberRange, std::monostate> m_range{};
    ObservableProperty<T> m_value;
};

// The single store of user options. Every option is stored in the defaults
// database the moment it is assigned; creating the store loads every option
// and stores it back, so missing and unreadable values, numbers out of range
// and modifier-less shortcuts are replaced at once, while a value that loads
// as it is stored is left as it is (no write for it). The file follows as
// after any change, or when the owner synchronizes: the program does so at
// launch once its shortcuts are grabbed, since the file's appearance says it
// is ready (a file that needed nothing stays unwritten).
class AppSettings : public QObject {
    Q_OBJECT

public:
    // The store of the running program, created on first use.
    static AppSettings &shared();

    // A store over `database`, loaded at once. The program uses shared(); tests
    // build their own over a temporary file.
    explicit AppSettings(Defaults &database);

    Defaults &userDefaults() const { return m_userDefaults; }

    // Assigns every option its default, in option order.
    void resetToDefaults();

signals:
    // Fires before any option changes.
    void objectWillChange();

private:
    friend class SettingBase;
    template <typename T> friend class Setting;

    void loadSettings();

    Defaults &m_userDefaults;
    std::vector<SettingBase *> m_options; // in option order

public:
    // The 25 options, in option order (which is also load and reset order),
    // each with its default; number options also with their range and step.
    Setting<bool> isAnnotationEnabled{*this, SettingsKey::isAnnotationEnabled, false, saveBool, loadBool};
    Setting<bool> isWhiteboardMode{*this, SettingsKey::isWhiteboardMode, false, saveBool, loadBool};
    Setting<bool> isCursorHaloEnabled{*this, SettingsKey::isCursorHaloEnabled, false, saveBool, loadBool};
    Setting<bool> isSpotlightEnabled{*this, SettingsKey::isSpotlightEnabled, false, saveBool, loadBool};
    Setting<bool> isZoomEnabled{*this, SettingsKey::isZoomEnabled, false, saveBool, loadBool};
    Setting<DrawingTool> selectedTool{*this, SettingsKey::selectedTool, DrawingTool::pen,
                                      saveRawRepresentable<DrawingTool>, loadRawRepresentable<DrawingTool>};
    Setting<Color> selectedColor{*this, SettingsKey::selectedColor, Color::named(NamedColor::cyan), saveColor,
                                 loadColor};
    Setting<double> lineWidth{*this, SettingsKey::lineWidth, 4.0, saveDouble, loadDouble, {1, 30, 1}};
    Setting<std::vector<Color>> quickColors{*this, SettingsKey::quickColors, Color::quickSelectDefaults(),
                                            saveColors, loadColors};
    Setting<HaloShape> haloShape{*this, SettingsKey::haloShape, HaloShape::ring,
                                 saveRawRepresentable<HaloShape>, loadRawRepresentable<HaloShape>};
    Setting<Color> haloColor{*this, SettingsKey::haloColor, Color::named(NamedColor::cyan), saveColor,
                             loadColor};
    Setting<double> haloSize{*this, SettingsKey::haloSize, 40.0, saveDouble, loadDouble, {10, 100, 1}};
    Setting<ClickAnimationType> clickAnimationType{
        *this, SettingsKey::clickAnimationType, ClickAnimationType::pulse,
        saveRawRepresentable<ClickAnimationType>, loadRawRepresentable<ClickAnimationType>};
    Setting<double> spotlightIntensity{*this, SettingsKey::spotlightIntensity, 0.7, saveDouble, loadDouble,
                                       {0.1, 0.95, 0.05}};
    Setting<double> spotlightRadius{*this, SettingsKey::spotlightRadius, 150.0, saveDouble, loadDouble,
                                    {30, 500, 10}};
    Setting<MagnificationFactor> magnificationFactor{
        *this, SettingsKey::magnificationFactor, MagnificationFactor::x2,
        saveRawRepresentable<MagnificationFactor>, loadRawRepresentable<MagnificationFactor>};
    Setting<double> zoomWindowSize{*this, SettingsKey::zoomWindowSize, 200.0, saveDouble, loadDouble,
                                   {100, 500, 10}};
    Setting<double> zoomWindowOffsetX{*this, SettingsKey::zoomWindowOffsetX, 30.0, saveDouble, loadDouble,
                                      {0, 200, 5}};
    Setting<double> zoomWindowOffsetY{*this, SettingsKey::zoomWindowOffsetY, 30.0, saveDouble, loadDouble,
                                      {0, 200, 5}};
    Setting<bool> showZoomCrosshair{*this, SettingsKey::showZoomCrosshair, true, saveBool, loadBool};
    Setting<AutoEraseTimer> autoEraseTimer{*this, SettingsKey::autoEraseTimer, AutoEraseTimer::off,
                                           saveRawRepresentable<AutoEraseTimer>,
                                           loadRawRepresentable<AutoEraseTimer>};
    Setting<bool> showFloatingToolbar{*this, SettingsKey::showFloatingToolbar, true, saveBool, loadBool};
    Setting<ToolbarPosition> toolbarPosition{*this, SettingsKey::toolbarPosition,
                                             ToolbarPosition::defaultPosition, saveCodable, loadCodable};
    Setting<HotkeyMap> hotkeys{*this, SettingsKey::hotkeys, HotkeyConfig::defaults(), saveHotkeys,
                               loadHotkeys};
    Setting<bool> launchAtLogin{*this, SettingsKey::launchAtLogin, false, saveBool, loadBool};

private:
    // Runs after every option above exists.
    struct Loader {
        explicit Loader(AppSettings &s) { s.loadSettings(); }
    } m_loader{*this};
};

template <typename T>
Setting<T>::Setting(AppSettings &owner, SettingsKey key, T defaultValue, SaveFn save, LoadFn load)
    requires(!isNumber)
    : SettingBase(owner, key), m_default(defaultValue), m_load(load),
      m_value(
          std::move(defaultValue), [&owner] { emit owner.objectWillChange(); },
          [this, save] { save(m_owner.m_userDefaults, m_key, get()); }) {}

template <typename T>
Setting<T>::Setting(AppSettings &owner, SettingsKey key, T defaultValue, SaveFn save, LoadFn load,
                    NumberRange range)
    requires(isNumber)
    : SettingBase(owner, key), m_default(defaultValue), m_load(load), m_range(range),
      m_value(
          std::move(defaultValue), [&owner] { emit owner.objectWillChange(); },
          [this, save] { save(m_owner.m_userDefaults, m_key, get()); }) {}

template <typename T> void Setting<T>::load() {
    T value = m_load(m_owner.m_userDefaults, m_key, m_default);
    if constexpr (isNumber)
        value = m_range.clamp(value, m_default); // a hand-edited file may hold any number
    set(std::move(value));
}
