#pragma once

#include "platform/capture/ScreenCapture.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

struct xcb_connection_t;

namespace capture {

// Displays from RandR (outputs and monitors; the root window without RandR),
// frames read on the main thread with MIT-SHM, or with plain GetImage where
// shared memory cannot be used.
class X11Backend final : public Backend {
public:
    X11Backend();
    ~X11Backend() override;

    void getShareableContent(std::function<void(ContentResult)> completion) override;
    std::optional<std::uint32_t> displayIDForScreenName(const QString &screenName) override;
    int activeDisplayList(std::vector<std::uint32_t> &ids, int maxDisplays) override;
    QRect displayBounds(std::uint32_t displayID) override;
    std::shared_ptr<Stream> makeStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                       std::shared_ptr<StreamDelegate> delegate) override;

private:
    std::unique_ptr<QObject> m_context;
};

// Reads the part of its display that the outputs need at the configured rate,
// into a shared-memory segment as large as that part (read in place), or, when
// the server cannot share memory with this process, through GetImage replies.
class X11Stream final : public QObject, public Stream, public std::enable_shared_from_this<X11Stream> {
public:
    X11Stream(ContentFilter filter, StreamConfiguration configuration, std::shared_ptr<StreamDelegate> delegate);
    ~X11Stream() override;

    std::optional<CaptureError> addStreamOutput(std::weak_ptr<StreamOutput> output) override;
    void startCapture(Completion completion) override;
    void stopCapture(Completion completion) override;
    bool isRunning() const override { return m_running; }

private:
    // Where the segment is fit to hold `bytes`: a segment the server can write
    // that this process reads; false when shared memory cannot be used.
    bool attachSegment(std::size_t bytes);
    bool serverSharesSegment();
    void releaseSegment();
    QRect partToRead(const QSize &frameSize) const;
    void scheduleNextFrame();
    void captureFrame();
    bool readWithSharedMemory(const QRect &area, const QRect &part, const QSize &frameSize);
    bool readWithGetImage(const QRect &area, const QRect &part, const QSize &frameSize);
    void failRead();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_depth = 24;
    bool m_sharedMemory = false; // frames come through the segment, not GetImage replies
    std::uint32_t m_segment = 0; // X id of the attached segment, 0 when none
    int m_shmId = -1;
    unsigned char *m_pixels = nullptr;
    std::size_t m_segmentBytes = 0;
    bool m_running = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_nextFrameMs = 0;
    double m_intervalMs = 1000.0 / 60.0;
};

} // namespace capture
