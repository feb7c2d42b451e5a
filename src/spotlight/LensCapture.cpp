/*
 * Runs the screen capture that feeds the zoom lens. start checks capture access asynchronously;
 * setupScreenCapture, continueSetup and setupStream then build a stream for the lens's display,
 * whose frames go to a ZoomStreamOutput. Two counters guard every asynchronous step. The manager's
 * zoom generation ties work to one enabling of the lens, and m_setupCount ties it to the latest
 * set-up, so late callbacks from older work return without effect. followPointer and
 * screensChanged move capture to another screen, with switches spaced by a single-shot timer. When
 * a stream stops with an error, streamDidStop schedules a retry after a growing delay.
 */
#include "spotlight/LensCapture.h"

#include "platform/MainQueue.h"
#include "spotlight/SpotlightManager.h"
#include "spotlight/ZoomStreamOutput.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
void printLine(const QString &line) {
    Diagnostics::printLine(line);
}
} // namespace

// Hears of the lens stream stopping with an error. The stream alone holds it.
class LensStreamDelegate final : public capture::StreamDelegate {
public:
    // Holds the session through a QPointer so a destroyed LensCapture is seen as null, and keeps
    // the generation the stream was created for.
    LensStreamDelegate(LensCapture *session, std::int64_t generation)
        : m_session(session), m_generation(generation) {}

    void didStopWithError(capture::Stream &, const capture::CaptureError &error) override {
        printLine(QStringLiteral("SCStream stopped with error: ") + error.description);
        // The report is handled on the main queue, where streamDidStop ignores it unless that
        // generation is still live.
        MainQueue::async(nullptr, [session = m_session, generation = m_generation] {
            if (session)
                session->streamDidStop(generation);
        });
    }

private:
    QPointer<LensCapture> m_session;
    const std::int64_t m_generation;
};

LensCapture::LensCapture(SpotlightManager &manager) : m_manager(manager) {
    m_pendingScreenSwitch.setSingleShot(true);
    // The timer fires once per scheduled switch, and the switch then reads the pointer's position
    // at that moment.
    connect(&m_pendingScreenSwitch, &QTimer::timeout, this, [this] { switchToScreenUnderPointer(); });
}

LensCapture::~LensCapture() {
    // The stop's result is ignored because the object is going away.
    if (m_stream)
        m_stream->stopCapture([](std::optional<capture::CaptureError>) {});
}

// ---- Start, stop and the lens's screen

void LensCapture::start(const ScreenInfo &screen, std::int64_t generation) {
    // Resets all per-session state before the asynchronous access check runs.
    m_generation = generation;
    m_screenName = screen.name;
    m_captureBegun = false;
    m_consecutiveStreamFailures = 0;
    m_pendingScreenSwitch.stop();
    m_sinceScreenSwitch.invalidate();
    QPointer<LensCapture> self(this);
    checkScreenRecordingPermission([self, generation](bool granted) {
        // The callback does nothing if the object is gone or the lens was turned off or re-enabled
        // while the check ran.
        if (!self || !self->isCaptureLive(generation))
            return;
        if (!granted) {
            printLine(QStringLiteral("Screen recording permission not granted"));
            // After a refusal m_captureBegun stays false, so later screen switches only change
            // m_screenName and start no capture.
            self->requestScreenRecordingPermission();
            return;
        }
        self->m_captureBegun = true;
        // The pointer may have taken the lens to another screen meanwhile.
        if (const auto screen = self->screen())
            self->setupScreenCapture(*screen, generation);
    });
}

void LensCapture::stop() {
    // Clearing the generation makes followPointer, switchToScreenUnderPointer and screensChanged
    // return at once.
    m_generation.reset();
    m_screenName.clear();
    m_captureBegun = false;
    m_captureScreen.reset();
    m_pendingScreenSwitch.stop();
    stopStream();
}

std::optional<ScreenInfo> LensCapture::screen() const {
    if (m_screenName.isEmpty())
        return std::nullopt;
    // Looked up by name on each call, so it returns the screen's current geometry rather than what
    // was known at start.
    return Screens::screenNamed(m_screenName);
}

