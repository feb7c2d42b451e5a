#include "platform/capture/X11Capture.h"

#include "platform/MainQueue.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace capture {

namespace {

xcb_connection_t *qtConnection() {
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

xcb_screen_t *firstScreen(xcb_connection_t *c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

template <typename T> struct Reply {
    T *p = nullptr;
    explicit Reply(T *reply) : p(reply) {}
    ~Reply() { std::free(p); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

CaptureError facilityError(int code, const QString &description) {
    return CaptureError{kScreenCaptureErrorDomain, code, description};
}

// One display per output that drives an active CRTC; the whole root window
// when RandR reports none.
std::vector<Display> listDisplays(xcb_connection_t *c) {
    std::vector<Display> displays;
    xcb_screen_t *screen = firstScreen(c);
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, screen->root), nullptr));
    if (resources) {
        const int outputCount = xcb_randr_get_screen_resources_current_outputs_length(resources.p);
        const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(resources.p);
        for (int i = 0; i < outputCount; ++i) {
            Reply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
                c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
            if (!output || output->crtc == XCB_NONE || output->connection != XCB_RANDR_CONNECTION_CONNECTED)
                continue;
            Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
                c, xcb_randr_get_crtc_info(c, output->crtc, resources->config_timestamp), nullptr));
            if (!crtc || crtc->width == 0 || crtc->height == 0)
                continue;
            const auto *nameBytes = reinterpret_cast<const char *>(xcb_randr_get_output_info_name(output.p));
            const QString name =
                QString::fromUtf8(nameBytes, xcb_randr_get_output_info_name_length(output.p));
            displays.push_back(Display{outputs[i], crtc->width, crtc->height,
                                       QRect(crtc->x, crtc->y, crtc->width, crtc->height), name});
        }
    }
    if (displays.empty())
        displays.push_back(Display{screen->root, screen->width_in_pixels, screen->height_in_pixels,
                                   QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels), QString()});
    return displays;
}

// The display can be captured when shared memory works and the root window can be read.
std::optional<CaptureError> checkReadable(xcb_connection_t *c) {
    if (!c || xcb_connection_has_error(c))
        return facilityError(1, QStringLiteral("No connection to the X server"));
    Reply<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    if (!shm)
        return facilityError(2, QStringLiteral("The X server offers no shared-memory images (MIT-SHM)"));
    xcb_screen_t *screen = firstScreen(c);
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, 1, 1, ~0u), &error));
    if (error || !image) {
        std::free(error);
        return facilityError(3, QStringLiteral("The X server refused to let the display be read"));
    }
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return facilityError(4, QStringLiteral("The display's depth (%1 bits) cannot be captured")
                                    .arg(screen->root_depth));
    return std::nullopt;
}

} // namespace

X11Backend::X11Backend() : m_context(std::make_unique<QObject>()) {}

X11Backend::~X11Backend() = default;

void X11Backend::getShareableContent(std::function<void(ContentResult)> completion) {
    ContentResult result;
    xcb_connection_t *c = qtConnection();
    if (auto error = checkReadable(c))
        result.error = error;
    else
        result.content = ShareableContent{listDisplays(c)};
    MainQueue::async(m_context.get(), [completion = std::move(completion), result] { completion(result); });
}

std::optional<std::uint32_t> X11Backend::displayIDForScreenName(const QString &screenName) {
    xcb_connection_t *c = qtConnection();
    if (!c || screenName.isEmpty())
        return std::nullopt;
    for (const Display &display : listDisplays(c))
        if (display.name == screenName)
            return display.displayID;
    return std::nullopt;
}

int X11Backend::activeDisplayList(std::vector<std::uint32_t> &ids, int maxDisplays) {
    ids.clear();
    xcb_connection_t *c = qtConnection();
    if (!c || xcb_connection_has_error(c))
        return 1;
    for (const Display &display : listDisplays(c))
        if (int(ids.size()) < maxDisplays)
            ids.push_back(display.displayID);
    return 0;
}

QRect X11Backend::displayBounds(std::uint32_t displayID) {
    if (xcb_connection_t *c = qtConnection())
        for (const Display &display : listDisplays(c))
            if (display.displayID == displayID)
                return display.bounds;
    return {};
}

std::shared_ptr<Stream> X11Backend::makeStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                               std::shared_ptr<StreamDelegate> delegate) {
    return std::make_shared<X11Stream>(filter, configuration, std::move(delegate));
}

X11Stream::X11Stream(ContentFilter filter, StreamConfiguration configuration,
                     std::shared_ptr<StreamDelegate> delegate)
    : Stream(std::move(filter), configuration, std::move(delegate)) {
    // A connection of its own: waiting for a frame then wakes no other thread
    // (Qt reads its connection on a thread of its own).
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    } else {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
    }
    const auto &config = this->configuration();
    if (config.minimumFrameIntervalTimescale > 0 && config.minimumFrameIntervalValue > 0)
        m_intervalMs = 1000.0 * double(config.minimumFrameIntervalValue) / config.minimumFrameIntervalTimescale;
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { captureFrame(); });
}

