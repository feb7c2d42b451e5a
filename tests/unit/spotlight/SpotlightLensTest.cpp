/*
 * Tests SpotlightManager's two aids end to end against in-memory screens, a global event monitor,
 * and a capture backend whose permission queries and stream starts can be held and released. The
 * spotlight window covers every screen and follows the pointer. The zoom lens first sends a
 * permission query, then sets up a capture stream for the pointer's screen and feeds its frames to
 * the lens window. The tests check stale answers from earlier starts, stream errors with growing
 * restart delays, screen changes, and moves between two screens, using the log lines allLines()
 * returns and the streams the backend records.
 */
#include "platform/NotificationCenter.h"
#include "platform/WindowChrome.h"
#include "spotlight/SpotlightWindow.h"
#include "spotlight/ZoomStreamOutput.h"
#include "spotlight/ZoomWindow.h"
#include "support/SpotlightFixture.h"

#include <QElapsedTimer>
#include <QTest>

using test::SpotlightFixture;

namespace {

// An error in the capture facility's own domain, which the tests expect to be reported as a likely
// permission problem.
const capture::CaptureError kCaptureError{capture::kScreenCaptureErrorDomain, 3,
                                          QStringLiteral("display unreadable")};
// An error from an unrelated domain, for cases where only the error's own line should appear.
const capture::CaptureError kOtherError{QStringLiteral("NSPOSIXErrorDomain"), 5,
                                        QStringLiteral("input/output error")};

// The last line written whenever a permission problem is reported.
const QString kPermissionRequest =
    QStringLiteral("The display server refused screen capture; there is no permission setting to open");

class SpotlightManagerAids : public SpotlightFixture {};
class CaptureSetup : public SpotlightFixture {
protected:
    // The newest stream the backend made, or null if none was made.
    std::shared_ptr<capture::InMemoryStream> lastStream() {
        auto streams = capture().streams();
        return streams.empty() ? nullptr : streams.back();
    }
};

} // namespace

TEST_F(SpotlightManagerAids, SpotlightWindowIsMadeOnceOverEveryScreenAndTheOrigin) {
    // A second screen left of the primary one; our frame of it is (-1440, 0).
    Screens::setTestScreens({QRectF(0, 0, 1440, 900), QRectF(-1440, 100, 1440, 900)});
    manager->isSpotlightEnabled.set(true);
    SpotlightWindow *window = manager->spotlightWindow();
    ASSERT_NE(window, nullptr);
    // The one window spans both screens: 2880 wide and 1000 high.
    EXPECT_EQ(WindowChrome::frame(window), QRectF(-1440, -100, 2880, 1000));
    EXPECT_TRUE(window->isVisible());
    // Starting values from the fixture's settings reach the view when the window is made.
    EXPECT_DOUBLE_EQ(window->rootView().intensity, 0.7);
    EXPECT_DOUBLE_EQ(window->rootView().radius, 150);

    settings.spotlightIntensity.set(0.5);
    EXPECT_DOUBLE_EQ(window->rootView().intensity, 0.5) << "the look is rebuilt at once";

    // While the window is hidden, a radius change still reaches the manager's value, and the view
    // shows it on the next enable.
    manager->isSpotlightEnabled.set(false);
    EXPECT_FALSE(window->isVisible());
    settings.spotlightRadius.set(60);
    EXPECT_DOUBLE_EQ(manager->spotlightRadius.get(), 60);

    manager->isSpotlightEnabled.set(true);
    // Enabling twice in a row must not create a second window or a second global monitor.
    manager->isSpotlightEnabled.set(true);
    EXPECT_EQ(manager->spotlightWindow(), window) << "the window is kept and reused";
    EXPECT_TRUE(window->isVisible());
    EXPECT_DOUBLE_EQ(window->rootView().radius, 60);
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 1u);
}

TEST_F(SpotlightManagerAids, SpotlightCircleFollowsThePointer) {
    pointer().moveMouse({300, 200});
    manager->isSpotlightEnabled.set(true);
    SpotlightWindow *window = manager->spotlightWindow();
    // The view is y-down against the 900-high window, so pointer y 200 becomes 700.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->rootView().cursorLocation == QPointF(300, 700); }));
    pointer().moveMouse({1000, 850});
    EXPECT_EQ(manager->currentCursorLocation(), QPointF(1000, 850)) << "stored at once";
    // 900 - 850 = 50.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->rootView().cursorLocation == QPointF(1000, 50); }));
}

