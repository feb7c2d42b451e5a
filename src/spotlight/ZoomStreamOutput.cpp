/*
 * Takes the frames captured from the lens's screen, checks each against the screen and lens window
 * as they are now, and turns the square around the cursor into the lens's magnified image.
 * didOutputFrame counts frames and reports a rate about every five seconds, then hands each image
 * to processFrame, which sizes the square with captureRect and checks the frame with
 * expectedFrameSize. regionOfInterest gives that same square flipped to top-left rows. Faults go
 * to the manager's repeated-line reporter, which processFrame clears once a frame reaches the
 * lens. The manager is held by a QPointer, so frames that arrive after it is deleted are logged
 * and dropped.
 */
#include "spotlight/ZoomStreamOutput.h"

#include "model/DrawingTypes.h"
#include "platform/Diagnostics.h"
#include "platform/WindowChrome.h"
#include "spotlight/LensGeometry.h"
#include "spotlight/SpotlightManager.h"
#include "spotlight/ZoomWindow.h"

#include <QElapsedTimer>
#include <cmath>

// Whole finite numbers below 1e15 get one decimal, as in 3 → "3.0"; anything else gets up to 15
// significant digits, as in 0.1 → "0.1" or 1e15 → "1e+15".
QString diagnosticNumber(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', 15);
}

QString diagnosticRect(const QRectF &rect) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(diagnosticNumber(rect.x()), diagnosticNumber(rect.y()), diagnosticNumber(rect.width()),
             diagnosticNumber(rect.height()));
}

namespace {
// The timer starts on the first call, so a default clock reads 0 when the first output that uses
// it is built.
std::int64_t steadyMilliseconds() {
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}
} // namespace

// An empty clock falls back to steadyMilliseconds. The first five-second window starts here, which
// works only because m_clock is declared before m_lastLogTime.
ZoomStreamOutput::ZoomStreamOutput(SpotlightManager *manager, Clock clock)
    : m_manager(manager), m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds)),
      m_lastLogTime(m_clock()) {}

void ZoomStreamOutput::didOutputFrame(capture::Stream &, const capture::Frame *frame) {
    SpotlightManager *manager = m_manager.data();
    const QString missing = QStringLiteral("Stream output: missing image buffer or manager");
    // Without a manager there is no repeated-line reporter, so this line is printed for every
    // frame.
    if (!manager) {
        Diagnostics::printLine(missing);
        return;
    }
    if (!frame || frame->image.isNull()) {
        // Keyed by the message itself, so it is written once until a frame gets through.
        manager->lensCapture().frameProblems().print(missing, missing);
        return;
    }
    // Only frames that carry an image are counted.
    ++m_frameCount;
    const std::int64_t now = m_clock();
    if (now - m_lastLogTime > 5000) {
        // Divided by five whatever time has passed: a count over the window, not a measured rate.
        Diagnostics::printLine(
            QStringLiteral("ZoomStreamOutput: receiving frames at ~%1 fps").arg(m_frameCount / 5));
        m_frameCount = 0;
        m_lastLogTime = now;
    }
    // Marked as delivered before processing, so a frame that processFrame rejects still counts as
    // delivered.
    manager->lensCapture().frameDelivered();
    processFrame(capture::CaptureImage(frame->image, frame->size(), frame->origin), *manager);
}

