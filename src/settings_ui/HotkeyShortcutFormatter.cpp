/*
 * Turns a stored HotkeyConfig into display text, and a Qt modifier set into the stored modifier
 * mask. label() joins the modifier prefix to the key's name; both parts are looked up in fixed
 * tables by linear search.
 */
#include "settings_ui/HotkeyShortcutFormatter.h"

#include <array>
#include <utility>

namespace HotkeyShortcutFormatter {

namespace {

// Each set bit appends its name in this table's order, whatever the order the keys were pressed
// in. Other bits are ignored, and a zero mask gives an empty prefix.
QString modifierLabel(std::uint32_t modifiers) {
    static const std::array<std::pair<std::uint32_t, const char *>, 4> kNames{{
        {cmdKey, "Super+"},
        {shiftKey, "Shift+"},
        {optionKey, "Alt+"},
        {controlKey, "Ctrl+"},
    }};
    QString text;
    for (const auto &[mask, name] : kNames) {
        if (modifiers & mask)
            text += QLatin1String(name);
    }
    return text;
}

// Names of the US ANSI layout's keys by virtual key code, and of Insert (see
// VirtualKeyCodes), which has no other name a user would know.
QString keyCodeLabel(std::uint32_t keyCode) {
    static const std::array<std::pair<std::uint32_t, const char *>, 53> kNames{{
        {0, "A"},    {1, "S"},      {2, "D"},          {3, "F"},    {4, "H"},        {5, "G"},
        {6, "Z"},    {7, "X"},      {8, "C"},          {9, "V"},    {11, "B"},       {12, "Q"},
        {13, "W"},   {14, "E"},     {15, "R"},         {16, "Y"},   {17, "T"},       {31, "O"},
        {32, "U"},   {34, "I"},     {35, "P"},         {37, "L"},   {38, "J"},       {40, "K"},
        {45, "N"},   {46, "M"},     {18, "1"},         {19, "2"},   {20, "3"},       {21, "4"},
        {22, "6"},   {23, "5"},     {25, "9"},         {26, "7"},   {28, "8"},       {29, "0"},
        {24, "="},   {27, "-"},     {30, "]"},         {33, "["},   {39, "'"},       {41, ";"},
        {42, "\\"},  {43, ","},     {44, "/"},         {47, "."},   {50, "`"},       {36, "Return"},
        {48, "Tab"}, {49, "Space"}, {51, "Backspace"}, {53, "Esc"}, {114, "Insert"},
    }};
    // Searched in order; the first matching code wins.
    for (const auto &[code, name] : kNames) {
        if (code == keyCode)
            return QLatin1String(name);
    }
    // A code missing from the table shows its number instead, so code 200 gives "Key(200)".
    return QStringLiteral("Key(%1)").arg(keyCode);
}

} // namespace

// With the Shift and Super bits set, the result is "Super+Shift+" followed by the key's name.
QString label(const HotkeyConfig &config) {
    return modifierLabel(config.modifiers) + keyCodeLabel(config.keyCode);
}

// Each Qt flag ORs in one bit, so no modifiers gives 0.
std::uint32_t carbonModifiers(Qt::KeyboardModifiers modifiers) {
    std::uint32_t mask = 0;
    if (modifiers & Qt::MetaModifier)
        mask |= cmdKey;
    if (modifiers & Qt::ShiftModifier)
        mask |= shiftKey;
    if (modifiers & Qt::AltModifier)
        mask |= optionKey;
    if (modifiers & Qt::ControlModifier)
        mask |= controlKey;
    return mask;
}

} // namespace HotkeyShortcutFormatter