// The global monitor is shared. It starts with the first aid and stops only when both are off, and
// a repeated enable does not add another.
TEST_F(SpotlightManagerAids, OneMonitorServesBothAidsUntilBothAreOff) {
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 0u);
    manager->isSpotlightEnabled.set(true);
    manager->isZoomEnabled.set(true);
    manager->isZoomEnabled.set(true);
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 1u);
    EXPECT_TRUE(manager->isTrackingCursor());

    manager->isSpotlightEnabled.set(false);
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 1u) << "the lens still follows the pointer";
    pointer().moveMouse({500, 500});
    // The lens origin is 500 + 30 = 530 and 500 - 30 - 200 = 270, as in LensGeometry.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return WindowChrome::frame(manager->zoomWindow()).topLeft() == QPointF(530, 270); }));

    manager->isZoomEnabled.set(false);
    EXPECT_EQ(EventMonitor::globalMonitorCount(), 0u);
    EXPECT_FALSE(manager->isTrackingCursor());
    EXPECT_EQ(manager->currentCursorLocation(), QPointF(500, 500)) << "the last position is kept";
}

// Cursor (1400, 100) puts the lens at x 1430, which is pulled back to 1440 - 200 = 1240, and at y
// 100 - 230, which is raised to 0.
TEST_F(SpotlightManagerAids, LensWindowKeepsTheSideItWasMadeWith) {
    pointer().moveMouse({1400, 100});
    manager->isZoomEnabled.set(true);
    ZoomWindow *lens = manager->zoomWindow();
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(manager->zoomGeneration(), 1);
    EXPECT_EQ(WindowChrome::frame(lens), QRectF(0, 0, 200, 200)) << "made at the origin";
    EXPECT_TRUE(lens->isVisible());
    // Clamped into the screen: right edge and bottom edge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowChrome::frame(lens) == QRectF(1240, 0, 200, 200); }));

    // The size set to 320 while the lens is off is not applied, so the reused window stays 200.
    // Only the offset is taken up: x 400 + 100 = 500 and y 600 - 30 - 200 = 370.
    settings.zoomWindowSize.set(320);
    manager->isZoomEnabled.set(false);
    // Switching off moves the generation from 1 to 2.
    EXPECT_EQ(manager->zoomGeneration(), 2);
    EXPECT_FALSE(lens->isVisible());
    settings.zoomWindowOffsetX.set(100);
    pointer().moveMouse({400, 600});
    manager->isZoomEnabled.set(true);
    EXPECT_EQ(manager->zoomWindow(), lens);
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowChrome::frame(lens) == QRectF(500, 370, 200, 200); }));
}

// A held query lets the lens be switched off while its permission answer is outstanding; the late
// answer must start no capture and write no line.
TEST_F(SpotlightManagerAids, LensSwitchedOffBeforeThePermissionAnswerSetsNothingUp) {
    capture().holdQueries = true;
    manager->isZoomEnabled.set(true);
    manager->isZoomEnabled.set(false);
    QTest::qWait(20);
    capture().releaseQueries();
    QTest::qWait(50);
    EXPECT_EQ(capture().queryCount(), 1u);
    EXPECT_EQ(capture().pendingQueries(), 0u);
    EXPECT_TRUE(capture().streams().empty());
    EXPECT_TRUE(allLines().isEmpty());
}

// Two starts leave two queries pending; only the second's answer leads to a set-up, so there is
// one set-up line and one stream.
TEST_F(SpotlightManagerAids, OnlyTheCurrentStartsAnswerIsUsed) {
    capture().holdQueries = true;
    manager->isZoomEnabled.set(true);
    manager->isZoomEnabled.set(false);
    manager->isZoomEnabled.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture().pendingQueries() == 2; }));
    capture().holdQueries = false;
    capture().releaseQueries();
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
    QTest::qWait(50);
    EXPECT_EQ(allLines().count(QStringLiteral("Setting up screen capture for screen: test-0")), 1);
    EXPECT_EQ(capture().streams().size(), 1u);
}

// Both answers are refusals. Each writes its check-failure line, but only the current start goes
// on to report the missing permission.
TEST_F(SpotlightManagerAids, RefusedPermissionIsReportedOncePerCurrentStart) {
    capture().queryError = kCaptureError;
    capture().holdQueries = true;
    manager->isZoomEnabled.set(true);
    manager->isZoomEnabled.set(true); // the first start is stale now
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture().pendingQueries() == 2; }));
    capture().releaseQueries();
    QTest::qWait(50);
    EXPECT_EQ(allLines(),
              QStringList({QStringLiteral("Screen recording permission check failed: display unreadable"),
                           QStringLiteral("Screen recording permission check failed: display unreadable"),
                           QStringLiteral("Screen recording permission not granted"), kPermissionRequest}));
    EXPECT_TRUE(manager->zoomWindow()->isVisible()) << "the lens stays up with its waiting text";
    EXPECT_FALSE(manager->zoomWindow()->rootView().image.has_value());
}

