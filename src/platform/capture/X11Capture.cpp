/*
 * Captures the screen over X11. The backend lists displays by asking RandR for connected outputs
 * that drive a CRTC and for monitors, and falls back to the root window; it answers queries on
 * Qt's connection. Each stream opens a connection of its own. On start it uses MIT-SHM when the
 * server offers it and can be shown to write into the segment this process attached, and GetImage
 * otherwise. A single-shot timer then drives captureFrame, which reads only the part the outputs
 * need, schedules the next tick and delivers the frame; a failed read stops the stream and tells
 * the delegate.
 */
#include "platform/capture/X11Capture.h"

#include "platform/Diagnostics.h"
#include "platform/MainQueue.h"
#include "platform/X11.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <utility>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace capture {

namespace {

xcb_screen_t *displayScreen(xcb_connection_t *c) {
    return X11::screen(c, X11::displayScreenNumber());
}

// Owns one xcb reply and frees it with std::free when the scope ends, early returns included.
// Copying is deleted so that no reply is freed twice; a null reply from a failed request tests
// false.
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

// A RandR monitor's display id: its name atom with the top bit set, which no
// X resource id (an output's, the root's) ever has.
constexpr std::uint32_t kMonitorIdBit = 0x80000000u;

// Gives an empty string when the name request fails.
QString atomName(xcb_connection_t *c, xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return {};
    return QString::fromUtf8(xcb_get_atom_name_name(reply.p), xcb_get_atom_name_name_length(reply.p));
}

void addOutputs(xcb_connection_t *c, xcb_window_t root, std::vector<Display> &displays) {
    // Uses the current resources without a reprobe; each output and CRTC is asked about at the
    // resources' config timestamp.
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources)
        return;
    const int outputCount = xcb_randr_get_screen_resources_current_outputs_length(resources.p);
    const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(resources.p);
    for (int i = 0; i < outputCount; ++i) {
        Reply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
        // Skips outputs whose reply failed, that are not connected, or that drive no CRTC.
        if (!output || output->crtc == XCB_NONE || output->connection != XCB_RANDR_CONNECTION_CONNECTED)
            continue;
        Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            c, xcb_randr_get_crtc_info(c, output->crtc, resources->config_timestamp), nullptr));
        // A CRTC of zero width or height would make an empty display, so it is skipped.
        if (!crtc || crtc->width == 0 || crtc->height == 0)
            continue;
        const auto *nameBytes = reinterpret_cast<const char *>(xcb_randr_get_output_info_name(output.p));
        const QString name = QString::fromUtf8(nameBytes, xcb_randr_get_output_info_name_length(output.p));
        // The output's own X id serves as the display id.
        displays.push_back(Display{outputs[i], crtc->width, crtc->height,
                                   QRect(crtc->x, crtc->y, crtc->width, crtc->height), name});
    }
}

// RandR 1.5 monitors (Qt names its screens after them when there are any),
// less those named like an output already listed. A server older than 1.5
// answers with an error, which leaves the list as it is.
void addMonitors(xcb_connection_t *c, xcb_window_t root, std::vector<Display> &displays) {
    // The error is freed and ignored; only whether a reply came back decides.
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, true), &error));
    std::free(error);
    if (!monitors)
        return;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.p); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t *monitor = it.data;
        if (monitor->width == 0 || monitor->height == 0)
            continue;
        const QString name = atomName(c, monitor->name);
        // A monitor with the same name as a listed output is that output again, so it is left out;
        // names must match exactly.
        if (std::any_of(displays.begin(), displays.end(), [&](const Display &d) { return d.name == name; }))
            continue;
        // Example: a monitor whose name atom is 0x1c2 gets the id 0x800001c2.
        displays.push_back(Display{kMonitorIdBit | monitor->name, monitor->width, monitor->height,
                                   QRect(monitor->x, monitor->y, monitor->width, monitor->height), name});
    }
}

