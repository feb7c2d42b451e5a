#pragma once

namespace test {

// Makes the in-memory twins the active pointer, hot-key, keyboard-mapping and
// capture backends, so that tests and benchmarks run without a display and
// drive them by hand.
// Called once, after the application object exists and before anything uses them.
void installInMemoryPlatform();

} // namespace test
