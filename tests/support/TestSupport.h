#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace test {

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 2000);

// Spins the event loop for a while, so queued calls and short timers run.
void processEventsFor(int ms);

// A settings file of its own inside a temporary folder.
class TempSettingsFile {
public:
    TempSettingsFile();
    QString path() const { return m_dir.filePath("Quorrivel.conf"); }

private:
    QTemporaryDir m_dir;
};

} // namespace test
