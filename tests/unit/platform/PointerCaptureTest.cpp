/*
 * Tests PointerCapture::decode, which turns an XInput 2 device event into a CapturedPointerEvent
 * or into nothing for events it does not take. The result carries a Qt event type, button, held
 * buttons, local and global positions, modifiers and timestamp. DeviceEvent builds such events in
 * memory, so decode runs without an X server. Further tests check that no capture instance exists
 * on the offscreen platform and how releasesOfHeldButtons ends a drag.
 */
#include "platform/events/PointerCapture.h"

#include <gtest/gtest.h>
#include <xcb/xinput.h>

namespace {

// The extension opcode the events carry and that decode is told to expect; an event under any
// other opcode must be refused.
constexpr std::uint8_t xiOpcode = 131;

// An XInput 2 device event as the server sends it, with one word of button mask.
struct DeviceEvent {
    // Backing storage as 32-bit words, which keeps the event aligned and leaves room for the mask
    // after the fixed part.
    std::vector<std::uint32_t> words;
    xcb_input_button_press_event_t *event;

    DeviceEvent(std::uint16_t type, std::uint32_t detail, std::uint32_t heldMask, double x, double y) {
        // The fixed event plus two words, because the button mask sits just past the struct, where
        // xcb's accessor looks for it.
        words.assign(sizeof(xcb_input_button_press_event_t) / 4 + 2, 0);
        event = reinterpret_cast<xcb_input_button_press_event_t *>(words.data());
        event->response_type = XCB_GE_GENERIC;
        event->extension = xiOpcode;
        event->event_type = type;
        event->detail = detail;
        event->time = 4242;
        // XInput 2 positions are 16.16 fixed point, so 10 is stored as 10 × 65536.
        event->event_x = xcb_input_fp1616_t(x * 0x10000);
        event->event_y = xcb_input_fp1616_t(y * 0x10000);
        // Root positions lie 100 to the right of and 50 below the event's, so (10, 20) reads back
        // as global (110, 70).
        event->root_x = xcb_input_fp1616_t((x + 100) * 0x10000);
        event->root_y = xcb_input_fp1616_t((y + 50) * 0x10000);
        event->buttons_len = 1;
        // Stores the buttons held before the event; bit n stands for button n.
        xcb_input_button_press_button_mask(event)[0] = heldMask;
    }
    const xcb_generic_event_t *generic() const { return reinterpret_cast<const xcb_generic_event_t *>(event); }
};

// Mask bits for buttons 1, 2 and 3; bit 0 stays unused.
constexpr std::uint32_t left = 1u << 1, middle = 1u << 2, right = 1u << 3;

} // namespace

// The mask holds the buttons before the event; Qt wants them after it.
TEST(PointerCapture, DecodesMovesPressesAndReleasesWithTheButtonsHeldAfterThem) {
    struct Case {
        const char *name;
        std::uint16_t type;
        std::uint32_t detail, heldBefore;
        QEvent::Type expectedType;
        Qt::MouseButton expectedButton;
        Qt::MouseButtons expectedButtons;
    };
    // Buttons after the event are the mask plus the pressed button or minus the released one: a
    // middle release with left and middle held leaves left alone. Detail 8 is expected as the back
    // button.
    const Case cases[] = {
        {"move while dragging", XCB_INPUT_MOTION, 0, left, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton},
        {"hover", XCB_INPUT_MOTION, 0, 0, QEvent::MouseMove, Qt::NoButton, Qt::NoButton},
        {"left press", XCB_INPUT_BUTTON_PRESS, 1, 0, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton},
        {"right press during a drag", XCB_INPUT_BUTTON_PRESS, 3, left, QEvent::MouseButtonPress, Qt::RightButton,
         Qt::LeftButton | Qt::RightButton},
        {"left release", XCB_INPUT_BUTTON_RELEASE, 1, left, QEvent::MouseButtonRelease, Qt::LeftButton,
         Qt::NoButton},
        {"middle release, left still held", XCB_INPUT_BUTTON_RELEASE, 2, left | middle, QEvent::MouseButtonRelease,
         Qt::MiddleButton, Qt::LeftButton},
        {"back button", XCB_INPUT_BUTTON_PRESS, 8, right, QEvent::MouseButtonPress, Qt::BackButton,
         Qt::RightButton | Qt::BackButton},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceEvent raw(c.type, c.detail, c.heldBefore, 10, 20);
        const auto decoded = PointerCapture::decode(raw.generic(), xiOpcode);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->type, c.expectedType);
        EXPECT_EQ(decoded->button, c.expectedButton);
        EXPECT_EQ(decoded->buttons, c.expectedButtons);
        EXPECT_EQ(decoded->local, QPointF(10, 20));
        EXPECT_EQ(decoded->global, QPointF(110, 70));
        EXPECT_EQ(decoded->timestamp, 4242u);
    }
}

