#pragma once

#include "platform/Diagnostics.h"
#include "platform/Screens.h"
#include "platform/capture/ScreenCapture.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SpotlightManager;
class ZoomStreamOutput;

// The zoom lens's capture session: the permission check, the stream of the
// display under the lens's screen, its restarts (after a stream error, after a
// screen change, and when the pointer takes the lens to another screen) and
// its stop.
//
// Each lens start carries the manager's capture generation; every step of a
// set-up goes on after a wait only while the lens is on, its generation is
// current and no later set-up has begun, so at most one stream is ever kept.
class LensCapture : public QObject {
    Q_OBJECT

public:
    // The least time between two moves of the capture to another screen, so
    // a pointer wobbling on the border between two monitors does not restart
    // it with every movement.
    static constexpr int kScreenSwitchIntervalMs = 400;

    explicit LensCapture(SpotlightManager &manager);
    ~LensCapture() override;

    // Captures `screen` for the lens start of `generation` once the permission
    // check says yes, or the screen the pointer has taken the lens to by then.
    void start(const ScreenInfo &screen, std::int64_t generation);
    // Stops the stream; a set-up still in progress finds itself stale.
    void stop();

    // The screen the lens captures and is held on, as it is now; none while
    // the lens is off.
    std::optional<ScreenInfo> screen() const;
    // The pointer is at `location`. On another screen, the capture is set up
    // again for that screen: at once, or at the end of the interval since the
    // last move, for the screen the pointer is on then.
    void followPointer(const QPointF &location);
    // Whether a move to the screen under the pointer waits for its interval.
    bool isMovingToAnotherScreen() const { return m_pendingScreenSwitch.isActive(); }
    // The screens changed: the capture starts again for its screen as it is
    // now; a screen that has gone is replaced by the one under `pointer`.
    void screensChanged(const QPointF &pointer);

    capture::Stream *stream() const { return m_stream.get(); }
    ZoomStreamOutput *output() const { return m_output.get(); }

    // Seconds before the restart after `consecutiveFailures` streams in a row
    // stopped with an error: 0.1 s doubling up to 5 s.
    static double restartDelay(int consecutiveFailures);
    // The delay of the restart now waiting, if one is.
    std::optional<double> pendingRestartDelay() const { return m_pendingRestartDelay; }

    // Called by the stream output for every frame: the capture works again.
    void frameDelivered() { m_consecutiveStreamFailures = 0; }
    // Where the frame processing reports a fault that repeats with every frame.
    Diagnostics::RepeatedLine &frameProblems() { return m_frameProblems; }

signals:
    // The lens moved to another screen; its place is worked out anew.
    void screenSwitched();

private:
    friend class LensStreamDelegate;

    bool isCaptureLive(std::int64_t generation) const;
    // Live, and no set-up has begun since the one numbered `setup`.
    bool isCurrentSetUp(std::int64_t generation, std::uint64_t setup) const;
    void checkScreenRecordingPermission(std::function<void(bool)> completion);
    void requestScreenRecordingPermission();
    void setupScreenCapture(const ScreenInfo &screen, std::int64_t generation);
    void continueSetup(const ScreenInfo &screen, std::int64_t generation, std::uint64_t setup,
                       const capture::ContentResult &result);
    std::optional<std::uint32_t> getDisplayID(const ScreenInfo &screen);
    void setupStream(const capture::Display &display, const ScreenInfo &screen, std::int64_t generation,
                     std::uint64_t setup);
    void failStreamSetup(const capture::CaptureError &error, std::int64_t generation, std::uint64_t setup);
    void handleScreenCaptureError(const capture::CaptureError &error);
    void stopStream();
    void stopStreamInBackground(std::shared_ptr<capture::Stream> stream);
    void streamDidStop(std::int64_t generation);
    // Sets the capture up again, as it is now, for the lens's screen.
    void restartForScreen(const ScreenInfo &screen);
    void switchToScreenUnderPointer();

    SpotlightManager &m_manager;
    // The lens start's generation while the lens is on.
    std::optional<std::int64_t> m_generation;
    // The lens's screen, by name: its geometry is read live.
    QString m_screenName;
    // Whether the permission check has said yes, so a set-up has begun.
    bool m_captureBegun = false;
    // The screen as the capture was last set up for it, to tell when it has changed.
    std::optional<ScreenInfo> m_captureScreen;
    std::uint64_t m_setupCount = 0;
    std::shared_ptr<capture::Stream> m_stream;
    std::shared_ptr<ZoomStreamOutput> m_output;
    int m_consecutiveStreamFailures = 0;
    std::optional<double> m_pendingRestartDelay;
    Diagnostics::RepeatedLine m_frameProblems;
    QElapsedTimer m_sinceScreenSwitch;
    QTimer m_pendingScreenSwitch;
};
