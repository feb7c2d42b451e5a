/*
 * Turns settings values into compact JSON and back, and wraps them in save and load functions over
 * a Defaults store keyed by each SettingsKey's raw value. Encoders return nothing for non-finite
 * numbers, so a save then leaves the stored bytes alone; decoders refuse any document not of their
 * form, so a load falls back to the given default. Colours are clamped to 0...1 after loading, and
 * the hot-key table is migrated and loses bindings without a modifier.
 */
#include "model/SettingsEncoding.h"

#include "model/CodableRecords.h"
#include "platform/Diagnostics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

const ToolbarPosition ToolbarPosition::defaultPosition{0, 0};

namespace SettingsJson {

namespace {

// Callers pass only arrays or objects; any other value goes through toObject() and is written as
// an empty object.
QByteArray compact(const QJsonValue &value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

std::optional<QJsonDocument> parse(const QByteArray &data) {
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Any syntax error gives nothing, never a partly read document.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

bool isFinite(const Color &c) {
    return json::allFinite({c.red, c.green, c.blue, c.alpha});
}

} // namespace

std::optional<QByteArray> encodeColor(const Color &color) {
    if (!isFinite(color))
        return std::nullopt;
    return compact(CodableColor(color).toJson());
}

std::optional<Color> decodeColor(const QByteArray &data) {
    const auto document = parse(data);
    if (!document || !document->isObject())
        return std::nullopt;
    const auto record = CodableColor::fromJson(document->object());
    return record ? std::optional(record->color()) : std::nullopt;
}

std::optional<QByteArray> encodeColors(const std::vector<Color> &colors) {
    QJsonArray array;
    for (const Color &color : colors) {
        // One non-finite colour refuses the whole list, so saveColors writes nothing and the
        // stored list stays as it was.
        if (!isFinite(color))
            return std::nullopt;
        array.append(CodableColor(color).toJson());
    }
    return compact(array);
}

std::optional<std::vector<Color>> decodeColors(const QByteArray &data) {
    const auto document = parse(data);
    if (!document || !document->isArray())
        return std::nullopt;
    std::vector<Color> colors;
    // All or nothing: a single bad element refuses the list, but an empty array decodes to an
    // empty list, which loadColors returns in place of the fallback.
    for (const QJsonValue &element : document->array()) {
        const auto record = CodableColor::fromJson(element);
        if (!record)
            return std::nullopt;
        colors.push_back(record->color());
    }
    return colors;
}

std::optional<QByteArray> encodePosition(const ToolbarPosition &position) {
    if (!json::allFinite({position.x, position.y}))
        return std::nullopt;
    return compact(QJsonObject{{"x", position.x}, {"y", position.y}});
}

std::optional<ToolbarPosition> decodePosition(const QByteArray &data) {
    const auto document = parse(data);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject o = document->object();
    // Both members are required; a document with only "x" gives nothing, and the load uses its
    // fallback.
    const auto x = json::number(o, "x"), y = json::number(o, "y");
    if (!x || !y)
        return std::nullopt;
    return ToolbarPosition{*x, *y};
}

QByteArray encodeHotkeys(const HotkeyMap &table) {
    QJsonArray array;
    // The map iterates in enum order, so a table holding only toggleZoom with key 7 is written as
    // ["toggleZoom", {"keyCode":7,"modifiers":…,"action":"toggleZoom"}], with the name both as the
    // pair's first element and inside the binding.
    for (const auto &[action, config] : table) {
        array.append(rawValue(action));
        array.append(config.toJson());
    }
    return compact(array);
}

std::optional<HotkeyMap> decodeHotkeys(const QByteArray &data) {
    const auto document = parse(data);
    if (!document || !document->isArray())
        return std::nullopt;
    const QJsonArray array = document->array();
    // Pairs need an even length; a trailing name without its binding refuses the whole table.
    if (array.size() % 2 != 0)
        return std::nullopt;
    HotkeyMap table;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        const QJsonValue name = array.at(i);
        const auto action = name.isString() ? fromRaw<HotkeyAction>(name.toString()) : std::nullopt;
        const auto config = HotkeyConfig::fromJson(array.at(i + 1));
        if (!action || !config)
            return std::nullopt;
        table.insert_or_assign(*action, *config); // a later pair replaces an earlier one
    }
    return table;
}

} // namespace SettingsJson

namespace {

void saveData(Defaults &defaults, SettingsKey key, const std::optional<QByteArray> &data) {
    if (data) // a value JSON cannot hold is not written; the key keeps what it had
        defaults.setData(rawValue(key), *data);
}

// Components outside 0...1 come only from a hand-edited file; the decoder has
// already refused anything that is not a finite number.
Color withComponentsInUnitRange(const Color &c) {
    // For example, red 1.2 becomes 1.0 and alpha -0.1 becomes 0.0, while values already in range
    // pass unchanged.
    const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return {unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha)};
}

template <typename T, typename Decode>
T loadData(Defaults &defaults, SettingsKey key, const T &fallback, Decode decode) {
    // A missing key and a document the decoder refuses both give the fallback.
    const auto data = defaults.data(rawValue(key));
    if (!data)
        return fallback;
    return decode(*data).value_or(fallback);
}

} // namespace