void LensCapture::followPointer(const QPointF &location) {
    if (!m_generation)
        return;
    const auto under = Screens::screenAt(location);
    if (!under)
        return; // between screens: the lens stays where it is
    if (under->name == m_screenName) {
        m_pendingScreenSwitch.stop(); // back before the interval ended
        return;
    }
    if (m_pendingScreenSwitch.isActive())
        return; // the switch reads the pointer when it comes
    // If the lens has never switched, the full interval counts as elapsed, so the first switch
    // happens at once. Otherwise the timer covers only the remainder: if 30 ms of the interval are
    // left, it is started for 30 ms.
    const qint64 since =
        m_sinceScreenSwitch.isValid() ? m_sinceScreenSwitch.elapsed() : kScreenSwitchIntervalMs;
    if (since >= kScreenSwitchIntervalMs)
        switchToScreenUnderPointer();
    else
        m_pendingScreenSwitch.start(int(kScreenSwitchIntervalMs - since));
}

void LensCapture::switchToScreenUnderPointer() {
    if (!m_generation || !isCaptureLive(*m_generation))
        return;
    // Reads the pointer from the manager now, not the location that armed the timer.
    const auto under = Screens::screenAt(m_manager.currentCursorLocation());
    if (!under || under->name == m_screenName)
        return;
    m_screenName = under->name;
    // Restarts the interval clock that followPointer measures against.
    m_sinceScreenSwitch.start();
    // Capture is restarted only once access was granted; before that, the new name is what start's
    // callback will use.
    if (m_captureBegun)
        restartForScreen(*under);
    emit screenSwitched();
}

void LensCapture::screensChanged(const QPointF &pointer) {
    if (!m_generation || !isCaptureLive(*m_generation))
        return;
    auto now = screen();
    if (!now) {
        // The lens's screen has gone: the screen under the pointer takes its place.
        now = Screens::screenAt(pointer);
        if (!now)
            now = Screens::mainScreen();
        if (!now)
            return;
        m_screenName = now->name;
    }
    if (!m_captureBegun)
        return;
    // Compares against the screen the current capture was set up for; equal frame, scale and name
    // mean the stream still fits.
    if (const auto &was = m_captureScreen; was && now->frame == was->frame &&
                                           now->backingScaleFactor == was->backingScaleFactor &&
                                           now->name == was->name)
        return;
    // The capture reads the screen as it was: start it again for the screen as it is.
    restartForScreen(*now);
}

void LensCapture::restartForScreen(const ScreenInfo &screen) {
    stopStream();
    // A new screen starts a fresh failure count. Callers have checked m_generation before this
    // dereference.
    m_consecutiveStreamFailures = 0;
    setupScreenCapture(screen, *m_generation);
}

// ---- Permission

bool LensCapture::isCaptureLive(std::int64_t generation) const {
    // Live only while zoom is on and the manager's generation still equals the one the work was
    // started with.
    return m_manager.isZoomEnabled.get() && m_manager.zoomGeneration() == generation;
}

bool LensCapture::isCurrentSetUp(std::int64_t generation, std::uint64_t setup) const {
    // Also requires that no newer set-up has begun since this one.
    return isCaptureLive(generation) && setup == m_setupCount;
}

void LensCapture::checkScreenRecordingPermission(std::function<void(bool)> completion) {
    // Any error while listing shareable content counts as access not granted; other content is
    // ignored here.
    MainQueue::async(this, [completion = std::move(completion)] {
        capture::backend().getShareableContent([completion](const capture::ContentResult &result) {
            if (result.error) {
                printLine(QStringLiteral("Screen recording permission check failed: ") +
                          result.error->description);
                completion(false);
            } else {
                completion(true);
            }
        });
    });
}

void LensCapture::requestScreenRecordingPermission() {
    // X11 has no permission to grant: a refusal comes from the display server itself.
    printLine(
        QStringLiteral("The display server refused screen capture; there is no permission setting to open"));
}

// ---- Set-up

void LensCapture::setupScreenCapture(const ScreenInfo &screen, std::int64_t generation) {
    // Records the target screen and takes a new set-up number at once, so every set-up still in
    // flight becomes stale before this one's content arrives.
    m_captureScreen = screen;
    const std::uint64_t setup = ++m_setupCount;
    QPointer<LensCapture> self(this);
    MainQueue::async(this, [self, screen, generation, setup] {
        printLine(QStringLiteral("Setting up screen capture for screen: ") + screen.name);
        capture::backend().getShareableContent(
            [self, screen, generation, setup](const capture::ContentResult &result) {
                if (self)
                    self->continueSetup(screen, generation, setup, result);
            });
    });
}

