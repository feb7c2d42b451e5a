/*
 * Holds one table of pairs of virtual key code and keysym, searched linearly in both directions,
 * where the first matching entry wins. Each code and each keysym appears once in it, so keysym()
 * and virtualKeyCode() undo each other on every entry.
 */
#include "platform/hotkeys/VirtualKeyCodes.h"

#include <X11/keysym.h>
#include <array>
#include <utility>

namespace VirtualKeyCodes {

namespace {

// One binding: the stored virtual key code and the X keysym that it grabs and records as.
struct Entry {
    std::uint32_t virtualKeyCode;
    std::uint32_t keysym;
};

// Letters are the lower-case keysyms: a grab is by key, the shift state is part of the modifiers.
constexpr std::array kTable{
    // letters
    Entry{0, XK_a},
    Entry{1, XK_s},
    Entry{2, XK_d},
    Entry{3, XK_f},
    Entry{4, XK_h},
    Entry{5, XK_g},
    Entry{6, XK_z},
    Entry{7, XK_x},
    Entry{8, XK_c},
    Entry{9, XK_v},
    Entry{11, XK_b},
    Entry{12, XK_q},
    Entry{13, XK_w},
    Entry{14, XK_e},
    Entry{15, XK_r},
    Entry{16, XK_y},
    Entry{17, XK_t},
    Entry{31, XK_o},
    Entry{32, XK_u},
    Entry{34, XK_i},
    Entry{35, XK_p},
    Entry{37, XK_l},
    Entry{38, XK_j},
    Entry{40, XK_k},
    Entry{45, XK_n},
    Entry{46, XK_m},
    // digits
    Entry{18, XK_1},
    Entry{19, XK_2},
    Entry{20, XK_3},
    Entry{21, XK_4},
    Entry{22, XK_6},
    Entry{23, XK_5},
    Entry{25, XK_9},
    Entry{26, XK_7},
    Entry{28, XK_8},
    Entry{29, XK_0},
    // punctuation
    Entry{24, XK_equal},
    Entry{27, XK_minus},
    Entry{30, XK_bracketright},
    Entry{33, XK_bracketleft},
    Entry{39, XK_apostrophe},
    Entry{41, XK_semicolon},
    Entry{42, XK_backslash},
    Entry{43, XK_comma},
    Entry{44, XK_slash},
    Entry{47, XK_period},
    Entry{50, XK_grave},
    Entry{10, XK_section},
    // named keys
    Entry{36, XK_Return},
    Entry{48, XK_Tab},
    Entry{49, XK_space},
    Entry{51, XK_BackSpace},
    Entry{53, XK_Escape},
    Entry{117, XK_Delete},
    // 114 is the layout's Help key, which stands where PC keyboards have
    // Insert and is the code their Insert key gives; X keyboards have Insert
    // there and no Help key, so 114 records and grabs Insert.
    Entry{114, XK_Insert},
    Entry{115, XK_Home},
    Entry{119, XK_End},
    Entry{116, XK_Prior},
    Entry{121, XK_Next},
    Entry{123, XK_Left},
    Entry{124, XK_Right},
    Entry{125, XK_Down},
    Entry{126, XK_Up},
    // function keys
    Entry{122, XK_F1},
    Entry{120, XK_F2},
    Entry{99, XK_F3},
    Entry{118, XK_F4},
    Entry{96, XK_F5},
    Entry{97, XK_F6},
    Entry{98, XK_F7},
    Entry{100, XK_F8},
    Entry{101, XK_F9},
    Entry{109, XK_F10},
    Entry{103, XK_F11},
    Entry{111, XK_F12},
    Entry{105, XK_F13},
    Entry{107, XK_F14},
    Entry{113, XK_F15},
    Entry{106, XK_F16},
    Entry{64, XK_F17},
    Entry{79, XK_F18},
    Entry{80, XK_F19},
    Entry{90, XK_F20},
    // keypad
    Entry{82, XK_KP_0},
    Entry{83, XK_KP_1},
    Entry{84, XK_KP_2},
    Entry{85, XK_KP_3},
    Entry{86, XK_KP_4},
    Entry{87, XK_KP_5},
    Entry{88, XK_KP_6},
    Entry{89, XK_KP_7},
    Entry{91, XK_KP_8},
    Entry{92, XK_KP_9},
    Entry{65, XK_KP_Decimal},
    Entry{67, XK_KP_Multiply},
    Entry{69, XK_KP_Add},
    Entry{71, XK_Clear},
    Entry{75, XK_KP_Divide},
    Entry{76, XK_KP_Enter},
    Entry{78, XK_KP_Subtract},
    Entry{81, XK_KP_Equal},
};

} // namespace

// Walks the table for the entry with this code. A code the table skips, such as 52, gives nothing.
std::optional<std::uint32_t> keysym(std::uint32_t virtualKeyCode) {
    for (const Entry &e : kTable) {
        if (e.virtualKeyCode == virtualKeyCode)
            return e.keysym;
    }
    // With nothing here, X11KeyGrabber::grabFor() finds no keys and grab() reports
    // eventHotKeyInvalidErr.
    return std::nullopt;
}

std::optional<std::uint32_t> virtualKeyCode(std::uint32_t keysym) {
    // Upper-case letters fold to lower case, since the table lists letters only in lower case:
    // XK_Q becomes XK_q and gives 12.
    if (keysym >= XK_A && keysym <= XK_Z)
        keysym += XK_a - XK_A;
    // Any other keysym matches only as it stands; a shifted symbol such as XK_exclam is not listed
    // and finds nothing.
    for (const Entry &e : kTable) {
        if (e.keysym == keysym)
            return e.virtualKeyCode;
    }
    // Nothing for keysyms outside the table, such as modifiers and media keys; fromKeyEvent() then
    // records no key.
    return std::nullopt;
}

} // namespace VirtualKeyCodes