// A successful set-up writes exactly these six lines in this order, and the lens's capture keeps
// the backend's newest stream.
TEST_F(CaptureSetup, LiveSetUpWritesItsLinesInOrderAndFramesReachTheLens) {
    startLens();
    EXPECT_EQ(allLines(), QStringList({QStringLiteral("Setting up screen capture for screen: test-0"),
                                       QStringLiteral("Available displays: 1"),
                                       QStringLiteral("Display: 7, width: 1440, height: 900"),
                                       QStringLiteral("Using display ID: 7"),
                                       QStringLiteral("Stream configuration: 1440x900, scale: 1.0"),
                                       QStringLiteral("Screen capture started successfully")}));
    auto stream = lastStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream.get(), manager->lensCapture().stream());
    EXPECT_EQ(stream->filter().display.displayID, 7u);
    const auto &config = stream->configuration();
    EXPECT_EQ(config.width, 1440);
    EXPECT_EQ(config.height, 900);
    EXPECT_EQ(config.minimumFrameIntervalTimescale, 60);
    // The cursor is left out of captured frames.
    EXPECT_FALSE(config.showsCursor);
    EXPECT_EQ(config.pixelFormat, 0x42475241u);

    // The frame matches the 1440x900 stream at scale 1, so any lens pixel shows the fill colour.
    QImage frame(1440, 900, QImage::Format_RGB32);
    frame.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(stream->deliverFrame(frame));
    ASSERT_TRUE(manager->zoomWindow()->rootView().image.has_value());
    EXPECT_EQ(manager->zoomWindow()->rootView().image->pixel(10, 10), qRgb(10, 200, 30));

    // Switching off clears stream and output at once; the stop itself is confirmed later by its
    // own line.
    manager->isZoomEnabled.set(false);
    EXPECT_EQ(manager->lensCapture().stream(), nullptr);
    EXPECT_EQ(manager->lensCapture().output(), nullptr);
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture stopped")));
    EXPECT_FALSE(stream->isRunning());
}

// The start is held so the lens can be switched off while it is outstanding. When the start then
// completes, the stream is stopped again and nothing is written.
TEST_F(CaptureSetup, StreamFoundStaleAfterItsStartIsStoppedWithoutALine) {
    capture().holdStarts = true;
    manager->isZoomEnabled.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture().pendingStarts() == 1; }));
    // An output exists as soon as the start is requested.
    EXPECT_NE(manager->lensCapture().output(), nullptr);
    manager->isZoomEnabled.set(false);
    EXPECT_EQ(manager->lensCapture().output(), nullptr);
    allLines();
    auto stream = lastStream();
    ASSERT_NE(stream, nullptr);
    capture().releaseStarts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream->stopCount() == 1; }));
    QTest::qWait(50);
    EXPECT_FALSE(stream->isRunning());
    EXPECT_EQ(manager->lensCapture().stream(), nullptr);
    EXPECT_TRUE(allLines().isEmpty());
}