// One display per output that drives an active CRTC and per RandR monitor;
// the whole root window without RandR, or when RandR reports none.
std::vector<Display> listDisplays(xcb_connection_t *c) {
    std::vector<Display> displays;
    xcb_screen_t *screen = displayScreen(c);
    // RandR is asked only when the server offers it; without RandR the list stays empty and falls
    // back to the root window.
    if (X11::hasExtension(c, &xcb_randr_id)) {
        addOutputs(c, screen->root, displays);
        addMonitors(c, screen->root, displays);
    }
    // The fallback's id is the root window's id and its name is empty.
    if (displays.empty())
        displays.push_back(Display{screen->root, screen->width_in_pixels, screen->height_in_pixels,
                                   QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels), QString()});
    return displays;
}

// The display can be captured when the root window can be read in a depth
// whose pixels are 32 bits.
std::optional<CaptureError> checkReadable(xcb_connection_t *c) {
    // A null or broken connection fails with code 1 before any request is sent.
    if (!c || xcb_connection_has_error(c))
        return facilityError(1, QStringLiteral("No connection to the X server"));
    xcb_screen_t *screen = displayScreen(c);
    xcb_generic_error_t *error = nullptr;
    // Probes with one pixel at the root's origin; an X error or a missing reply means the server
    // refuses reads.
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, 1, 1, ~0u), &error));
    if (error || !image) {
        std::free(error);
        return facilityError(3, QStringLiteral("The X server refused to let the display be read"));
    }
    // Only depths 24 and 32 pass, since frames are handed out at 4 bytes per pixel.
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return facilityError(4, QStringLiteral("The display's depth (%1 bits) cannot be captured")
                                    .arg(screen->root_depth));
    return std::nullopt;
}

// Said once per process: every later stream reads the same way.
void reportNoSharedMemory(const QString &why) {
    static bool reported = false;
    // std::exchange returns the old flag, so only the first call prints.
    if (std::exchange(reported, true))
        return;
    Diagnostics::printLine(why + QStringLiteral("; the lens reads the screen with GetImage"));
}

} // namespace

// m_context is the object the backend passes to the main queue with each content query.
X11Backend::X11Backend() : m_context(std::make_unique<QObject>()) {}

X11Backend::~X11Backend() = default;

void X11Backend::getShareableContent(std::function<void(ContentResult)> completion) {
    // The query runs now, synchronously, on Qt's connection; only the answer is queued, so the
    // completion never runs inside this call.
    ContentResult result;
    xcb_connection_t *c = X11::qtConnection();
    if (auto error = checkReadable(c))
        result.error = error;
    else
        result.content = ShareableContent{listDisplays(c)};
    MainQueue::async(m_context.get(), [completion = std::move(completion), result] { completion(result); });
}

std::optional<std::uint32_t> X11Backend::displayIDForScreenName(const QString &screenName) {
    xcb_connection_t *c = X11::qtConnection();
    // An empty name matches nothing, the nameless root-window display included.
    if (!c || screenName.isEmpty())
        return std::nullopt;
    // Each call lists the displays afresh from the server.
    for (const Display &display : listDisplays(c))
        if (display.name == screenName)
            return display.displayID;
    return std::nullopt;
}

int X11Backend::activeDisplayList(std::vector<std::uint32_t> &ids, int maxDisplays) {
    ids.clear();
    xcb_connection_t *c = X11::qtConnection();
    // Returns 1 for a missing or broken connection and 0 otherwise, even when no display fits.
    if (!c || xcb_connection_has_error(c))
        return 1;
    // Displays beyond maxDisplays are dropped; a maxDisplays of 0 or less gives an empty list.
    for (const Display &display : listDisplays(c))
        if (int(ids.size()) < maxDisplays)
            ids.push_back(display.displayID);
    return 0;
}

QRect X11Backend::displayBounds(std::uint32_t displayID) {
    // No connection or an unknown id gives an empty QRect.
    if (xcb_connection_t *c = X11::qtConnection())
        for (const Display &display : listDisplays(c))
            if (display.displayID == displayID)
                return display.bounds;
    return {};
}

std::shared_ptr<Stream> X11Backend::makeStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                               std::shared_ptr<StreamDelegate> delegate) {
    // Must be shared-owned: captureFrame calls shared_from_this.
    return std::make_shared<X11Stream>(filter, configuration, std::move(delegate));
}

