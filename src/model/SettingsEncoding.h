#pragma once

#include "model/DrawingTypes.h"
#include "model/Hotkeys.h"
#include "platform/Color.h"
#include "platform/Defaults.h"

#include <QByteArray>
#include <optional>
#include <vector>

// The key of each stored option, equal to the option's name, in option order.
enum class SettingsKey {
    isAnnotationEnabled,
    isWhiteboardMode,
    isCursorHaloEnabled,
    isSpotlightEnabled,
    isZoomEnabled,
    selectedTool,
    selectedColor,
    lineWidth,
    quickColors,
    haloShape,
    haloColor,
    haloSize,
    clickAnimationType,
    spotlightIntensity,
    spotlightRadius,
    magnificationFactor,
    zoomWindowSize,
    zoomWindowOffsetX,
    zoomWindowOffsetY,
    showZoomCrosshair,
    autoEraseTimer,
    showFloatingToolbar,
    toolbarPosition,
    hotkeys,
    launchAtLogin,
};

template <> struct EnumTable<SettingsKey> {
#define QRVL_KEY(name)                                                                                       \
    { SettingsKey::name, #name, #name }
    static constexpr std::array<EnumCase<SettingsKey>, 25> cases{{
        QRVL_KEY(isAnnotationEnabled), QRVL_KEY(isWhiteboardMode),   QRVL_KEY(isCursorHaloEnabled),
        QRVL_KEY(isSpotlightEnabled),  QRVL_KEY(isZoomEnabled),      QRVL_KEY(selectedTool),
        QRVL_KEY(selectedColor),       QRVL_KEY(lineWidth),          QRVL_KEY(quickColors),
        QRVL_KEY(haloShape),           QRVL_KEY(haloColor),          QRVL_KEY(haloSize),
        QRVL_KEY(clickAnimationType),  QRVL_KEY(spotlightIntensity), QRVL_KEY(spotlightRadius),
        QRVL_KEY(magnificationFactor), QRVL_KEY(zoomWindowSize),     QRVL_KEY(zoomWindowOffsetX),
        QRVL_KEY(zoomWindowOffsetY),   QRVL_KEY(showZoomCrosshair),  QRVL_KEY(autoEraseTimer),
        QRVL_KEY(showFloatingToolbar), QRVL_KEY(toolbarPosition),    QRVL_KEY(hotkeys),
        QRVL_KEY(launchAtLogin),
    }};
#undef QRVL_KEY
};

// The stored centre of the floating toolbar; (0, 0) means never placed.
struct ToolbarPosition {
    double x = 0;
    double y = 0;

    bool operator==(const ToolbarPosition &) const = default;
    static const ToolbarPosition defaultPosition;
};

// The JSON forms of the stored options. Encoders give nothing for values that
// JSON cannot hold (NaN, infinities); decoders give nothing for any document
// that is not exactly of their form.
namespace SettingsJson {

std::optional<QByteArray> encodeColor(const Color &color);
std::optional<Color> decodeColor(const QByteArray &data);

std::optional<QByteArray> encodeColors(const std::vector<Color> &colors);
std::optional<std::vector<Color>> decodeColors(const QByteArray &data);

std::optional<QByteArray> encodePosition(const ToolbarPosition &position);
std::optional<ToolbarPosition> decodePosition(const QByteArray &data);

// The hot-key table as a flat array: action name, binding object, action name, ...
QByteArray encodeHotkeys(const HotkeyMap &table);
// The table as stored, without migration; nothing if any part fails to decode.
std::optional<HotkeyMap> decodeHotkeys(const QByteArray &data);

} // namespace SettingsJson

// Save and load functions of the settings store: each load gives the stored
// value or, when it is missing or unreadable, the given default. Colour
// components load clamped to 0...1.
void saveBool(Defaults &defaults, SettingsKey key, const bool &value);
bool loadBool(Defaults &defaults, SettingsKey key, const bool &fallback);
void saveDouble(Defaults &defaults, SettingsKey key, const double &value);
double loadDouble(Defaults &defaults, SettingsKey key, const double &fallback);
void saveColor(Defaults &defaults, SettingsKey key, const Color &value);
Color loadColor(Defaults &defaults, SettingsKey key, const Color &fallback);
void saveColors(Defaults &defaults, SettingsKey key, const std::vector<Color> &value);
std::vector<Color> loadColors(Defaults &defaults, SettingsKey key, const std::vector<Color> &fallback);
void saveCodable(Defaults &defaults, SettingsKey key, const ToolbarPosition &value);
ToolbarPosition loadCodable(Defaults &defaults, SettingsKey key, const ToolbarPosition &fallback);
void saveHotkeys(Defaults &defaults, SettingsKey key, const HotkeyMap &value);
// The stored table with every binding migrated, or the default table. A
// binding without a modifier is left out, with one line saying so.
HotkeyMap loadHotkeys(Defaults &defaults, SettingsKey key, const HotkeyMap &fallback);

template <typename E> void saveRawRepresentable(Defaults &defaults, SettingsKey key, const E &value) {
    defaults.setString(rawValue(key), rawValue(value));
}

template <typename E> E loadRawRepresentable(Defaults &defaults, SettingsKey key, const E &fallback) {
    const auto stored = defaults.string(rawValue(key));
    if (!stored)
        return fallback;
    return fromRaw<E>(*stored).value_or(fallback);
}
