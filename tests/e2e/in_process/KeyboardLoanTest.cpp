#include "platform/KeyboardFocus.h"
#include "platform/X11.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <qpa/qplatformnativeinterface.h>
#include <vector>
#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

// Another program's window that holds the keyboard ("the slides"), on a
// connection of its own, and a window of ours that refuses the keyboard and
// borrows it for a while, as the overlay's text field does. No window
// manager: the server alone decides who gets the keyboard.
class KeyboardLoanOnX : public ::testing::Test {
protected:
    xcb_connection_t *other = nullptr;
    xcb_window_t slides = XCB_NONE;
    QWidget overlay{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                 Qt::WindowDoesNotAcceptFocus};

    void SetUp() override {
        other = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(other));
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
        slides = xcb_generate_id(other);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(other, XCB_COPY_FROM_PARENT, slides, screen->root, 0, 0, 300, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(other, slides);
        focusSlides();

        overlay.setAttribute(Qt::WA_ShowWithoutActivating);
        overlay.setGeometry(50, 50, 200, 200);
        overlay.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
        ASSERT_EQ(focus(), slides);
    }

    void TearDown() override { xcb_disconnect(other); }

    // As a window manager gives the slides the keyboard: at the server's time now.
    void focusSlides() {
        xcb_set_input_focus(other, XCB_INPUT_FOCUS_PARENT, slides, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    }

    // The server's time now, as the slides' program reads it from a property change.
    xcb_timestamp_t serverTime() {
        const xcb_atom_t atom = X11::atom(other, "QUORRIVEL_TEST_TIME");
        xcb_change_property(other, XCB_PROP_MODE_APPEND, slides, atom, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(other);
        while (xcb_generic_event_t *event = xcb_wait_for_event(other)) {
            const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->atom == atom;
            const xcb_timestamp_t time = change->time;
            free(event);
            if (ours)
                return time;
        }
        return XCB_CURRENT_TIME;
    }

    // A click of the user's at (x, y) on the screen.
    void click(int x, int y) {
        xcb_warp_pointer(other, XCB_NONE, xcb_setup_roots_iterator(xcb_get_setup(other)).data->root, 0, 0, 0,
                         0, std::int16_t(x), std::int16_t(y));
        xcb_test_fake_input(other, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(other, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(other);
    }

    // The X input focus, asked on Qt's connection: after every request the program made.
    static xcb_window_t focus() {
        xcb_connection_t *c = X11::qtConnection();
        const X11::Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return reply ? reply->focus : XCB_NONE;
    }

    static xcb_window_t id(const QWidget &window) { return xcb_window_t(window.winId()); }

    // Qt's times: of the last event it read from the server, and of the user's last action it read.
    static quintptr qtTime(const char *which) {
        return quintptr(QGuiApplication::platformNativeInterface()->nativeResourceForScreen(
            which, QGuiApplication::primaryScreen()));
    }

    // Lends the keyboard to the overlay and waits until Qt has heard of it.
    void borrow(std::optional<KeyboardFocus::Loan> &loan) {
        loan.emplace(&overlay);
        loan->request();
        ASSERT_EQ(focus(), id(overlay));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == overlay.windowHandle(); }));
    }
};

} // namespace

// The user clicked the overlay, and a while later the slides took the
// keyboard, of which the program heard nothing (no event of its windows came
// since the click): the text field's request still wins over the slides', and
// the keyboard still goes back to them.
TEST_F(KeyboardLoanOnX, TheKeyboardIsLentAndGivenBackThoughTheProgramHeardNothingSinceTheUsersLastClick) {
    click(100, 100);
    ASSERT_TRUE(QTest::qWaitFor([] { return qtTime("apptime") != 0 && qtTime("appusertime") != 0; }))
        << "Qt read no click";
    QTest::qWait(100); // every event of the click read
    QTest::qSleep(30);
    focusSlides();

    std::optional<KeyboardFocus::Loan> loan(&overlay);
    loan->request();
    EXPECT_EQ(focus(), id(overlay)) << "the overlay did not get the keyboard";

    QTest::qSleep(30);
    loan.reset();
    EXPECT_EQ(focus(), slides) << "the keyboard did not go back";
}

namespace {

// The requests of one kind that a client sends, byte for byte, as the
// server's RECORD extension hands them over while recording.
class RequestRecorder {
    // What an answer of the recording holds (the extension's categories).
    enum Category : std::uint8_t {
        FromServer,
        FromClient,
        ClientStarted,
        ClientDied,
        StartOfData,
        EndOfData
    };

public:
    // Records the requests with `opcode` of the client that made `resource`.
    RequestRecorder(xcb_window_t resource, std::uint8_t opcode)
        : m_control(xcb_connect(nullptr, nullptr)), m_data(xcb_connect(nullptr, nullptr)) {
        if (!xcb_get_extension_data(m_control, &xcb_record_id)->present)
            return;
        m_context = xcb_generate_id(m_control);
        xcb_record_range_t range{};
        range.core_requests = {opcode, opcode};
        const xcb_record_client_spec_t client = resource;
        if (xcb_generic_error_t *error =
                xcb_request_check(m_control, xcb_record_create_context_checked(m_control, m_context, 0, 1, 1,
                                                                               &client, &range))) {
            free(error);
            m_context = 0;
            return;
        }
        m_cookie = xcb_record_enable_context(m_data, m_context);
        // The first answer says that recording has begun.
        if (X11::Reply<xcb_record_enable_context_reply_t> start{
                xcb_record_enable_context_reply(m_data, m_cookie, nullptr)};
            !start || start->category != StartOfData)
            m_context = 0;
    }

    ~RequestRecorder() {
        xcb_disconnect(m_data);
        xcb_disconnect(m_control);
    }