// Each case resets the backend to one display with id 7, then varies the name map, that display's
// bounds and the list error.
TEST_F(CaptureSetup, DisplayIsFoundByNameThenByBoundsElseTheFirstDisplayServes) {
    struct Case {
        const char *name;
        std::map<QString, std::uint32_t> byName;
        QRect bounds;
        int listError;
        QStringList lines; // after "Display: ..."
        std::optional<std::uint32_t> captured;
    } cases[] = {
        {"by equal bounds",
         {},
         QRect(0, 0, 1440, 900),
         0,
         {"Using display ID: 7", "Stream configuration: 1440x900, scale: 1.0",
          "Screen capture started successfully"},
         7},
        {"no name, no equal bounds",
         {},
         QRect(0, 0, 1280, 800),
         0,
         {"Could not find display ID for screen: test-0"},
         std::nullopt},
        {"display list fails",
         {},
         QRect(0, 0, 1440, 900),
         3,
         {"Failed to get active display list: 3", "Could not find display ID for screen: test-0"},
         std::nullopt},
        {"named display not shareable",
         {{QStringLiteral("test-0"), 99}},
         QRect(0, 0, 1440, 900),
         0,
         {"Using display ID: 99", "Could not find display in shareable content for ID: 99",
          "Falling back to first display: 7", "Stream configuration: 1440x900, scale: 1.0",
          "Screen capture started successfully"},
         7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        capture().reset();
        capture().displays = {capture::Display{7, 1440, 900, c.bounds, QStringLiteral("DP-1")}};
        capture().displayIDsByScreenName = c.byName;
        capture().activeDisplayListError = c.listError;
        manager->isZoomEnabled.set(true);
        const QString last = c.lines.back();
        ASSERT_TRUE(waitForLine(last));
        QTest::qWait(30);
        QStringList lines = allLines();
        ASSERT_GE(lines.size(), 3);
        // The first three lines are the set-up line, the display count and the one display line in
        // every case here.
        lines = lines.mid(3); // set-up, count and the one display
        EXPECT_EQ(lines, c.lines);
        auto stream = lastStream();
        // Only cases ending in a capture record a stream; the fallback case captures display 7
        // although 99 came from the name map.
        if (c.captured) {
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(stream->filter().display.displayID, *c.captured);
        } else {
            EXPECT_EQ(stream, nullptr);
        }
        // Switch off and drain the log so the next case starts clean.
        manager->isZoomEnabled.set(false);
        QTest::qWait(30);
        allLines();
    }
}

// A start failure always writes its line. Only errors from the capture facility's domains,
// including the stream domain named here, go on to the permission request.
TEST_F(CaptureSetup, CaptureFacilityErrorsAskForPermissionOtherErrorsOnlyTheirLine) {
    struct Case {
        const char *name;
        capture::CaptureError error;
        bool requests;
    } cases[] = {
        {"facility domain", kCaptureError, true},
        {"the named stream domain",
         {QStringLiteral("SCStreamErrorDomain"), -3801, QStringLiteral("declined")},
         true},
        {"domain of another facility", kOtherError, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        capture().startError = c.error;
        manager->isZoomEnabled.set(true);
        const QString failed =
            QStringLiteral("Failed to add stream output or start capture: ") + c.error.description;
        ASSERT_TRUE(waitForLine(failed));
        QTest::qWait(30);
        QStringList lines = allLines();
        // Set-up lines before the failure are cut off.
        lines = lines.mid(lines.indexOf(failed));
        QStringList expected = {failed};
        if (c.requests)
            expected << QStringLiteral("Screen capture error (likely permission): ") +
                            c.error.objectDescription()
                     << kPermissionRequest;
        EXPECT_EQ(lines, expected);
        // A failed start leaves neither an output nor a stream.
        EXPECT_EQ(manager->lensCapture().output(), nullptr);
        EXPECT_EQ(manager->lensCapture().stream(), nullptr);
        manager->isZoomEnabled.set(false);
    }
}

// Two queries take place: the permission check, then the set-up's own query. The error is set only
// between them, so the check passes and the set-up fails.
TEST_F(CaptureSetup, QueryFailingDuringSetUpAsksForPermissionOnlyWhileLive) {
    for (bool switchOff : {false, true}) {
        SCOPED_TRACE(switchOff ? "lens switched off meanwhile" : "live");
        capture().holdQueries = true;
        manager->isZoomEnabled.set(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture().pendingQueries() == 1; }));
        capture().releaseQueries(); // the permission check answers yes
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture().pendingQueries() == 1; })); // the set-up's query
        capture().queryError = kCaptureError;
        // Switching off before the set-up's answer keeps its failure line but drops the permission
        // request.
        if (switchOff)
            manager->isZoomEnabled.set(false);
        capture().releaseQueries();
        QTest::qWait(30);
        QStringList expected = {QStringLiteral("Setting up screen capture for screen: test-0"),
                                QStringLiteral("Failed to start screen capture: display unreadable")};
        if (!switchOff)
            expected << QStringLiteral("Screen capture error (likely permission): ") +
                            kCaptureError.objectDescription()
                     << kPermissionRequest;
        EXPECT_EQ(allLines(), expected);
        // Puts the backend back to one named display so the next pass starts from the same state.
        capture().reset();
        capture().displays = {
            capture::Display{7, 1440, 900, QRect(0, 0, 1440, 900), QStringLiteral("test-0")}};
        capture().displayIDsByScreenName = {{QStringLiteral("test-0"), 7}};
        manager->isZoomEnabled.set(false);
        QTest::qWait(30);
        allLines();
    }
}

// Enabling again while on replaces the stream: the old one is stopped, the new one runs, and never
// more than one runs.
TEST_F(CaptureSetup, AtMostOneStreamRunsWhenTheLensIsSwitchedOnAgain) {
    startLens();
    auto first = lastStream();
    allLines();
    manager->isZoomEnabled.set(true);
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture stopped")));
    auto second = lastStream();
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(capture().runningStreamCount(), 1u);
    EXPECT_EQ(manager->lensCapture().stream(), second.get());
    // Each further re-enable stops one stream, so one stays running.
    for (int i = 0; i < 3; ++i) {
        manager->isZoomEnabled.set(true);
        ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture stopped")));
    }
    EXPECT_EQ(capture().runningStreamCount(), 1u);
}