X11Stream::X11Stream(ContentFilter filter, StreamConfiguration configuration,
                     std::shared_ptr<StreamDelegate> delegate)
    : Stream(std::move(filter), configuration, std::move(delegate)) {
    // A connection of its own: waiting for a frame then wakes no other thread
    // (Qt reads its connection on a thread of its own).
    int screenNumber = 0;
    // A null display name lets the DISPLAY environment variable pick the server; screenNumber
    // receives its default screen.
    m_connection = xcb_connect(nullptr, &screenNumber);
    // On failure m_connection stays null, and startCapture reports that through checkReadable.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    } else {
        const xcb_screen_t *screen = X11::screen(m_connection, screenNumber);
        m_root = screen->root;
        m_depth = screen->root_depth;
    }
    const auto &config = this->configuration();
    // Example: a value of 1 over a timescale of 30 gives 33.3 ms between frames; a zero or
    // negative part keeps 1000/60 ms.
    if (config.minimumFrameIntervalTimescale > 0 && config.minimumFrameIntervalValue > 0)
        m_intervalMs = 1000.0 * double(config.minimumFrameIntervalValue) / config.minimumFrameIntervalTimescale;
    // Single-shot and restarted only after a successful read, so a failed read leaves no tick
    // pending.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { captureFrame(); });
}

X11Stream::~X11Stream() {
    // Detaches before disconnecting, since the detach request needs the connection.
    releaseSegment();
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<CaptureError> X11Stream::addStreamOutput(std::weak_ptr<StreamOutput> output) {
    // Each call appends, so an output added twice receives every frame twice.
    m_outputs.push_back(std::move(output));
    return std::nullopt;
}

bool X11Stream::attachSegment(std::size_t bytes) {
    // Any earlier segment is dropped first, so at most one is attached.
    releaseSegment();
    // Whole pages: a part that grows by a few pixels still fits.
    bytes = (bytes + 4095) / 4096 * 4096;
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0)
        return false;
    void *address = shmat(m_shmId, nullptr, 0);
    // shmat signals failure with (void *)-1, not null; the segment it could not attach is then
    // removed.
    if (address == reinterpret_cast<void *>(-1)) {
        shmctl(m_shmId, IPC_RMID, nullptr);
        m_shmId = -1;
        return false;
    }
    m_pixels = static_cast<unsigned char *>(address);
    m_segmentBytes = bytes;
    // The checked attach waits for the server's answer, so an attach error shows up here and not
    // on a later request.
    m_segment = xcb_generate_id(m_connection);
    xcb_generic_error_t *error = xcb_request_check(
        m_connection, xcb_shm_attach_checked(m_connection, m_segment, std::uint32_t(m_shmId), 0));
    // Marked for removal at once: the segment goes away with the last detach, even after a crash.
    shmctl(m_shmId, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        // Cleared before the release so that no detach is sent for a segment the server never
        // attached.
        m_segment = 0;
        releaseSegment();
        return false;
    }
    // An attach without an error is not enough: the server may have attached another segment with
    // the same number.
    if (!serverSharesSegment()) {
        releaseSegment();
        return false;
    }
    return true;
}

