#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Live capture of a display. The display list ("shareable content") comes from
// RandR; a stream reads the display with MIT-SHM and hands every frame to its
// output on the main thread. Every completion runs on a later turn of the main
// loop, never inside the call that started the work.
namespace capture {

// Errors of the capture facility itself (no shared memory, the display cannot
// be read) carry this domain.
inline const QString kScreenCaptureErrorDomain = QStringLiteral("X11ScreenCaptureErrorDomain");

struct CaptureError {
    QString domain;
    int code = 0;
    QString description;

    // The whole error: domain, code and description.
    QString objectDescription() const;
};

// One active display (a RandR output with a CRTC).
struct Display {
    std::uint32_t displayID = 0;
    int width = 0; // pixels
    int height = 0;
    QRect bounds; // root-window pixels, origin top-left
    QString name; // the output's name, as Qt names the screen
};

struct ShareableContent {
    std::vector<Display> displays;
};

struct ContentResult {
    std::optional<ShareableContent> content; // present on success
    std::optional<CaptureError> error;       // present on failure
};

struct StreamConfiguration {
    int width = 0; // pixels of each frame
    int height = 0;
    // Frames come at most every value/timescale seconds.
    std::int64_t minimumFrameIntervalValue = 1;
    std::int32_t minimumFrameIntervalTimescale = 60;
    bool showsCursor = false;
    int queueDepth = 5;
    std::uint32_t pixelFormat = 0x42475241; // 'BGRA'
    bool scalesToFit = false;
};

// What a stream captures: one display, no window left out.
struct ContentFilter {
    Display display;
};

// A captured frame: BGRA pixels, valid only during the output call. A stream
// that was told its region of interest may read only that part of the
// display: `image` then holds the part at `origin` (top-left pixels) of a frame
// of `fullSize`. Otherwise the image is the whole frame.
struct Frame {
    QImage image;
    QPoint origin;
    QSize fullSize; // empty: the image's own size

    QSize size() const { return fullSize.isEmpty() ? image.size() : fullSize; }
};

class Stream;

// Receives the frames of a stream. A stream holds its outputs weakly: an
// output that is gone gets nothing.
class StreamOutput {
public:
    virtual ~StreamOutput() = default;
    virtual void didOutputFrame(Stream &stream, const Frame *frame) = 0;
};

// Told when a running stream stops because of an error. The stream is the
// only holder of its delegate.
class StreamDelegate {
public:
    virtual ~StreamDelegate() = default;
    virtual void didStopWithError(Stream &stream, const CaptureError &error) = 0;
};

using Completion = std::function<void(std::optional<CaptureError>)>;

class Stream {
public:
    virtual ~Stream() = default;

    // Frames go to `output` from the next start on.
    virtual std::optional<CaptureError> addStreamOutput(std::weak_ptr<StreamOutput> output) = 0;
    virtual void startCapture(Completion completion) = 0;
    virtual void stopCapture(Completion completion) = 0;
    virtual bool isRunning() const = 0;

    // Asked before every frame for the part of the frame (top-left pixels) that
    // the outputs will read; the stream may read only that part.
    using RegionOfInterest = std::function<std::optional<QRect>(const QSize &frameSize)>;
    void setRegionOfInterest(RegionOfInterest region) { m_regionOfInterest = std::move(region); }

    const StreamConfiguration &configuration() const { return m_configuration; }
    const ContentFilter &filter() const { return m_filter; }

protected:
    Stream(ContentFilter filter, StreamConfiguration configuration, std::shared_ptr<StreamDelegate> delegate)
        : m_filter(std::move(filter)), m_configuration(configuration), m_delegate(std::move(delegate)) {}

    void deliver(const Frame *frame);
    void reportStop(const CaptureError &error);

    std::vector<std::weak_ptr<StreamOutput>> m_outputs;
    RegionOfInterest m_regionOfInterest;

private:
    ContentFilter m_filter;
    StreamConfiguration m_configuration;
    std::shared_ptr<StreamDelegate> m_delegate;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The displays that can be captured; the answer comes later, on the main thread.
    virtual void getShareableContent(std::function<void(ContentResult)> completion) = 0;
    // The display of the screen named `screenName`, if the display server knows it by that name.
    virtual std::optional<std::uint32_t> displayIDForScreenName(const QString &screenName) = 0;
    // The active displays, at most `maxDisplays`; returns 0 or the display server's error code.
    virtual int activeDisplayList(std::vector<std::uint32_t> &ids, int maxDisplays) = 0;
    // A display's bounds in root-window pixels (top-left origin); empty when unknown.
    virtual QRect displayBounds(std::uint32_t displayID) = 0;
    virtual std::shared_ptr<Stream> makeStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                               std::shared_ptr<StreamDelegate> delegate) = 0;
};

class InMemoryBackend;

// The active backend: the one installed, else the X11 one. Without an X11
// connection and nothing installed there is none, and the process ends.
Backend &backend();
// Makes `backend` the active one, before any capture starts. Tests install the
// in-memory twin; the program never does.
void installBackend(std::unique_ptr<Backend> backend);
// The active backend if it is the in-memory one.
InMemoryBackend *inMemoryBackend();

} // namespace capture