// The delay is 0.1 * 2^(n-1) seconds for n failures in a row, capped at 5: six failures give 3.2,
// and seven would give 6.4, which is cut to 5.
TEST_F(CaptureSetup, RestartDelayGrowsWithEachFailureInARowUpToFiveSeconds) {
    const std::pair<int, double> table[] = {{1, 0.1}, {2, 0.2}, {3, 0.4}, {4, 0.8},
                                            {6, 3.2}, {7, 5.0}, {40, 5.0}};
    for (const auto &[failures, delay] : table)
        EXPECT_DOUBLE_EQ(LensCapture::restartDelay(failures), delay) << failures;
}

// Three failures with no frame between them wait 0.1, 0.2 and 0.4 s. A frame before the fourth
// failure ends the run, so that failure waits 0.1 again.
TEST_F(CaptureSetup, StreamStoppedByAnErrorIsRestartedLaterEachTimeUntilAFrameArrives) {
    startLens();
    QImage frame(1440, 900, QImage::Format_RGB32);
    frame.fill(Qt::gray);
    const std::optional<double> expectedDelays[] = {0.1, 0.2, 0.4, 0.1};
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt == 3) {
            ASSERT_TRUE(lastStream()->deliverFrame(frame)); // the capture works again
        }
        allLines();
        auto failing = lastStream();
        failing->failWithError(kCaptureError);
        EXPECT_EQ(takeLines(),
                  QStringList({QStringLiteral("SCStream stopped with error: display unreadable")}))
            << "written at once, by the stream's own call";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return manager->lensCapture().pendingRestartDelay().has_value(); }));
        EXPECT_EQ(manager->lensCapture().pendingRestartDelay(), expectedDelays[attempt]);
        // During the delay neither a stream nor an output is held.
        EXPECT_EQ(manager->lensCapture().stream(), nullptr);
        EXPECT_EQ(manager->lensCapture().output(), nullptr);
        ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
        const QStringList lines = allLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(), QStringLiteral("Attempting to restart screen capture..."));
        // One restart attempt per failure.
        EXPECT_EQ(lines.count(QStringLiteral("Attempting to restart screen capture...")), 1);
        EXPECT_NE(lastStream(), failing);
        EXPECT_EQ(manager->zoomGeneration(), 1) << "the restart keeps the generation";
    }
}

// Switching off and on while queries are held leaves the old stream stopped and the new start
// waiting. The old stream's late error then writes its line but schedules no restart.
TEST_F(CaptureSetup, StreamErrorAfterTheLensWentOffOnlyWritesItsLine) {
    startLens();
    auto stream = lastStream();
    capture().holdQueries = true;
    manager->isZoomEnabled.set(false);
    manager->isZoomEnabled.set(true);
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture stopped")));
    allLines();
    stream->failWithError(kOtherError);
    // This wait is longer than the first 0.1 s delay, so a restart scheduled by mistake would
    // show.
    QTest::qWait(300);
    EXPECT_EQ(allLines(), QStringList({QStringLiteral("SCStream stopped with error: input/output error")}));
    EXPECT_FALSE(manager->lensCapture().pendingRestartDelay().has_value());
}

// Switching off during the pending delay means no restart line and no running stream, even after
// the delay has passed.
TEST_F(CaptureSetup, SwitchingOffDuringTheRestartDelayCancelsTheRestart) {
    startLens();
    lastStream()->failWithError(kCaptureError);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->lensCapture().pendingRestartDelay().has_value(); }));
    manager->isZoomEnabled.set(false);
    QTest::qWait(300);
    EXPECT_FALSE(allLines().contains(QStringLiteral("Attempting to restart screen capture...")));
    EXPECT_EQ(capture().runningStreamCount(), 0u);
}

namespace {
// Replaces the screens at scale 1 and posts the screen-change notification; available gives each
// screen's visible frame.
void screensChanged(const std::vector<QRectF> &qtGeometries, const std::vector<QRectF> &available = {}) {
    Screens::setTestScreens(qtGeometries, 1.0, available);
    NotificationCenter::defaultCenter().post(Screens::didChangeScreenParametersNotification);
}
} // namespace