// The server attaches a segment by its number in the server's own IPC
// namespace: from another namespace (a sandbox, another machine) the same
// number may name a segment of someone else. Two pixels written here and
// drawn by the server from the segment tell whether it is this one.
bool X11Stream::serverSharesSegment() {
    const std::uint32_t marks[2] = {0x00a5c35a, 0x005ac3a5};
    std::memcpy(m_pixels, marks, sizeof marks);
    const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
    const xcb_gcontext_t gc = xcb_generate_id(m_connection);
    // A 2x1 pixmap of the root's depth is filled by the server from the segment and then read back
    // through an ordinary GetImage reply.
    xcb_create_pixmap(m_connection, m_depth, pixmap, m_root, 2, 1);
    xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
    xcb_shm_put_image(m_connection, pixmap, gc, 2, 1, 0, 0, 2, 1, 0, 0, m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      m_segment, 0);
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_get_image_reply_t> drawn(xcb_get_image_reply(
        m_connection, xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, 2, 1, ~0u), &error));
    // The GC and the pixmap are freed whatever the outcome, and the flush sends those requests
    // now.
    xcb_free_gc(m_connection, gc);
    xcb_free_pixmap(m_connection, pixmap);
    xcb_flush(m_connection);
    std::free(error);
    if (!drawn || xcb_get_image_data_length(drawn.p) < int(sizeof marks))
        return false;
    std::uint32_t seen[2];
    std::memcpy(seen, xcb_get_image_data(drawn.p), sizeof seen);
    // Only the low 24 bits are compared, as at depth 24 the top byte of a pixel need not be what
    // was written.
    return (seen[0] & 0xffffff) == marks[0] && (seen[1] & 0xffffff) == marks[1];
}

void X11Stream::releaseSegment() {
    // A detach is sent only for an attached segment on a live connection.
    if (m_segment && m_connection) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
    }
    m_segment = 0;
    // Every field is reset, so a second call finds nothing left to release.
    if (m_pixels)
        shmdt(m_pixels);
    m_pixels = nullptr;
    m_shmId = -1;
    m_segmentBytes = 0;
}

void X11Stream::startCapture(Completion completion) {
    std::optional<CaptureError> error;
    const auto &config = configuration();
    // Checks run in order: already running, then the configuration (a positive size and the BGRA
    // format constant), then readability; the first failure decides.
    if (m_running)
        error = CaptureError{QStringLiteral("X11StreamErrorDomain"), 2, QStringLiteral("The stream is already running")};
    else if (config.width <= 0 || config.height <= 0 || config.pixelFormat != 0x42475241)
        error = CaptureError{QStringLiteral("X11StreamConfigurationErrorDomain"), 1,
                             QStringLiteral("The stream configuration is not supported")};
    else
        error = checkReadable(m_connection);
    // The memory choice is made again on each start; falling back to GetImage does not fail the
    // start.
    if (!error) {
        m_sharedMemory = false;
        if (!X11::hasExtension(m_connection, &xcb_shm_id)) {
            reportNoSharedMemory(QStringLiteral("The X server offers no shared-memory images (MIT-SHM)"));
        } else {
            // Sized for the part the region of interest asks for now; captureFrame grows the
            // segment if a later part is larger.
            const QRect part = partToRead(QSize(config.width, config.height));
            m_sharedMemory = attachSegment(std::size_t(part.width()) * std::size_t(part.height()) * 4);
            if (!m_sharedMemory)
                reportNoSharedMemory(QStringLiteral("The X server could not attach a shared-memory segment"));
        }
        // The clock restarts and the deadline starts at 0, so the first frame comes one interval
        // after the start.
        m_running = true;
        m_clock.start();
        m_nextFrameMs = 0;
        scheduleNextFrame();
    }
    MainQueue::async(this, [completion = std::move(completion), error] { completion(error); });
}

void X11Stream::stopCapture(Completion completion) {
    std::optional<CaptureError> error;
    // Stopping a stopped stream reports code 1 but still runs the cleanup below.
    if (!m_running)
        error = CaptureError{QStringLiteral("X11StreamErrorDomain"), 1, QStringLiteral("The stream is not running")};
    m_running = false;
    m_timer.stop();
    releaseSegment();
    // Runs even when the stream is dropped right after this call.
    MainQueue::async(nullptr, [completion = std::move(completion), error] { completion(error); });
}

void X11Stream::scheduleNextFrame() {
    // Deadlines advance by whole intervals from the start, so timer jitter does not drift the
    // rate.
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    m_nextFrameMs += m_intervalMs;
    if (m_nextFrameMs < now)
        m_nextFrameMs = now; // fell behind: no burst of frames to catch up
    // Example at 60 Hz: with the deadline at 33.3 and now at 40, the deadline becomes 50 and the
    // wait is 10 ms; at 50 and now 70, it becomes 70 and the wait is 0.
    m_timer.start(std::max(0, int(m_nextFrameMs - now)));
}

