#pragma once

#include "model/StringEnum.h"
#include "platform/hotkeys/CarbonHotkeys.h"

#include <QJsonObject>
#include <cstdint>
#include <map>
#include <optional>

// Modifier masks of a binding (the stored form; the hot-key backend maps them
// to the X modifiers: command to Super, option to Alt).
using hotkeys::cmdKey;
using hotkeys::controlKey;
using hotkeys::optionKey;
using hotkeys::shiftKey;

enum class HotkeyAction {
    toggleAnnotation,
    toggleWhiteboard,
    toggleCursorHalo,
    toggleSpotlight,
    toggleZoom,
    clearAnnotations,
    undo,
    redo
};

template <> struct EnumTable<HotkeyAction> {
    static constexpr std::array<EnumCase<HotkeyAction>, 8> cases{{
        {HotkeyAction::toggleAnnotation, "toggleAnnotation", "Toggle Annotation"},
        {HotkeyAction::toggleWhiteboard, "toggleWhiteboard", "Toggle Whiteboard"},
        {HotkeyAction::toggleCursorHalo, "toggleCursorHalo", "Toggle Cursor Halo"},
        {HotkeyAction::toggleSpotlight, "toggleSpotlight", "Toggle Spotlight"},
        {HotkeyAction::toggleZoom, "toggleZoom", "Toggle Zoom"},
        {HotkeyAction::clearAnnotations, "clearAnnotations", "Clear Annotations"},
        {HotkeyAction::undo, "undo", "Undo"},
        {HotkeyAction::redo, "redo", "Redo"},
    }};
};

struct HotkeyConfig;
using HotkeyMap = std::map<HotkeyAction, HotkeyConfig>;

// One global shortcut: a virtual key code and a modifier mask.
struct HotkeyConfig {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    HotkeyAction action = HotkeyAction::toggleAnnotation;

    bool operator==(const HotkeyConfig &) const = default;

    // Holds at least one of command, shift, option and control; other bits do not count.
    bool hasModifier() const { return (modifiers & (cmdKey | shiftKey | optionKey | controlKey)) != 0; }

    // The six default bindings (Command+Shift with S, W, H, L, X, C); undo and redo unbound.
    static const HotkeyMap &defaults();

    // Turns older event-flag masks into modifier masks; other masks pass unchanged.
    static std::uint32_t migrateLegacyModifiers(std::uint32_t modifiers);
    // Repairs an older binding of `action`, moving a former default key to today's.
    static HotkeyConfig migrateLegacyConfig(const HotkeyConfig &config, HotkeyAction action);

    // {"keyCode", "modifiers", "action"}, all required.
    QJsonObject toJson() const;
    static std::optional<HotkeyConfig> fromJson(const QJsonValue &value);
};
