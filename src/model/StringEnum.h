#pragma once

#include <QString>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

// String-backed enumerations: each type specialises EnumTable with one row per
// case, in declaration order. The raw value is what is stored and compared;
// the display name is what the user sees.
template <typename E> struct EnumCase {
    E value;
    const char *rawValue;
    const char *displayName;
};

template <typename E> struct EnumTable; // static constexpr std::array<EnumCase<E>, N> cases

template <typename E> const EnumCase<E> &enumCase(E value) {
    const auto &cases = EnumTable<E>::cases;
    return *std::find_if(cases.begin(), cases.end(), [value](const auto &c) { return c.value == value; });
}

template <typename E> QString rawValue(E value) {
    return QString::fromLatin1(enumCase(value).rawValue);
}

template <typename E> QString displayName(E value) {
    return QString::fromUtf8(enumCase(value).displayName);
}

// The case whose raw value equals `raw` exactly (case-sensitive, no trimming).
template <typename E> std::optional<E> fromRaw(const QString &raw) {
    for (const auto &c : EnumTable<E>::cases) {
        if (raw == QLatin1String(c.rawValue))
            return c.value;
    }
    return std::nullopt;
}

template <typename E> std::vector<E> allCases() {
    std::vector<E> values;
    for (const auto &c : EnumTable<E>::cases)
        values.push_back(c.value);
    return values;
}