void saveBool(Defaults &defaults, SettingsKey key, const bool &value) {
    defaults.setBool(rawValue(key), value);
}

bool loadBool(Defaults &defaults, SettingsKey key, const bool &fallback) {
    return defaults.boolValue(rawValue(key)).value_or(fallback);
}

void saveDouble(Defaults &defaults, SettingsKey key, const double &value) {
    defaults.setDouble(rawValue(key), value);
}

double loadDouble(Defaults &defaults, SettingsKey key, const double &fallback) {
    return defaults.doubleValue(rawValue(key)).value_or(fallback);
}

void saveColor(Defaults &defaults, SettingsKey key, const Color &value) {
    saveData(defaults, key, SettingsJson::encodeColor(value));
}

Color loadColor(Defaults &defaults, SettingsKey key, const Color &fallback) {
    const Color loaded = loadData(defaults, key, fallback, SettingsJson::decodeColor);
    // The clamp also applies to the fallback, so a default outside 0...1 comes back clamped.
    return withComponentsInUnitRange(loaded);
}

void saveColors(Defaults &defaults, SettingsKey key, const std::vector<Color> &value) {
    saveData(defaults, key, SettingsJson::encodeColors(value));
}

std::vector<Color> loadColors(Defaults &defaults, SettingsKey key, const std::vector<Color> &fallback) {
    std::vector<Color> loaded = loadData(defaults, key, fallback, SettingsJson::decodeColors);
    for (Color &color : loaded)
        color = withComponentsInUnitRange(color);
    return loaded;
}

void saveCodable(Defaults &defaults, SettingsKey key, const ToolbarPosition &value) {
    saveData(defaults, key, SettingsJson::encodePosition(value));
}

ToolbarPosition loadCodable(Defaults &defaults, SettingsKey key, const ToolbarPosition &fallback) {
    return loadData(defaults, key, fallback, SettingsJson::decodePosition);
}

void saveHotkeys(Defaults &defaults, SettingsKey key, const HotkeyMap &value) {
    // encodeHotkeys cannot fail, so unlike the other data saves this one always overwrites the
    // key.
    defaults.setData(rawValue(key), SettingsJson::encodeHotkeys(value));
}

HotkeyMap loadHotkeys(Defaults &defaults, SettingsKey key, const HotkeyMap &fallback) {
    const auto data = defaults.data(rawValue(key));
    // Missing or unreadable data returns the fallback as given, neither migrated nor filtered; a
    // stored empty array yields an empty table, not the defaults.
    const auto stored = data ? SettingsJson::decodeHotkeys(*data) : std::nullopt;
    if (!stored)
        return fallback;
    HotkeyMap migrated;
    for (const auto &[action, config] : *stored) {
        // Migration runs before the modifier test, so a binding stored with legacy event-flag bits
        // is judged by the mask it turns into.
        const HotkeyConfig binding = HotkeyConfig::migrateLegacyConfig(config, config.action);
        // A plain key grabbed for the whole desktop would reach no program any more.
        if (!binding.hasModifier()) {
            Diagnostics::printLine(QStringLiteral("Shortcut for %1 has no modifier key (Super, Shift, Alt or "
                                                  "Ctrl) and is not registered")
                                       .arg(displayName(action)));
            // A skipped binding leaves its action without an entry, so the returned table can hold
            // fewer actions than the stored one.
            continue;
        }
        migrated.emplace(action, binding);
    }
    return migrated;
}