// Only the part the outputs will read (top-left frame pixels): the server copies far less.
QRect X11Stream::partToRead(const QSize &frameSize) const {
    // Example: a 1920x1080 frame and a region of (1800,1000,300,200) give (1800,1000,120,80); with
    // no region, or a region callback that returns nothing, the whole frame is read.
    const QRect whole(QPoint(0, 0), frameSize);
    if (m_regionOfInterest)
        if (const auto region = m_regionOfInterest(frameSize))
            return region->intersected(whole).isEmpty() ? QRect(0, 0, 1, 1) : region->intersected(whole);
    return whole;
}

void X11Stream::captureFrame() {
    // A tick that comes after a stop does nothing.
    if (!m_running)
        return;
    const auto &config = configuration();
    const QSize frameSize(config.width, config.height);
    // The region of interest is asked anew for every frame.
    const QRect part = partToRead(frameSize);
    // Example: display bounds at (1920,0) and a part of (10,20,100,50) give the root area
    // (1930,20,100,50).
    const QRect area = part.translated(filter().display.bounds.topLeft()); // on the root window
    const std::size_t bytes = std::size_t(part.width()) * std::size_t(part.height()) * 4;
    // The segment only grows: a smaller part reuses it. If a larger segment cannot be attached,
    // the stream goes on with GetImage.
    if (m_sharedMemory && bytes > m_segmentBytes && !attachSegment(bytes)) {
        m_sharedMemory = false;
        reportNoSharedMemory(QStringLiteral("The X server could not attach a shared-memory segment"));
    }
    auto self = shared_from_this(); // an output or the delegate may drop the last other reference
    const bool read = m_sharedMemory ? readWithSharedMemory(area, part, frameSize)
                                     : readWithGetImage(area, part, frameSize);
    // A failed read schedules no further frame and stops the stream.
    if (!read)
        failRead();
}

bool X11Stream::readWithSharedMemory(const QRect &area, const QRect &part, const QSize &frameSize) {
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        m_connection,
        xcb_shm_get_image(m_connection, m_root, std::int16_t(area.x()), std::int16_t(area.y()),
                          std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
        &error));
    if (error || !reply) {
        std::free(error);
        return false;
    }
    // Scheduled before delivery, so an output that calls stopCapture during delivery cancels this
    // tick; scheduling afterwards would restart the timer on a stopped stream.
    scheduleNextFrame();
    // The image wraps the segment without copying, 4 bytes per pixel with unpadded rows; the next
    // read overwrites the same memory.
    const Frame frame{QImage(m_pixels, part.width(), part.height(), part.width() * 4, QImage::Format_RGB32),
                      part.topLeft(), frameSize};
    deliver(&frame);
    return true;
}

bool X11Stream::readWithGetImage(const QRect &area, const QRect &part, const QSize &frameSize) {
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, std::int16_t(area.x()),
                      std::int16_t(area.y()), std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u),
        &error));
    const qsizetype bytesPerLine = qsizetype(part.width()) * 4;
    // The reply must hold at least width × 4 × height bytes, since rows are read without padding.
    if (error || !reply || xcb_get_image_data_length(reply.p) < bytesPerLine * part.height()) {
        std::free(error);
        return false;
    }
    // As on the shared-memory path, the next tick is set before delivery.
    scheduleNextFrame();
    // The reply holds the pixels; the frame reads them in place while it is delivered.
    const Frame frame{QImage(xcb_get_image_data(reply.p), part.width(), part.height(), bytesPerLine,
                             QImage::Format_RGB32),
                      part.topLeft(), frameSize};
    // The reply, and with it the pixels, is freed only when this function returns, after delivery.
    deliver(&frame);
    return true;
}

void X11Stream::failRead() {
    // A display that shrank or went away can no longer be read where this stream reads.
    m_running = false;
    m_timer.stop();
    releaseSegment();
    // No completion is involved; the delegate alone learns of the stop.
    reportStop(facilityError(7, QStringLiteral("The display could not be read")));
}

} // namespace capture