TEST_F(SpotlightManagerAids, SpotlightIsFramedAnewOverTheScreensWhenTheyChange) {
    manager->isSpotlightEnabled.set(true);
    SpotlightWindow *window = manager->spotlightWindow();
    ASSERT_EQ(WindowChrome::frame(window), QRectF(0, 0, 1440, 900));
    // A projector plugged in right of the screen.
    screensChanged({QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)});
    // The union of the laptop (0, 0, 1440, 900) and the projector, whose frame the two-screen
    // fixture below gives as (1440, -180, 1920, 1080).
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowChrome::frame(window) == QRectF(0, -180, 3360, 1080); }));
    EXPECT_EQ(manager->spotlightWindow(), window);
    // Unplugged while the spotlight is off: the next start covers the one screen left.
    manager->isSpotlightEnabled.set(false);
    screensChanged({QRectF(0, 0, 1280, 800)});
    manager->isSpotlightEnabled.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowChrome::frame(window) == QRectF(0, 0, 1280, 800); }));
}

// One screen change restarts the capture once, at the new 1280x800 size.
TEST_F(CaptureSetup, ScreenChangeRestartsTheCaptureOnceAtTheNewSizeAndPlacesTheLensOnIt) {
    startLens();
    auto first = lastStream();
    allLines();
    screensChanged({QRectF(0, 0, 1280, 800)}, {QRectF(0, 0, 1280, 768)});
    ASSERT_TRUE(waitForLine(QStringLiteral("Stream configuration: 1280x800, scale: 1.0")));
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
    auto second = lastStream();
    ASSERT_NE(second, first);
    EXPECT_EQ(manager->lensCapture().stream(), second.get());
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(capture().runningStreamCount(), 1u);

    // The lens is held inside the new screen's visible frame (y up: 32 points of panel at the bottom).
    pointer().moveMouse({1270, 40});
    // 1270 + 30 runs past the edge, so x is 1280 - 200 = 1080; 40 - 230 lies below the frame, so y
    // is raised to the visible bottom, 32.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return WindowChrome::frame(manager->zoomWindow()) == QRectF(1080, 32, 200, 200); }));

    // The same screens posted again: nothing to restart.
    NotificationCenter::defaultCenter().post(Screens::didChangeScreenParametersNotification);
    QTest::qWait(50);
    EXPECT_EQ(lastStream(), second);

    // The replaced stream failing late changes nothing.
    allLines();
    first->failWithError(kCaptureError);
    QTest::qWait(50);
    EXPECT_EQ(allLines(), QStringList({QStringLiteral("SCStream stopped with error: display unreadable")}));
    // The failing stream is no longer current, so no restart is scheduled and the current stream
    // stays.
    EXPECT_FALSE(manager->lensCapture().pendingRestartDelay().has_value());
    EXPECT_EQ(manager->lensCapture().stream(), second.get());
}

// The restart after an error reads the screens afresh, even though no change notification was
// posted.
TEST_F(CaptureSetup, RestartAfterAStreamErrorIsForTheScreenAsItIsNow) {
    startLens();
    Screens::setTestScreens({QRectF(0, 0, 1280, 800)}); // nothing posted yet
    lastStream()->failWithError(kCaptureError);
    ASSERT_TRUE(waitForLine(QStringLiteral("Stream configuration: 1280x800, scale: 1.0")));
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
    EXPECT_EQ(lastStream()->configuration().width, 1280);
}

namespace {

// A laptop (primary, left) and a projector (right, lower down), each its own
// display. Our frames: laptop (0, 0, 1440, 900), projector (1440, -180, 1920, 1080).
class LensOnTwoScreens : public CaptureSetup {
protected:
    // Each screen maps by name to its own display, 7 for the laptop and 8 for the projector.
    LensOnTwoScreens() {
        Screens::setTestScreens({QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)});
        capture().displays = {
            capture::Display{7, 1440, 900, QRect(0, 0, 1440, 900), QStringLiteral("test-0")},
            capture::Display{8, 1920, 1080, QRect(1440, 0, 1920, 1080), QStringLiteral("test-1")}};
        capture().displayIDsByScreenName = {{QStringLiteral("test-0"), 7}, {QStringLiteral("test-1"), 8}};
        // The slides: a focused window on the projector.
        Screens::setTestFocus(QRectF(1600, 100, 1280, 800));
    }

    // Moves the pointer and waits until the lens has followed it.
    void movePointer(const QPointF &location) {
        pointer().moveMouse(location);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::processEvents();
            return manager->currentCursorLocation() == location;
        }));
        QCoreApplication::processEvents(); // the deferred placement
    }

    // The name of the screen the lens is on, or "none".
    QString lensScreen() const {
        const auto screen = manager->currentScreen();
        return screen ? screen->name : QStringLiteral("none");
    }

    static QImage filled(const QSize &size, QRgb colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    // One point inside each screen in our frames; the projector spans x 1440 to 3360.
    static const inline QPointF kOnLaptop{720, 450};
    static const inline QPointF kOnProjector{2400, 360};
    static const inline QString kSetUpLaptop = QStringLiteral("Setting up screen capture for screen: test-0");
    static const inline QString kSetUpProjector =
        QStringLiteral("Setting up screen capture for screen: test-1");
};

} // namespace