void LensCapture::continueSetup(const ScreenInfo &screen, std::int64_t generation, std::uint64_t setup,
                                const capture::ContentResult &result) {
    // The error is always logged, but it is handled only when this set-up is still the current
    // one.
    if (result.error) {
        printLine(QStringLiteral("Failed to start screen capture: ") + result.error->description);
        if (isCurrentSetUp(generation, setup))
            handleScreenCaptureError(*result.error);
        return;
    }
    if (!isCurrentSetUp(generation, setup))
        return;
    const auto &displays = result.content->displays;
    printLine(QStringLiteral("Available displays: %1").arg(displays.size()));
    for (const capture::Display &display : displays)
        printLine(QStringLiteral("Display: %1, width: %2, height: %3")
                      .arg(display.displayID)
                      .arg(display.width)
                      .arg(display.height));
    // Display choice: the display whose ID matches, else the first one listed. With no ID, or an
    // empty list, no stream is started by this set-up.
    const auto displayID = getDisplayID(screen);
    if (!displayID) {
        printLine(QStringLiteral("Could not find display ID for screen: ") + screen.name);
        return;
    }
    printLine(QStringLiteral("Using display ID: %1").arg(*displayID));
    const auto found = std::find_if(displays.begin(), displays.end(),
                                    [&](const capture::Display &d) { return d.displayID == *displayID; });
    if (found != displays.end()) {
        setupStream(*found, screen, generation, setup);
        return;
    }
    printLine(QStringLiteral("Could not find display in shareable content for ID: %1").arg(*displayID));
    if (!displays.empty()) {
        printLine(QStringLiteral("Falling back to first display: %1").arg(displays.front().displayID));
        setupStream(displays.front(), screen, generation, setup);
    }
}

// Tries the backend's name lookup first, then matches display bounds against the screen's
// geometry.
std::optional<std::uint32_t> LensCapture::getDisplayID(const ScreenInfo &screen) {
    capture::Backend &backend = capture::backend();
    if (auto byName = backend.displayIDForScreenName(screen.name))
        return byName;
    std::vector<std::uint32_t> ids;
    // Asks for at most 32 display IDs; a non-zero return ends the lookup with no ID.
    if (const int error = backend.activeDisplayList(ids, 32); error != 0) {
        printLine(QStringLiteral("Failed to get active display list: %1").arg(error));
        return std::nullopt;
    }
    // Display bounds are in device pixels with the origin top-left: compare like with like.
    const QRectF qtFrame = Screens::toQt(screen.frame);
    const double scale = screen.backingScaleFactor;
    // Example: a 1440 by 900 frame at the origin with scale 2 becomes a 2880 by 1800 pixel
    // rectangle, which must equal a display's bounds exactly.
    const QRectF pixels(qtFrame.x() * scale, qtFrame.y() * scale, qtFrame.width() * scale,
                        qtFrame.height() * scale);
    for (std::uint32_t id : ids)
        if (QRectF(backend.displayBounds(id)) == pixels)
            return id;
    return std::nullopt;
}

void LensCapture::setupStream(const capture::Display &display, const ScreenInfo &screen,
                              std::int64_t generation, std::uint64_t setup) {
    if (!isCurrentSetUp(generation, setup))
        return;
    capture::StreamConfiguration configuration;
    // Stream size in device pixels, truncated to int; 1440 points at scale 2 gives 2880.
    configuration.width = int(screen.frame.width() * screen.backingScaleFactor);
    configuration.height = int(screen.frame.height() * screen.backingScaleFactor);
    printLine(QStringLiteral("Stream configuration: %1x%2, scale: %3")
                  .arg(configuration.width)
                  .arg(configuration.height)
                  .arg(diagnosticNumber(screen.backingScaleFactor)));
    auto stream = capture::backend().makeStream(capture::ContentFilter{display}, configuration,
                                                std::make_shared<LensStreamDelegate>(this, generation));
    QPointer<SpotlightManager> manager(&m_manager);
    // The callback holds the manager through a QPointer and yields no region once the manager is
    // gone.
    stream->setRegionOfInterest([manager](const QSize &frameSize) -> std::optional<QRect> {
        return manager ? ZoomStreamOutput::regionOfInterest(*manager, frameSize) : std::nullopt;
    });
    // Each set-up makes its own output, replacing any earlier one held here.
    m_output = std::make_shared<ZoomStreamOutput>(&m_manager);
    if (auto error = stream->addStreamOutput(m_output)) {
        failStreamSetup(*error, generation, setup);
        return;
    }
    QPointer<LensCapture> self(this);
    // The completion captures the stream's shared pointer, keeping the stream alive until the
    // start completes.
    stream->startCapture([self, stream, generation, setup](std::optional<capture::CaptureError> error) {
        if (!self)
            return;
        if (error) {
            self->failStreamSetup(*error, generation, setup);
            return;
        }
        if (self->isCurrentSetUp(generation, setup)) {
            // At most one stream runs: the one replaced is stopped.
            if (auto previous = std::exchange(self->m_stream, stream); previous && previous != stream)
                self->stopStreamInBackground(previous);
            printLine(QStringLiteral("Screen capture started successfully"));
            return;
        }
        // Stale: the lens was switched off or on again, or moved to another
        // screen, while the stream started.
        stream->stopCapture([self, generation, setup](std::optional<capture::CaptureError> stopError) {
            if (stopError && self)
                self->failStreamSetup(*stopError, generation, setup);
        });
    });
}

