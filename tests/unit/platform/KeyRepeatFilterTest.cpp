/*
 * Checks that KeyRepeatFilter's press reports true only for the first press of each physical
 * press. Each case replays its press and release events, with keycodes and timestamps, into a
 * fresh filter, collects what press returns, and compares that with the expected list; release is
 * called only for its effect on the filter.
 */
#include "platform/hotkeys/KeyRepeatFilter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using hotkeys::KeyRepeatFilter;

namespace {

struct KeyEvent {
    bool press;
    std::uint8_t keycode;
    std::uint32_t time;
};
KeyEvent down(std::uint8_t keycode, std::uint32_t time) {
    return {true, keycode, time};
}
KeyEvent up(std::uint8_t keycode, std::uint32_t time) {
    return {false, keycode, time};
}

struct RepeatCase {
    std::string name;
    std::vector<KeyEvent> events;
    // Holds no entries for releases, since only press results are collected.
    std::vector<bool> firstPresses; // one entry per press, in order
};

const std::uint8_t S = 39, W = 25;

// In the second case the press at 1660 shares its timestamp with the release before it and counts
// as a repeat, while the press at 2600 follows the release at 1900 with a gap and counts anew. In
// the last case, 0xFFFFFF00 to 0x10 is 272 ms apart in unsigned arithmetic.
const RepeatCase kCases[] = {
    {"separate presses each count", {down(S, 1000), up(S, 1080), down(S, 1150), up(S, 1230)}, {true, true}},
    {"repeat as release and press with one timestamp",
     {down(S, 1000), up(S, 1660), down(S, 1660), up(S, 1700), down(S, 1700), up(S, 1900), down(S, 2600)},
     {true, false, false, true}},
    {"detectable repeat: presses without releases",
     {down(S, 1000), down(S, 1660), down(S, 1700), down(S, 1740), up(S, 1900), down(S, 2600)},
     {true, false, false, false, true}},
    {"a release of another key at the same moment is no repeat", {up(W, 2000), down(S, 2000)}, {true}},
    {"two keys held together each count once",
     {down(S, 100), down(W, 150), down(S, 760), down(W, 800), up(S, 900), up(W, 900)},
     {true, true, false, false}},
    {"a held key whose release went unseen counts again after a pause",
     {down(S, 1000), down(S, 1000 + KeyRepeatFilter::kStaleHoldMs + 1)},
     {true, true}},
    {"a long hold keeps repeating without counting",
     {down(S, 1000), down(S, 2000), down(S, 3000), down(S, 4000), down(S, 5000)},
     {true, false, false, false, false}},
    {"the server clock wrapping around keeps a repeat a repeat",
     {down(S, 0xFFFFFF00u), down(S, 0x00000010u)},
     {true, false}},
};

} // namespace

TEST(KeyRepeatFilter, AHeldKeyCountsOncePerPhysicalPress) {
    for (const RepeatCase &c : kCases) {
        SCOPED_TRACE(c.name);
        // A new filter per case, so no held key carries over from one case to the next.
        KeyRepeatFilter filter;
        std::vector<bool> firstPresses;
        for (const KeyEvent &e : c.events) {
            if (e.press)
                firstPresses.push_back(filter.press(e.keycode, e.time));
            else
                filter.release(e.keycode, e.time);
        }
        EXPECT_EQ(firstPresses, c.firstPresses);
    }
}