    bool isRecording() const { return m_context != 0; }

    // Ends the recording; the requests recorded, in their order.
    std::vector<std::vector<std::uint8_t>> stop() {
        std::vector<std::vector<std::uint8_t>> requests;
        if (!isRecording())
            return requests;
        free(xcb_request_check(m_control, xcb_record_disable_context_checked(m_control, m_context)));
        while (X11::Reply<xcb_record_enable_context_reply_t> reply{
            xcb_record_enable_context_reply(m_data, m_cookie, nullptr)}) {
            if (reply->category == EndOfData)
                break;
            if (reply->category != FromClient)
                continue;
            const std::uint8_t *data = xcb_record_enable_context_data(reply.get());
            const int length = xcb_record_enable_context_data_length(reply.get());
            for (int at = 0; at + 4 <= length;) {
                std::uint16_t words = 0;
                std::memcpy(&words, data + at + 2, sizeof words);
                const int size = std::min(length - at, std::max(1, int(words)) * 4);
                requests.emplace_back(data + at, data + at + size);
                at += size;
            }
        }
        free(xcb_request_check(m_control, xcb_record_free_context_checked(m_control, m_context)));
        m_context = 0;
        return requests;
    }

private:
    xcb_connection_t *m_control;
    xcb_connection_t *m_data;
    xcb_record_context_t m_context = 0;
    xcb_record_enable_context_cookie_t m_cookie{};
};

// A SetInputFocus request as sent: the window and the time.
struct FocusRequest {
    xcb_window_t window = XCB_NONE;
    xcb_timestamp_t time = XCB_CURRENT_TIME;
};

FocusRequest focusRequestIn(const std::vector<std::uint8_t> &request) {
    FocusRequest focus;
    if (request.size() >= 12) {
        std::memcpy(&focus.window, request.data() + 4, sizeof focus.window);
        std::memcpy(&focus.time, request.data() + 8, sizeof focus.time);
    }
    return focus;
}

} // namespace

// The focus requests of a loan carry the server's time of the moment, as the
// rules for X clients ask: at CurrentTime, a request on its way would win over
// a focus change the user made meanwhile; at the time of the last event the
// program read, the server drops it when the focus changed since.
TEST_F(KeyboardLoanOnX, TheFocusRequestsCarryTheServersTimeOfTheMoment) {
    RequestRecorder recorder(id(overlay), XCB_SET_INPUT_FOCUS);
    ASSERT_TRUE(recorder.isRecording()) << "the server does not record requests";
    const xcb_timestamp_t before = serverTime();

    std::optional<KeyboardFocus::Loan> loan(&overlay);
    loan->request();
    ASSERT_EQ(focus(), id(overlay));
    loan.reset();
    ASSERT_EQ(focus(), slides);

    const xcb_timestamp_t after = serverTime();
    const auto requests = recorder.stop();
    ASSERT_EQ(requests.size(), 2u) << "one request to take the keyboard, one to give it back";
    const xcb_window_t expected[] = {id(overlay), slides};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const FocusRequest request = focusRequestIn(requests[i]);
        EXPECT_EQ(request.window, expected[i]);
        EXPECT_NE(request.time, xcb_timestamp_t(XCB_CURRENT_TIME)) << "request " << i << " at CurrentTime";
        EXPECT_GE(request.time, before) << "request " << i << " at a time before the loan began";
        EXPECT_LE(request.time, after) << "request " << i;
    }
}

namespace {

struct GiveBackCase {
    const char *name;
    bool lenderIsOurs; // a window of the program's own held the keyboard before the loan
};

void PrintTo(const GiveBackCase &c, std::ostream *out) {
    *out << c.name;
}

class KeyboardLoanGiveBack : public KeyboardLoanOnX, public ::testing::WithParamInterface<GiveBackCase> {};

} // namespace

// Qt learns who has the keyboard as it goes back, before it handles any event
// it has queued: a click on the toolbar read meanwhile opens a menu, and Qt's
// own late notice of the loss must not close that menu.
TEST_P(KeyboardLoanGiveBack, QtKnowsAtOnceWhoHasTheKeyboardAndAMenuOpenedThenStaysOpen) {
    QWidget settings;
    if (GetParam().lenderIsOurs) {
        settings.setGeometry(400, 50, 200, 200);
        settings.show();
        settings.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    }
    QWindow *const lender = GetParam().lenderIsOurs ? settings.windowHandle() : nullptr;
    const xcb_window_t lenderId = GetParam().lenderIsOurs ? id(settings) : slides;

    std::optional<KeyboardFocus::Loan> loan;
    borrow(loan);
    loan.reset();
    EXPECT_EQ(QGuiApplication::focusWindow(), lender) << "Qt still takes the overlay for the focused window";
    EXPECT_EQ(focus(), lenderId);

    QWidget toolbar{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                 Qt::WindowDoesNotAcceptFocus};
    toolbar.setGeometry(50, 300, 100, 40);
    toolbar.show();
    QMenu menu(&toolbar);
    menu.addAction("Pen");
    menu.addAction("Text");
    menu.popup(QPoint(60, 340));
    QTest::qWait(800); // longer than Qt waits before it acts on a lost focus
    EXPECT_TRUE(menu.isVisible()) << "the menu opened right after the give-back closed by itself";
    EXPECT_EQ(focus(), lenderId);
}

INSTANTIATE_TEST_SUITE_P(, KeyboardLoanGiveBack,
                         ::testing::Values(GiveBackCase{"ToAnotherProgram", false},
                                           GiveBackCase{"ToAWindowOfOurs", true}),
                         [](const auto &info) { return std::string(info.param.name); });
