/*
 * Holds the single active capture backend, which is created as the X11 one on first use unless a
 * test has installed another. Also holds the stream helpers that fan each frame out to the outputs
 * and tell the delegate about a stop.
 */
#include "platform/capture/ScreenCapture.h"

#include "platform/capture/InMemoryCapture.h"
#include "platform/capture/X11Capture.h"

#include <QGuiApplication>

namespace capture {

QString CaptureError::objectDescription() const {
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain).arg(code).arg(description);
}

void Stream::deliver(const Frame *frame) {
    // Copied first: an output may stop the stream and so change the list.
    const auto outputs = m_outputs;
    for (const auto &weak : outputs)
        if (auto output = weak.lock())
            output->didOutputFrame(*this, frame);
}

void Stream::reportStop(const CaptureError &error) {
    if (auto delegate = m_delegate)
        delegate->didStopWithError(*this, error);
}

namespace {
// A function-local static, so the slot exists before its first use; installBackend replaces it and
// destroys any earlier backend.
std::unique_ptr<Backend> &activeBackend() {
    static std::unique_ptr<Backend> instance;
    return instance;
}
} // namespace

Backend &backend() {
    auto &instance = activeBackend();
    if (!instance) {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            qFatal("Screen capture needs Qt's X11 connection; tests install the in-memory backend");
        instance = std::make_unique<X11Backend>();
    }
    return *instance;
}

void installBackend(std::unique_ptr<Backend> backend) {
    activeBackend() = std::move(backend);
}

// Null while the X11 backend is active; calling this also creates that backend if none is set yet.
InMemoryBackend *inMemoryBackend() {
    return dynamic_cast<InMemoryBackend *>(&backend());
}

} // namespace capture