// Qt's own connection reports whole pixels, cut towards zero; so must moves read here.
TEST(PointerCapture, PositionsAreWholePixelsCutTowardsZero) {
    // Each x is paired with the whole pixel expected; -3.5 must give -3, not the floor of -4.
    const std::pair<double, double> cases[] = {{10.75, 10}, {0.5, 0}, {-3.5, -3}, {1919.99, 1919}};
    for (const auto &[x, expected] : cases) {
        SCOPED_TRACE(x);
        const DeviceEvent raw(XCB_INPUT_MOTION, 0, left, x, x);
        const auto decoded = PointerCapture::decode(raw.generic(), xiOpcode);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->local, QPointF(expected, expected));
    }
}

TEST(PointerCapture, ReadsTheModifiersInEffect) {
    DeviceEvent raw(XCB_INPUT_MOTION, 0, left, 1, 1);
    // Mod1 is expected as Alt and Mod4 as Meta.
    raw.event->mods.effective = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    EXPECT_EQ(PointerCapture::decode(raw.generic(), xiOpcode)->modifiers,
              Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    raw.event->mods.effective = XCB_MOD_MASK_LOCK; // caps lock is no modifier
    EXPECT_EQ(PointerCapture::decode(raw.generic(), xiOpcode)->modifiers, Qt::NoModifier);
}

TEST(PointerCapture, IgnoresTheWheelAndEverythingButPointerDeviceEvents) {
    // Details 4 and 5 are wheel steps, refused for press and release alike.
    EXPECT_FALSE(PointerCapture::decode(DeviceEvent(XCB_INPUT_BUTTON_PRESS, 4, 0, 1, 1).generic(), xiOpcode))
        << "a wheel step is no click";
    EXPECT_FALSE(PointerCapture::decode(DeviceEvent(XCB_INPUT_BUTTON_RELEASE, 5, 0, 1, 1).generic(), xiOpcode));
    // An enter event is a device event of another kind and gives nothing.
    EXPECT_FALSE(PointerCapture::decode(DeviceEvent(XCB_INPUT_ENTER, 0, 0, 1, 1).generic(), xiOpcode));
    EXPECT_FALSE(PointerCapture::decode(DeviceEvent(XCB_INPUT_MOTION, 0, 0, 1, 1).generic(), xiOpcode + 1))
        << "another extension's event";
    DeviceEvent core(XCB_INPUT_MOTION, 0, 0, 1, 1);
    // A core motion type is not the generic event type that XInput 2 uses, so the event is refused
    // even with its other fields intact.
    core.event->response_type = XCB_MOTION_NOTIFY;
    EXPECT_FALSE(PointerCapture::decode(core.generic(), xiOpcode));
}

TEST(PointerCapture, IsNotAvailableOffX11) {
    // The tests run on Qt's offscreen platform: drags go through Qt alone.
    EXPECT_EQ(PointerCapture::instance(), nullptr);
}

// A drag whose releases never came (the grab ended by itself) is ended by
// releasing, one after another, each button Qt still takes for held.
TEST(PointerCapture, EndsADragByReleasingEachButtonQtStillHolds) {
    // Only the positions are set, and every release must carry them unchanged.
    CapturedPointerEvent at;
    at.local = QPointF(12, 34);
    at.global = QPointF(112, 84);
    struct Case {
        const char *name;
        Qt::MouseButtons held;
        std::vector<std::pair<Qt::MouseButton, Qt::MouseButtons>> releases; // button, held after it
    };
    // Releases go left, then right, then middle, each with the buttons still held after it;
    // nothing held gives no releases.
    const Case cases[] = {
        {"nothing held", Qt::NoButton, {}},
        {"left", Qt::LeftButton, {{Qt::LeftButton, Qt::NoButton}}},
        {"left and right",
         Qt::LeftButton | Qt::RightButton,
         {{Qt::LeftButton, Qt::RightButton}, {Qt::RightButton, Qt::NoButton}}},
        {"all three",
         Qt::LeftButton | Qt::MiddleButton | Qt::RightButton,
         {{Qt::LeftButton, Qt::RightButton | Qt::MiddleButton},
          {Qt::RightButton, Qt::MiddleButton},
          {Qt::MiddleButton, Qt::NoButton}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto releases = PointerCapture::releasesOfHeldButtons(at, c.held);
        ASSERT_EQ(releases.size(), c.releases.size());
        for (std::size_t i = 0; i < releases.size(); ++i) {
            EXPECT_EQ(releases[i].type, QEvent::MouseButtonRelease);
            EXPECT_EQ(releases[i].button, c.releases[i].first);
            EXPECT_EQ(releases[i].buttons, c.releases[i].second);
            EXPECT_EQ(releases[i].local, at.local);
            EXPECT_EQ(releases[i].global, at.global);
        }
    }
}