// Both the focused window and the pointer are on the projector, so the first capture is of display
// 8.
TEST_F(LensOnTwoScreens, LensStartsOnTheFocusedWindowsScreenAndFollowsThePointerToTheOther) {
    pointer().moveMouse(kOnProjector);
    startLens();
    QStringList lines = allLines();
    EXPECT_TRUE(lines.contains(kSetUpProjector));
    EXPECT_TRUE(lines.contains(QStringLiteral("Stream configuration: 1920x1080, scale: 1.0")));
    auto projector = lastStream();
    ASSERT_NE(projector, nullptr);
    EXPECT_EQ(projector->filter().display.displayID, 8u);
    ASSERT_TRUE(projector->deliverFrame(filled({1920, 1080}, qRgb(200, 0, 0))));
    ASSERT_TRUE(manager->zoomWindow()->rootView().image.has_value());
    EXPECT_EQ(manager->zoomWindow()->rootView().image->pixel(5, 5), qRgb(200, 0, 0));

    // Over to the laptop: its display is captured once, and the lens stays beside the pointer.
    // A projector frame that comes before the lens is redrawn no longer belongs to it.
    allLines();
    pointer().moveMouse(kOnLaptop);
    // A projector frame arriving after the pointer left, but before the lens moved, is dropped
    // without any processFrame line.
    projector->deliverFrame(filled({1920, 1080}, qRgb(200, 0, 0)));
    EXPECT_TRUE(allLines().filter(QStringLiteral("processFrame")).isEmpty());
    movePointer(kOnLaptop);
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture stopped")));
    lines = allLines();
    EXPECT_EQ(lines.count(kSetUpLaptop), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("Stream configuration: 1440x900, scale: 1.0")));
    EXPECT_EQ(lensScreen(), "test-0");
    auto laptop = lastStream();
    ASSERT_NE(laptop, projector);
    EXPECT_EQ(laptop->filter().display.displayID, 7u);
    EXPECT_FALSE(projector->isRunning());
    EXPECT_EQ(capture().runningStreamCount(), 1u);
    EXPECT_EQ(manager->lensCapture().stream(), laptop.get());
    // The lens sits beside kOnLaptop: 720 + 30 = 750 and 450 - 30 - 200 = 220.
    EXPECT_EQ(WindowChrome::frame(manager->zoomWindow()), QRectF(750, 220, 200, 200));
    ASSERT_TRUE(laptop->deliverFrame(filled({1440, 900}, qRgb(0, 0, 200))));
    EXPECT_EQ(manager->zoomWindow()->rootView().image->pixel(5, 5), qRgb(0, 0, 200));

    // Moving on within the laptop sets nothing up again.
    movePointer({100, 800});
    QTest::qWait(50);
    EXPECT_FALSE(allLines().filter(QStringLiteral("Setting up screen capture")).size());
    EXPECT_EQ(manager->zoomGeneration(), 1) << "a screen switch is no new lens start";
}