void LensCapture::failStreamSetup(const capture::CaptureError &error, std::int64_t generation,
                                  std::uint64_t setup) {
    printLine(QStringLiteral("Failed to add stream output or start capture: ") + error.description);
    // The output belongs to this set-up only while no later one has made its own.
    if (m_manager.zoomGeneration() == generation && setup == m_setupCount)
        m_output.reset();
    if (isCurrentSetUp(generation, setup))
        handleScreenCaptureError(error);
}

void LensCapture::handleScreenCaptureError(const capture::CaptureError &error) {
    // Only errors from the capture framework's domains are treated as an access problem; other
    // errors are only logged by the callers.
    if (error.domain == QLatin1String("SCStreamErrorDomain") ||
        error.domain.contains(QLatin1String("ScreenCapture"))) {
        printLine(QStringLiteral("Screen capture error (likely permission): ") + error.objectDescription());
        requestScreenRecordingPermission();
    }
}

// ---- Stop and restart

void LensCapture::stopStream() {
    // Takes the stream out first so m_stream is empty before the stop completes. Clearing
    // m_pendingRestartDelay cancels any scheduled retry, because the retry checks it.
    auto stream = std::move(m_stream);
    m_stream.reset();
    m_output.reset();
    m_pendingRestartDelay.reset();
    if (stream)
        stopStreamInBackground(std::move(stream));
}

void LensCapture::stopStreamInBackground(std::shared_ptr<capture::Stream> stream) {
    // The completion holds the stream until its stop has finished.
    stream->stopCapture([stream](std::optional<capture::CaptureError> error) {
        if (error)
            printLine(QStringLiteral("Error stopping screen capture: ") + error->description);
        else
            printLine(QStringLiteral("Screen capture stopped"));
    });
}

// Delay in seconds is 0.1 × 2^(n-1), capped at 5. One failure gives 0.1, two give 0.2, six give
// 3.2, and seven would give 6.4 but is capped at 5. Counts of 0 or less give 0.1, and the clamp
// keeps the power bounded.
double LensCapture::restartDelay(int consecutiveFailures) {
    const int doublings = std::clamp(consecutiveFailures - 1, 0, 16);
    return std::min(5.0, 0.1 * std::pow(2.0, doublings));
}

void LensCapture::streamDidStop(std::int64_t generation) {
    if (!isCaptureLive(generation))
        return;
    // A stream that was replaced meanwhile (the screens changed) stopped; the current one runs on.
    if (m_stream && m_stream->isRunning())
        return;
    m_stream.reset();
    m_output.reset();
    // A display that keeps failing is tried again less and less often, not in a busy loop.
    const double delay = restartDelay(++m_consecutiveStreamFailures);
    // Marks a retry as pending; stop or stopStream clearing this value turns the scheduled retry
    // into a no-op.
    m_pendingRestartDelay = delay;
    QPointer<LensCapture> self(this);
    MainQueue::asyncAfter(this, delay, [self, generation] {
        if (!self || !self->isCaptureLive(generation) || !self->m_pendingRestartDelay)
            return;
        self->m_pendingRestartDelay.reset();
        printLine(QStringLiteral("Attempting to restart screen capture..."));
        // The retry re-reads the lens's screen, so it follows a screen switch made during the
        // delay. The failure count keeps growing until a start or a screen change resets it.
        if (const auto screen = self->screen())
            self->setupScreenCapture(*screen, generation);
    });
}