X11Stream::~X11Stream() {
    releaseSegment();
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<CaptureError> X11Stream::addStreamOutput(std::weak_ptr<StreamOutput> output) {
    m_outputs.push_back(std::move(output));
    return std::nullopt;
}

std::optional<CaptureError> X11Stream::attachSegment() {
    const auto &config = configuration();
    if (config.width <= 0 || config.height <= 0 || config.pixelFormat != 0x42475241)
        return CaptureError{QStringLiteral("X11StreamConfigurationErrorDomain"), 1,
                            QStringLiteral("The stream configuration is not supported")};
    if (auto error = checkReadable(m_connection))
        return error;
    const std::size_t bytes = std::size_t(config.width) * std::size_t(config.height) * 4;
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0)
        return facilityError(5, QStringLiteral("No shared-memory segment for the frames"));
    void *address = shmat(m_shmId, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        shmctl(m_shmId, IPC_RMID, nullptr);
        m_shmId = -1;
        return facilityError(5, QStringLiteral("No shared-memory segment for the frames"));
    }
    m_pixels = static_cast<unsigned char *>(address);
    m_segment = xcb_generate_id(m_connection);
    xcb_generic_error_t *error = xcb_request_check(
        m_connection, xcb_shm_attach_checked(m_connection, m_segment, std::uint32_t(m_shmId), 0));
    // Marked for removal at once: the segment goes away with the last detach, even after a crash.
    shmctl(m_shmId, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        m_segment = 0;
        releaseSegment();
        return facilityError(6, QStringLiteral("The X server could not attach the shared-memory segment"));
    }
    return std::nullopt;
}

void X11Stream::releaseSegment() {
    if (m_segment && m_connection) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
    }
    m_segment = 0;
    if (m_pixels)
        shmdt(m_pixels);
    m_pixels = nullptr;
    m_shmId = -1;
}

void X11Stream::startCapture(Completion completion) {
    std::optional<CaptureError> error;
    if (m_running)
        error = CaptureError{QStringLiteral("X11StreamErrorDomain"), 2, QStringLiteral("The stream is already running")};
    else
        error = attachSegment();
    if (!error) {
        m_running = true;
        m_clock.start();
        m_nextFrameMs = 0;
        scheduleNextFrame();
    }
    MainQueue::async(this, [completion = std::move(completion), error] { completion(error); });
}

void X11Stream::stopCapture(Completion completion) {
    std::optional<CaptureError> error;
    if (!m_running)
        error = CaptureError{QStringLiteral("X11StreamErrorDomain"), 1, QStringLiteral("The stream is not running")};
    m_running = false;
    m_timer.stop();
    releaseSegment();
    // Runs even when the stream is dropped right after this call.
    MainQueue::async(nullptr, [completion = std::move(completion), error] { completion(error); });
}

void X11Stream::scheduleNextFrame() {
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    m_nextFrameMs += m_intervalMs;
    if (m_nextFrameMs < now)
        m_nextFrameMs = now; // fell behind: no burst of frames to catch up
    m_timer.start(std::max(0, int(m_nextFrameMs - now)));
}

void X11Stream::captureFrame() {
    if (!m_running)
        return;
    const auto &config = configuration();
    const QRect bounds = filter().display.bounds;
    const QSize frameSize(config.width, config.height);
    // Only the part the outputs will read: the server copies far less.
    QRect part(QPoint(0, 0), frameSize);
    if (m_regionOfInterest)
        if (const auto region = m_regionOfInterest(frameSize))
            part = region->intersected(part).isEmpty() ? QRect(0, 0, 1, 1) : region->intersected(part);
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        m_connection,
        xcb_shm_get_image(m_connection, m_root, std::int16_t(bounds.x() + part.x()),
                          std::int16_t(bounds.y() + part.y()), std::uint16_t(part.width()),
                          std::uint16_t(part.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
        &error));
    if (error || !reply) {
        std::free(error);
        // A display that shrank or went away can no longer be read where this stream reads.
        m_running = false;
        releaseSegment();
        auto self = shared_from_this(); // the delegate may drop the last other reference
        reportStop(facilityError(7, QStringLiteral("The display could not be read")));
        return;
    }
    scheduleNextFrame();
    const Frame frame{QImage(m_pixels, part.width(), part.height(), part.width() * 4, QImage::Format_RGB32),
                      part.topLeft(), frameSize};
    auto self = shared_from_this();
    deliver(&frame);
}

} // namespace capture