// The first crossing switches at once. Crossings within the next kScreenSwitchIntervalMs are held,
// and only the last one, to the projector, is applied when the interval ends.
TEST_F(LensOnTwoScreens,
       PointerWobblingOnTheBorderMovesTheCaptureAtMostOncePerIntervalAndTheLastCrossingWins) {
    pointer().moveMouse(kOnProjector);
    startLens();
    allLines();
    movePointer(kOnLaptop); // a first crossing moves the capture at once
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();
    ASSERT_TRUE(waitForLine(kSetUpLaptop));
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
    auto laptop = lastStream();

    // Back and forth across the border, ending on the projector.
    for (const QPointF &p : {kOnProjector, kOnLaptop, kOnProjector})
        movePointer(p);
    // The block below only holds while the interval has clearly not ended, with 100 ms to spare.
    const bool withinInterval = sinceSwitch.elapsed() < LensCapture::kScreenSwitchIntervalMs - 100;
    if (withinInterval) {
        // A slow machine may pass the interval before this point; then there is nothing to see here.
        EXPECT_TRUE(manager->lensCapture().isMovingToAnotherScreen());
        EXPECT_EQ(lensScreen(), "test-0");
        EXPECT_EQ(allLines().count(kSetUpProjector), 0);
        // Meanwhile the laptop's frames miss the pointer without a fault line, and the lens keeps its image.
        ASSERT_TRUE(laptop->deliverFrame(filled({1440, 900}, qRgb(0, 0, 200))));
        // The lens has no image here, and the laptop frame does not give it one, since the pointer
        // is on the projector.
        EXPECT_FALSE(manager->zoomWindow()->rootView().image.has_value());
        EXPECT_TRUE(allLines().isEmpty());
    }
    ASSERT_TRUE(waitForLine(kSetUpProjector));
    // The projector set-up comes no earlier than one interval after the first switch, allowing 20
    // ms of timing slack.
    EXPECT_GE(sinceSwitch.elapsed(), LensCapture::kScreenSwitchIntervalMs - 20);
    sinceSwitch.restart();

    // Over to the laptop and straight back within the next interval: no switch at all.
    movePointer(kOnLaptop);
    EXPECT_TRUE(manager->lensCapture().isMovingToAnotherScreen() ||
                sinceSwitch.elapsed() >= LensCapture::kScreenSwitchIntervalMs);
    movePointer(kOnProjector);
    const bool backWithinInterval = sinceSwitch.elapsed() < LensCapture::kScreenSwitchIntervalMs - 50;
    // Waits past a full interval so that any held switch would have happened by now.
    QTest::qWait(LensCapture::kScreenSwitchIntervalMs + 100);
    const QStringList lines = allLines();
    // Back within the interval: only the projector's set-up appears, with one start, so the quick
    // trip to the laptop caused no switch.
    if (backWithinInterval) {
        EXPECT_EQ(lines.filter(QStringLiteral("Setting up screen capture")).join('|'), kSetUpProjector);
        EXPECT_EQ(lines.count(QStringLiteral("Screen capture started successfully")), 1);
    }
    EXPECT_FALSE(manager->lensCapture().isMovingToAnotherScreen());
    EXPECT_EQ(lensScreen(), "test-1");
    EXPECT_EQ(lastStream()->filter().display.displayID, 8u);
    EXPECT_EQ(capture().runningStreamCount(), 1u);
}

// The crossing happens while the permission query is held, so when it answers, the set-up is for
// the laptop alone.
TEST_F(LensOnTwoScreens, PointerCrossingBeforeThePermissionAnswerGivesOneSetUpForItsScreen) {
    pointer().moveMouse(kOnProjector);
    capture().holdQueries = true;
    manager->isZoomEnabled.set(true);
    movePointer(kOnLaptop);
    EXPECT_EQ(lensScreen(), "test-0");
    capture().holdQueries = false;
    capture().releaseQueries();
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
    QTest::qWait(50);
    const QStringList lines = allLines();
    EXPECT_EQ(lines.filter(QStringLiteral("Setting up screen capture")).join('|'), kSetUpLaptop);
    EXPECT_EQ(capture().streams().size(), 1u);
}

TEST_F(LensOnTwoScreens, SetUpOvertakenByALaterOneKeepsNoStream) {
    // The projector's stream starts late, after the pointer has taken the lens to the laptop.
    pointer().moveMouse(kOnProjector);
    capture().holdStarts = true;
    manager->isZoomEnabled.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture().pendingStarts() == 1; }));
    movePointer(kOnLaptop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture().pendingStarts() == 2; }));
    const auto streams = capture().streams();
    ASSERT_EQ(streams.size(), 2u);
    // The laptop's start answers first, the projector's after it.
    capture().holdStarts = false;
    // Newest first: the laptop's start answers before the projector's, so the late projector
    // stream is stopped and the laptop's is kept.
    capture().releaseStarts(capture::InMemoryBackend::Order::newestFirst);
    // streams[0] is the projector's, made first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return streams[0]->stopCount() == 1; }));
    QTest::qWait(30);
    EXPECT_EQ(manager->lensCapture().stream(), streams[1].get());
    EXPECT_EQ(streams[1]->filter().display.displayID, 7u);
    EXPECT_EQ(capture().runningStreamCount(), 1u);
    EXPECT_EQ(allLines().count(QStringLiteral("Screen capture started successfully")), 1);
}

// Unplugging the projector moves both the lens and its capture to the laptop.
TEST_F(LensOnTwoScreens, LensWhoseScreenIsUnpluggedMovesToTheRemainingOne) {
    pointer().moveMouse(kOnProjector);
    startLens();
    allLines();
    screensChanged({QRectF(0, 0, 1440, 900)});
    ASSERT_TRUE(waitForLine(kSetUpLaptop));
    ASSERT_TRUE(waitForLine(QStringLiteral("Screen capture started successfully")));
    EXPECT_EQ(lensScreen(), "test-0");
    EXPECT_EQ(lastStream()->filter().display.displayID, 7u);
    EXPECT_EQ(capture().runningStreamCount(), 1u);
}
