#pragma once

#include "model/AppSettings.h"
#include "platform/Diagnostics.h"
#include "platform/EventMonitor.h"
#include "platform/Screens.h"
#include "platform/capture/InMemoryCapture.h"
#include "spotlight/SpotlightManager.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

// Readable strings in failure messages.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace test {

// A manager over its own settings, one 1440x900 test screen ("test-0"), the
// in-memory pointer and the in-memory capture backend; diagnostic lines are collected.
class SpotlightFixture : public ::testing::Test {
protected:
    SpotlightFixture() {
        Screens::setTestScreens({QRectF(0, 0, 1440, 900)});
        capture().reset();
        capture().displays = {capture::Display{7, 1440, 900, QRect(0, 0, 1440, 900), QStringLiteral("test-0")}};
        capture().displayIDsByScreenName = {{QStringLiteral("test-0"), 7}};
        Diagnostics::setSink([this](const QString &line) { m_lines << line; });
    }
    ~SpotlightFixture() override {
        manager.reset();
        Diagnostics::setSink({});
        capture().reset();
        Screens::setTestScreens({});
    }

    static capture::InMemoryBackend &capture() {
        capture::InMemoryBackend *backend = capture::inMemoryBackend();
        EXPECT_NE(backend, nullptr);
        return *backend;
    }
    static EventMonitor::InMemoryBackend &pointer() { return *EventMonitor::inMemoryBackend(); }

    // The lines written since the last call.
    QStringList takeLines() { return std::exchange(m_lines, {}); }

    // Runs the event loop until `line` has been written (kept for takeLines()).
    bool waitForLine(const QString &line, int timeoutMs = 5000) {
        return QTest::qWaitFor(
            [&] {
                m_seen += takeLines();
                return m_seen.contains(line);
            },
            timeoutMs);
    }
    // Every line written so far, waited-for ones included, then clears them.
    QStringList allLines() {
        QStringList lines = m_seen + takeLines();
        m_seen.clear();
        return lines;
    }

    // Switches the lens on and waits until its stream runs.
    void startLens() {
        manager->isZoomEnabled.set(true);
        ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
    }

    TempSettingsFile file;
    Defaults database{file.path()};
    AppSettings settings{database};
    std::unique_ptr<SpotlightManager> manager = std::make_unique<SpotlightManager>(settings);

private:
    QStringList m_lines;
    QStringList m_seen;
};

} // namespace test