std::optional<QRectF> ZoomStreamOutput::captureRect(const SpotlightManager &manager) {
    const auto &screen = manager.currentScreen();
    ZoomWindow *window = manager.zoomWindow();
    if (!screen || !window)
        return std::nullopt;
    // The side is the lens window's width in points, divided by the magnification and turned into
    // pixels. For example, a 200-point lens at a factor of 2 on a 2× screen reads a 200-pixel
    // square centred on the cursor.
    const double factor = ::factor(manager.magnificationFactor.get());
    const double scale = screen->backingScaleFactor;
    const double side = WindowChrome::frame(window).width() / factor * scale;
    const QPointF centre =
        ZoomCaptureCoordinates::imagePoint(manager.currentCursorLocation(), screen->frame, scale);
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

std::optional<QRect> ZoomStreamOutput::regionOfInterest(const SpotlightManager &manager,
                                                        const QSize &frameSize) {
    // A stream of a screen that has changed since: one pixel that is surely
    // still on the display, until the capture has restarted.
    if (const auto expected = expectedFrameSize(manager); expected && frameSize != *expected)
        return QRect(0, 0, 1, 1);
    const auto rect = captureRect(manager);
    if (!rect)
        return std::nullopt;
    // Each edge grows outward by one extra pixel, and the rows are flipped. For example, x from
    // 5.3 to 15.6 and y from 10.2 to 20.7 in a frame 100 high give left 4 and right 17, bottom 9
    // and top 22, which becomes columns 4 to 16 and rows 78 to 90.
    const int left = int(std::floor(rect->left())) - 1;
    const int right = int(std::ceil(rect->right())) + 1;
    const int bottom = int(std::floor(rect->top())) - 1; // QRectF's top is the lower edge here
    const int top = int(std::ceil(rect->bottom())) + 1;
    return QRect(QPoint(left, frameSize.height() - top), QPoint(right - 1, frameSize.height() - bottom - 1));
}

std::optional<QSize> ZoomStreamOutput::expectedFrameSize(const SpotlightManager &manager) {
    const auto screen = manager.currentScreen();
    if (!screen)
        return std::nullopt;
    // The product is truncated. For example, 1440×900 points at 2 gives 2880×1800.
    return QSize(int(screen->frame.width() * screen->backingScaleFactor),
                 int(screen->frame.height() * screen->backingScaleFactor));
}

void ZoomStreamOutput::processFrame(const capture::CaptureImage &image, SpotlightManager &manager) {
    // Each fault writes its line once, not with every frame, until a frame gets through.
    Diagnostics::RepeatedLine &problems = manager.lensCapture().frameProblems();
    const auto square = captureRect(manager);
    if (!square) {
        const QString line = QStringLiteral("processFrame: missing screen or window");
        problems.print(line, line);
        return;
    }
    // A frame of another size was captured before the screen changed: its
    // pixels no longer lie where the screen's points say. The capture restarts.
    const QSize frameSize = image.extent().size().toSize();
    // This check comes before any cropping, because a stale frame's pixels no longer match the
    // screen's points.
    if (const auto expected = expectedFrameSize(manager); expected && frameSize != *expected) {
        problems.print(QStringLiteral("size"),
                       QStringLiteral("processFrame: frame of %1x%2 does not match the screen's %3x%4")
                           .arg(frameSize.width())
                           .arg(frameSize.height())
                           .arg(expected->width())
                           .arg(expected->height()));
        return;
    }
    const double factor = ::factor(manager.magnificationFactor.get());
    // A square that lies partly off the frame is clipped, so near an edge the lens shows only the
    // part that is on screen.
    const QRectF visible = square->intersected(image.extent());
    if (visible.isEmpty()) {
        // The pointer has left the captured screen, and the capture follows it
        // when its interval ends: no fault.
        if (manager.lensCapture().isMovingToAnotherScreen())
            return;
        problems.print(QStringLiteral("outside"),
                       QStringLiteral("processFrame: capture rect ") + diagnosticRect(*square) +
                           QStringLiteral(" is outside image bounds ") + diagnosticRect(image.extent()));
        return;
    }
    // Only the visible part is scaled, by the factor along both axes.
    const capture::CaptureImage magnified = image.cropped(visible).scaled(factor, factor);
    const QImage bitmap = magnified.render(magnified.extent());
    if (bitmap.isNull()) {
        const QString line = QStringLiteral("processFrame: failed to create CGImage");
        problems.print(line, line);
        return;
    }
    // The reporter is cleared only after a good frame, so a fault that comes back is written
    // again.
    problems.clear();
    // captureRect has already required a lens window, so zoomWindow() is non-null here.
    manager.zoomWindow()->updateImage(bitmap);
}
