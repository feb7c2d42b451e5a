#include "spotlight/ZoomStreamOutput.h"

#include "model/DrawingTypes.h"
#include "platform/Diagnostics.h"
#include "platform/WindowChrome.h"
#include "spotlight/LensGeometry.h"
#include "spotlight/SpotlightManager.h"
#include "spotlight/ZoomWindow.h"

#include <QElapsedTimer>
#include <cmath>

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
std::int64_t steadyMilliseconds() {
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}
} // namespace

ZoomStreamOutput::ZoomStreamOutput(SpotlightManager *manager, Clock clock)
    : m_manager(manager), m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds)), m_lastLogTime(m_clock()) {}

void ZoomStreamOutput::didOutputFrame(capture::Stream &, const capture::Frame *frame) {
    SpotlightManager *manager = m_manager.data();
    if (!frame || frame->image.isNull() || !manager) {
        Diagnostics::printLine(QStringLiteral("Stream output: missing image buffer or manager"));
        return;
    }
    ++m_frameCount;
    const std::int64_t now = m_clock();
    if (now - m_lastLogTime > 5000) {
        // Divided by five whatever time has passed: a count over the window, not a measured rate.
        Diagnostics::printLine(QStringLiteral("ZoomStreamOutput: receiving frames at ~%1 fps").arg(m_frameCount / 5));
        m_frameCount = 0;
        m_lastLogTime = now;
    }
    manager->captureDeliveredFrame();
    processFrame(capture::CaptureImage(frame->image, frame->size(), frame->origin), *manager);
}

std::optional<QRectF> ZoomStreamOutput::captureRect(const SpotlightManager &manager) {
    const auto &screen = manager.currentScreen();
    ZoomWindow *window = manager.zoomWindow();
    if (!screen || !window)
        return std::nullopt;
    const double factor = ::factor(manager.magnificationFactor.get());
    const double scale = screen->backingScaleFactor;
    const double side = WindowChrome::frame(window).width() / factor * scale;
    const QPointF centre =
        ZoomCaptureCoordinates::imagePoint(manager.currentCursorLocation(), screen->frame, scale);
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

std::optional<QRect> ZoomStreamOutput::regionOfInterest(const SpotlightManager &manager, const QSize &frameSize) {
    const auto rect = captureRect(manager);
    if (!rect)
        return std::nullopt;
    const int left = int(std::floor(rect->left())) - 1;
    const int right = int(std::ceil(rect->right())) + 1;
    const int bottom = int(std::floor(rect->top())) - 1; // QRectF's top is the lower edge here
    const int top = int(std::ceil(rect->bottom())) + 1;
    return QRect(QPoint(left, frameSize.height() - top), QPoint(right - 1, frameSize.height() - bottom - 1));
}

void ZoomStreamOutput::processFrame(const capture::CaptureImage &image, SpotlightManager &manager) {
    const auto square = captureRect(manager);
    if (!square) {
        Diagnostics::printLine(QStringLiteral("processFrame: missing screen or window"));
        return;
    }
    const double factor = ::factor(manager.magnificationFactor.get());
    const QRectF visible = square->intersected(image.extent());
    if (visible.isEmpty()) {
        Diagnostics::printLine(QStringLiteral("processFrame: capture rect ") + diagnosticRect(*square) +
                               QStringLiteral(" is outside image bounds ") + diagnosticRect(image.extent()));
        return;
    }
    const capture::CaptureImage magnified = image.cropped(visible).scaled(factor, factor);
    const QImage bitmap = magnified.render(magnified.extent());
    if (bitmap.isNull()) {
        Diagnostics::printLine(QStringLiteral("processFrame: failed to create CGImage"));
        return;
    }
    manager.zoomWindow()->updateImage(bitmap);
}
