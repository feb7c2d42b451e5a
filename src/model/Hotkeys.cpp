/*
 * Builds the default hot-key table, converts bindings saved by older versions and moves bindings
 * to and from JSON. Migration first rewrites the modifier mask, then compares the rewritten mask
 * with command+shift to decide whether a former default key gives way to the current default.
 */
#include "model/Hotkeys.h"

#include <cmath>

namespace {

constexpr std::uint32_t commandShift = cmdKey | shiftKey;

// Event-flag bits that older versions stored instead of modifier masks.
constexpr std::uint32_t legacyCommand = 0x100000;
constexpr std::uint32_t legacyShift = 0x20000;
constexpr std::uint32_t legacyOption = 0x80000;
constexpr std::uint32_t legacyControl = 0x40000;
// Any one of these four bits marks a mask as legacy, and migrateLegacyModifiers tests against this
// union.
constexpr std::uint32_t legacyFlags = legacyCommand | legacyShift | legacyOption | legacyControl;

// Keys that older versions bound by default.
std::optional<std::uint32_t> legacyDefaultKey(HotkeyAction action) {
    switch (action) {
    case HotkeyAction::toggleCursorHalo:
        return 12; // Q
    case HotkeyAction::toggleSpotlight:
        return 26; // 7
    case HotkeyAction::toggleZoom:
        return 15; // R
    default:
        return std::nullopt;
    }
}

// JSON numbers arrive as doubles, so the member must be a whole number within 0...4294967295: 7
// passes, while 3.5, -1 and 4294967296 each give nothing, as does a missing key or a string.
std::optional<std::uint32_t> uint32Member(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 4294967295.0 || std::floor(number) != number)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

} // namespace

const HotkeyMap &HotkeyConfig::defaults() {
    // Built once on the first call; every binding gets command+shift and its own action.
    static const HotkeyMap table = [] {
        HotkeyMap map;
        const std::pair<HotkeyAction, std::uint32_t> keys[] = {
            {HotkeyAction::toggleAnnotation, 1}, {HotkeyAction::toggleWhiteboard, 13},
            {HotkeyAction::toggleCursorHalo, 4}, {HotkeyAction::toggleSpotlight, 37},
            {HotkeyAction::toggleZoom, 7},       {HotkeyAction::clearAnnotations, 8}};
        for (const auto &[action, keyCode] : keys)
            map.emplace(action, HotkeyConfig{keyCode, commandShift, action});
        return map;
    }();
    return table;
}

std::uint32_t HotkeyConfig::migrateLegacyModifiers(std::uint32_t m) {
    if ((m & legacyFlags) == 0)
        return m;
    // The result is rebuilt from the four legacy bits alone, so any other bits of a legacy mask
    // are dropped; legacyCommand | legacyShift becomes cmdKey | shiftKey.
    std::uint32_t result = 0;
    if (m & legacyCommand)
        result |= cmdKey;
    if (m & legacyShift)
        result |= shiftKey;
    if (m & legacyOption)
        result |= optionKey;
    if (m & legacyControl)
        result |= controlKey;
    return result;
}

HotkeyConfig HotkeyConfig::migrateLegacyConfig(const HotkeyConfig &config, HotkeyAction action) {
    const std::uint32_t modifiers = migrateLegacyModifiers(config.modifiers);
    std::uint32_t keyCode = config.keyCode;
    const auto oldKey = legacyDefaultKey(action);
    const auto current = defaults().find(action);
    // The key moves only when all three hold: the action had a former default, the stored key
    // equals it, and the migrated mask is exactly command+shift. So toggleZoom stored as 15 with
    // command+shift becomes key 7, while 15 with command alone stays 15.
    if (oldKey && config.keyCode == *oldKey && modifiers == commandShift && current != defaults().end())
        keyCode = current->second.keyCode;
    return HotkeyConfig{keyCode, modifiers, action};
}

QJsonObject HotkeyConfig::toJson() const {
    // The casts to qint64 let QJsonValue hold the full unsigned range exactly.
    return {{"keyCode", static_cast<qint64>(keyCode)},
            {"modifiers", static_cast<qint64>(modifiers)},
            {"action", rawValue(action)}};
}

std::optional<HotkeyConfig> HotkeyConfig::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto keyCode = uint32Member(o, "keyCode");
    const auto modifiers = uint32Member(o, "modifiers");
    const QJsonValue actionValue = o.value("action");
    const auto action = actionValue.isString() ? fromRaw<HotkeyAction>(actionValue.toString()) : std::nullopt;
    if (!keyCode || !modifiers || !action)
        return std::nullopt;
    return HotkeyConfig{*keyCode, *modifiers, *action};
}
