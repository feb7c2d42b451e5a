#include "platform/events/PointerCapture.h"

#include "platform/Diagnostics.h"
#include "platform/X11.h"
#include "platform/events/XButtons.h"
#include "platform/events/XInputConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <cstdlib>
#include <cstring>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {

using XButtons::qtButton;
using XButtons::qtModifiers;

constexpr std::uint32_t grabMask = XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS |
                                   XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE;

// xcb reads at most this many bytes from the socket at a time.
constexpr std::size_t xcbReadBytes = 4096;
// The largest device event a pointer sends (a pen tablet's six axes). A read
// that brought fewer events than fill xcb's buffer at this size left nothing
// behind in the socket.
constexpr std::size_t largestDeviceEventBytes = 136;

Qt::MouseButtons buttonsInMask(const std::uint32_t *mask, int words) {
    Qt::MouseButtons buttons;
    for (int bit = 1; bit < words * 32 && bit <= 31; ++bit)
        if (mask[bit / 32] & (1u << (bit % 32)))
            buttons |= qtButton(std::uint32_t(bit));
    return buttons;
}

// Whole pixels, cut towards zero as Qt's X connection does.
double wholePixels(xcb_input_fp1616_t value) {
    return double(int(double(value) / 0x10000));
}

// What `connection` selects on `window` for all devices, as the words of one
// event mask (its header first); empty when it selects nothing there.
std::vector<std::uint32_t> selection(xcb_connection_t *connection, std::uint32_t window) {
    std::vector<std::uint32_t> words;
    auto *reply = xcb_input_xi_get_selected_events_reply(
        connection, xcb_input_xi_get_selected_events(connection, window), nullptr);
    if (!reply)
        return words;
    for (auto it = xcb_input_xi_get_selected_events_masks_iterator(reply); it.rem;
         xcb_input_event_mask_next(&it)) {
        if (it.data->deviceid != XCB_INPUT_DEVICE_ALL || it.data->mask_len == 0)
            continue;
        const std::uint32_t *mask = xcb_input_event_mask_mask(it.data);
        std::uint32_t header;
        static_assert(sizeof(header) == sizeof(xcb_input_event_mask_t));
        std::memcpy(&header, it.data, sizeof(header));
        words.push_back(header);
        words.insert(words.end(), mask, mask + it.data->mask_len);
        break;
    }
    free(reply);
    return words;
}

// The physical pointing devices that move `pointer`.
std::vector<std::uint16_t> devicesOf(xcb_connection_t *connection, std::uint16_t pointer) {
    std::vector<std::uint16_t> devices;
    auto *reply = xcb_input_xi_query_device_reply(
        connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!reply)
        return devices;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem;
         xcb_input_xi_device_info_next(&it))
        if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER && it.data->attachment == pointer)
            devices.push_back(it.data->deviceid);
    free(reply);
    return devices;
}

} // namespace

std::unique_ptr<PointerCapture> PointerCapture::create() {
    const auto opened = XInputConnection::open();
    if (!opened)
        return nullptr;
    return std::unique_ptr<PointerCapture>(new PointerCapture(opened->connection, opened->xiOpcode));
}

PointerCapture *PointerCapture::instance() {
    static const std::unique_ptr<PointerCapture> capture = create();
    return capture.get();
}

PointerCapture::PointerCapture(xcb_connection_t *connection, std::uint8_t xiOpcode)
    : m_connection(connection), m_xiOpcode(xiOpcode) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PointerCapture::deliverPending);
}

PointerCapture::~PointerCapture() {
    xcb_disconnect(m_connection);
}

bool PointerCapture::begin(QWindow *window, int frameMs, MoveReceiver moves) {
    if (!window || xcb_connection_has_error(m_connection))
        return false;
    if (isActive())
        return m_window == window; // a further press of the same drag, handed on from here
    xcb_connection_t *qt = X11::qtConnection();
    if (!X11::hasExtension(qt, &xcb_input_id))
        return false;
    if (!m_pointer) {
        auto *reply =
            xcb_input_xi_get_client_pointer_reply(qt, xcb_input_xi_get_client_pointer(qt, XCB_NONE), nullptr);
        m_pointer = reply ? reply->deviceid : 0;
        free(reply);
        if (!m_pointer)
            return false;
    }
    const auto id = std::uint32_t(window->winId());
    // Qt selects its events for every device, the physical ones behind the
    // pointer too, whose moves no grab of the pointer takes away: meanwhile
    // it selects the moves of the pointer alone, which it keeps until this
    // connection's grab takes them.
    m_qtSelection = selection(qt, id);
    if (!m_qtSelection.empty()) {
        std::vector<std::uint32_t> masks = m_qtSelection;
        masks[1] &= ~std::uint32_t(XCB_INPUT_XI_EVENT_MASK_MOTION);
        masks.insert(masks.end(), m_qtSelection.begin(), m_qtSelection.end());
        reinterpret_cast<xcb_input_event_mask_t *>(&masks[m_qtSelection.size()])->deviceid =
            XCB_INPUT_DEVICE_ALL_MASTER;
        xcb_input_xi_select_events(qt, id, 2, reinterpret_cast<xcb_input_event_mask_t *>(masks.data()));
    }
    // The press gave Qt's connection the pointer, and the device that was
    // pressed, until the release; hand the pointer over and let the device go.
    // The round trip makes sure the server has let go before this connection asks.
    xcb_input_xi_ungrab_device(qt, XCB_CURRENT_TIME, m_pointer);
    for (std::uint16_t device : devicesOf(qt, m_pointer))
        xcb_input_xi_ungrab_device(qt, XCB_CURRENT_TIME, device);
    free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    m_windowId = id;
    // Nothing read here before this drag belongs to it.
    while (xcb_generic_event_t *stale = xcb_poll_for_event(m_connection))
        free(stale);
    if (!grab(id)) {
        restoreQtSelection();
        Diagnostics::printLine(
            QStringLiteral("Failed to take the pointer for a drag; Qt delivers its events"));
        return false;
    }
    m_window = window;
    m_moves = std::move(moves);
    m_timer.start(std::max(1, frameMs));
    hearReleases(qt);
    return true;
}

