/*
 * Hands each installer a new in-memory backend: one for pointer events, one for hot-key grabbing,
 * one for keyboard mapping and one for screen capture.
 */
#include "support/InMemoryPlatform.h"

#include "platform/EventMonitor.h"
#include "platform/capture/InMemoryCapture.h"
#include "platform/hotkeys/InMemoryKeyGrabber.h"
#include "platform/hotkeys/KeyGrabber.h"
#include "platform/hotkeys/KeyboardMapping.h"

#include <memory>

namespace test {

void installInMemoryPlatform() {
    // Each backend is created here and passed on as a unique_ptr, so the installer takes sole
    // ownership of it.
    EventMonitor::installBackend(std::make_unique<EventMonitor::InMemoryBackend>());
    hotkeys::installGrabber(std::make_unique<hotkeys::InMemoryKeyGrabber>());
    hotkeys::installKeyboardMapping(std::make_unique<hotkeys::InMemoryKeyboardMapping>());
    capture::installBackend(std::make_unique<capture::InMemoryBackend>());
}

} // namespace test
