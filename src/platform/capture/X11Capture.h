#pragma once

#include "platform/capture/ScreenCapture.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

struct xcb_connection_t;

namespace capture {

// Displays from RandR, frames read with MIT-SHM on the main thread.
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

// Reads its display into one shared-memory segment at the configured rate; each
// frame is a QImage over that segment, read in place.
class X11Stream final : public QObject, public Stream, public std::enable_shared_from_this<X11Stream> {
public:
    X11Stream(ContentFilter filter, StreamConfiguration configuration, std::shared_ptr<StreamDelegate> delegate);
    ~X11Stream() override;

    std::optional<CaptureError> addStreamOutput(std::weak_ptr<StreamOutput> output) override;
    void startCapture(Completion completion) override;
    void stopCapture(Completion completion) override;
    bool isRunning() const override { return m_running; }

private:
    std::optional<CaptureError> attachSegment();
    void releaseSegment();
    void scheduleNextFrame();
    void captureFrame();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_segment = 0; // X id of the attached segment, 0 when none
    int m_shmId = -1;
    unsigned char *m_pixels = nullptr;
    bool m_running = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_nextFrameMs = 0;
    double m_intervalMs = 1000.0 / 60.0;
};

} // namespace capture