void PointerCapture::hearReleases(xcb_connection_t *qt) {
    if (m_qtXiOpcode)
        return;
    const xcb_query_extension_reply_t *xi = xcb_get_extension_data(qt, &xcb_input_id);
    if (!xi || !xi->present)
        return;
    m_qtXiOpcode = xi->major_opcode;
    // Asked for the master devices on the root, a selection Qt leaves alone.
    XInputConnection::selectMasterEvents(qt, X11::root(qt), XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool PointerCapture::nativeEventFilter(const QByteArray &type, void *message, qintptr *) {
    if (type != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    if (generic->extension != m_qtXiOpcode || generic->event_type != XCB_INPUT_RAW_BUTTON_RELEASE)
        return false;
    // Read in the next turn of the loop, out of Qt's delivery of this event.
    if (isActive())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isActive())
                    deliverPending();
            },
            Qt::QueuedConnection);
    return true; // Qt has no use for it
}

bool PointerCapture::grab(std::uint32_t window) {
    const std::uint32_t mask = grabMask;
    auto *reply = xcb_input_xi_grab_device_reply(
        m_connection,
        xcb_input_xi_grab_device(m_connection, window, XCB_CURRENT_TIME, XCB_CURSOR_NONE, m_pointer,
                                 XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, false, 1, &mask),
        nullptr);
    const bool taken = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    return taken;
}

std::vector<CapturedPointerEvent> PointerCapture::readArrived() {
    std::vector<CapturedPointerEvent> events;
    const auto take = [&](xcb_generic_event_t *event) {
        if (auto decoded = decode(event, m_xiOpcode))
            events.push_back(*decoded);
        free(event);
    };
    // Events xcb already read while it waited for a reply come first.
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection))
        take(event);
    // Then one read of the socket, and again only while a read may have
    // filled xcb's buffer: reading until the socket reports it is empty costs
    // a failed system call every frame.
    std::size_t fromRead = 0;
    do {
        fromRead = 0;
        for (xcb_generic_event_t *event = xcb_poll_for_event(m_connection); event;
             event = xcb_poll_for_queued_event(m_connection)) {
            take(event);
            ++fromRead;
        }
    } while (fromRead * largestDeviceEventBytes >= xcbReadBytes);
    return events;
}

void PointerCapture::deliverPending() {
    if (!m_window) {
        end();
        return;
    }
    const QPointer<QWindow> window = m_window;
    // Kept for this batch: the release in it ends the capture before it is delivered.
    const MoveReceiver moves = m_moves;
    std::vector<CapturedPointerEvent> batch = readArrived();
    std::optional<CapturedPointerEvent> letGo;
    if (batch.empty()) {
        letGo = checkStillPressed();
        if (!letGo)
            return; // still pressed, or the capture could not ask and has ended
        // The server sends what happened before it answers: a release that
        // came while it was asked is read now, ahead of the answer.
        batch = readArrived();
    }
    if (letGo || batch.back().buttons == Qt::NoButton) {
        // Let go first: whatever the release leads to (a menu, say) may want the pointer.
        // Events that came here until the server let go follow the batch, so
        // none is left for the next drag to take for its own; a press among
        // them begins a new capture as it is delivered.
        end();
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        for (const CapturedPointerEvent &event : readArrived())
            batch.push_back(event);
    }
    if (batch.empty() && letGo)
        batch = releasesOfHeldButtons(*letGo, QGuiApplication::mouseButtons());
    deliver(window, batch, moves);
    emit delivered();
}

