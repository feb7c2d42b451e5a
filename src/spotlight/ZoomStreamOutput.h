#pragma once

#include "platform/capture/CaptureImage.h"
#include "platform/capture/ScreenCapture.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class SpotlightManager;

// Receives the lens stream's frames: counts them, reports the frame rate
// every five seconds, and turns each frame into the lens's image.
class ZoomStreamOutput final : public capture::StreamOutput {
public:
    // Milliseconds on a steady clock.
    using Clock = std::function<std::int64_t()>;

    explicit ZoomStreamOutput(SpotlightManager *manager, Clock clock = {});

    void didOutputFrame(capture::Stream &stream, const capture::Frame *frame) override;

    // Cuts the square around the cursor out of `image`, magnifies it and hands it to the lens.
    static void processFrame(const capture::CaptureImage &image, SpotlightManager &manager);

    // The square around the cursor that the lens shows, in frame pixels with
    // the origin bottom-left; none without a screen or a lens window.
    static std::optional<QRectF> captureRect(const SpotlightManager &manager);
    // The same square in top-left frame pixels, grown to whole pixels: the
    // part of a frame of `frameSize` that processing reads.
    static std::optional<QRect> regionOfInterest(const SpotlightManager &manager, const QSize &frameSize);
    // The size in pixels of a frame of the lens's screen as it is now; none without a screen.
    static std::optional<QSize> expectedFrameSize(const SpotlightManager &manager);

    std::int64_t frameCount() const { return m_frameCount; }

private:
    QPointer<SpotlightManager> m_manager;
    Clock m_clock;
    std::int64_t m_frameCount = 0;
    std::int64_t m_lastLogTime = 0;
};

// Numbers and rectangles as the diagnostic lines show them: "2.0", "(1.0, 2.5, 3.0, 4.0)".
QString diagnosticNumber(double value);
QString diagnosticRect(const QRectF &rect);