std::optional<CapturedPointerEvent> PointerCapture::checkStillPressed() {
    // The server ends the grab by itself when the window goes away from the
    // screen; then the release comes to whatever lies under the pointer.
    auto *reply = xcb_input_xi_query_pointer_reply(
        m_connection, xcb_input_xi_query_pointer(m_connection, std::uint32_t(m_window->winId()), m_pointer),
        nullptr);
    if (!reply) {
        end();
        return std::nullopt;
    }
    CapturedPointerEvent release;
    release.type = QEvent::MouseButtonRelease;
    const Qt::MouseButtons held = buttonsInMask(xcb_input_xi_query_pointer_buttons(reply),
                                                xcb_input_xi_query_pointer_buttons_length(reply));
    release.local = QPointF(wholePixels(reply->win_x), wholePixels(reply->win_y));
    release.global = QPointF(wholePixels(reply->root_x), wholePixels(reply->root_y));
    free(reply);
    if (held != Qt::NoButton)
        return std::nullopt;
    return release;
}

std::vector<CapturedPointerEvent> PointerCapture::releasesOfHeldButtons(const CapturedPointerEvent &at,
                                                                        Qt::MouseButtons held) {
    std::vector<CapturedPointerEvent> releases;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (!(held & button))
            continue;
        held &= ~button;
        CapturedPointerEvent release = at;
        release.type = QEvent::MouseButtonRelease;
        release.button = button;
        release.buttons = held;
        releases.push_back(release);
    }
    return releases;
}

void PointerCapture::restoreQtSelection() {
    if (m_qtSelection.empty())
        return;
    if (xcb_connection_t *qt = X11::qtConnection()) {
        // Qt's own selection again, and none for the pointer alone.
        std::vector<std::uint32_t> masks = m_qtSelection;
        masks.insert(masks.end(), m_qtSelection.size(), 0);
        reinterpret_cast<xcb_input_event_mask_t *>(&masks[m_qtSelection.size()])->deviceid =
            XCB_INPUT_DEVICE_ALL_MASTER;
        reinterpret_cast<xcb_input_event_mask_t *>(&masks[m_qtSelection.size()])->mask_len =
            std::uint16_t(m_qtSelection.size() - 1);
        xcb_input_xi_select_events(qt, m_windowId, 2,
                                   reinterpret_cast<xcb_input_event_mask_t *>(masks.data()));
        xcb_flush(qt);
    }
    m_qtSelection.clear();
}

void PointerCapture::end() {
    m_timer.stop();
    m_window = nullptr;
    m_moves = nullptr;
    restoreQtSelection();
    xcb_input_xi_ungrab_device(m_connection, XCB_CURRENT_TIME, m_pointer);
    xcb_flush(m_connection);
}

std::optional<CapturedPointerEvent> PointerCapture::decode(const xcb_generic_event_t *event,
                                                           std::uint8_t xiOpcode) {
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return std::nullopt;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (generic->extension != xiOpcode)
        return std::nullopt;
    auto *device = const_cast<xcb_input_button_press_event_t *>(
        reinterpret_cast<const xcb_input_button_press_event_t *>(event));
    CapturedPointerEvent decoded;
    // The mask holds the buttons as they were before the event.
    decoded.buttons = buttonsInMask(xcb_input_button_press_button_mask(device), device->buttons_len);
    switch (generic->event_type) {
    case XCB_INPUT_MOTION:
        decoded.type = QEvent::MouseMove;
        break;
    case XCB_INPUT_BUTTON_PRESS:
    case XCB_INPUT_BUTTON_RELEASE:
        decoded.button = qtButton(device->detail);
        if (decoded.button == Qt::NoButton)
            return std::nullopt; // the wheel
        if (generic->event_type == XCB_INPUT_BUTTON_PRESS) {
            decoded.type = QEvent::MouseButtonPress;
            decoded.buttons |= decoded.button;
        } else {
            decoded.type = QEvent::MouseButtonRelease;
            decoded.buttons &= ~decoded.button;
        }
        break;
    default:
        return std::nullopt;
    }
    decoded.local = QPointF(wholePixels(device->event_x), wholePixels(device->event_y));
    decoded.global = QPointF(wholePixels(device->root_x), wholePixels(device->root_y));
    decoded.modifiers = qtModifiers(device->mods.effective);
    decoded.timestamp = device->time;
    return decoded;
}

void PointerCapture::deliver(QWindow *window, const std::vector<CapturedPointerEvent> &events,
                             const MoveReceiver &moves) {
    const QPointer<QWindow> target = window;
    std::vector<QPointF> run;
    const auto handOnRun = [&] {
        if (!run.empty() && target)
            moves(run);
        run.clear();
    };
    for (const CapturedPointerEvent &event : events) {
        if (!target)
            return;
        if (moves && event.type == QEvent::MouseMove && event.buttons != Qt::NoButton) {
            // Qt's events carry positions in the window's own (device-independent) pixels.
            run.push_back(QHighDpi::fromNativeLocalPosition(event.local, target.data()));
            continue;
        }
        handOnRun();
        if (!target)
            return;
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            target, event.timestamp, event.local, event.global, event.buttons, event.button, event.type,
            event.modifiers);
    }
    handOnRun();
}
