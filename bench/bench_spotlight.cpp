// Costs of the lens and the spotlight per event: processing one captured frame
// (crop around the pointer, magnify, hand to the lens) and repainting the
// spotlight after one pointer move, each on a full-HD and a 4K screen.
#include "model/AppSettings.h"
#include "platform/Defaults.h"
#include "platform/Screens.h"
#include "platform/capture/CaptureImage.h"
#include "spotlight/SpotlightManager.h"
#include "spotlight/SpotlightWindow.h"
#include "spotlight/ZoomStreamOutput.h"
#include "spotlight/ZoomWindow.h"
#include "support/BenchMain.h"
#include "support/BenchScale.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QImage busyFrame(int width, int height) {
    QImage frame(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 7, y * 13, (x ^ y) & 0xff);
    }
    return frame;
}

// One frame of a screen of width x height with the lens on and the pointer
// mid-screen, from wrapping the pixels to the lens holding its new image.
void BM_ProcessFrame(benchmark::State &state, int width, int height) {
    QTemporaryDir dir;
    Defaults database(dir.filePath("Quorrivel.conf"));
    AppSettings settings(database);
    Screens::setTestScreens({QRectF(0, 0, width, height)});
    SpotlightManager manager(settings);
    manager.isZoomEnabled.set(true);
    const QImage frame = busyFrame(width, height);
    for (auto _ : state) {
        ZoomStreamOutput::processFrame(capture::CaptureImage(frame), manager);
        benchmark::DoNotOptimize(manager.zoomWindow()->rootView().image);
    }
    manager.isZoomEnabled.set(false);
    Screens::setTestScreens({});
}

// One pointer move with the spotlight on a width x height window: the new view
// and the repaint of what changed, flushed at once.
void BM_SpotlightMove(benchmark::State &state, int width, int height) {
    Screens::setTestScreens({QRectF(0, 0, width, height)});
    SpotlightWindow window(QRectF(0, 0, width, height));
    window.setRootView({{width / 2.0, height / 2.0}, 150, 0.7});
    window.show();
    QApplication::processEvents();
    double step = 0;
    for (auto _ : state) {
        step = step > 200 ? 0 : step + 7;
        window.setRootView({{width / 2.0 + step, height / 2.0 + step / 2}, 150, 0.7});
        QApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    }
    Screens::setTestScreens({});
}

} // namespace

int main(int argc, char **argv) {
    for (const auto &[w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        benchmark::RegisterBenchmark(("BM_ProcessFrame/" + size).c_str(), BM_ProcessFrame, w, h)
            ->Unit(benchmark::kMicrosecond)
            ->Apply(bench::finish);
        benchmark::RegisterBenchmark(("BM_SpotlightMove/" + size).c_str(), BM_SpotlightMove, w, h)
            ->Unit(benchmark::kMicrosecond)
            ->Apply(bench::finish);
    }
    return bench::runRegistered(argc, argv);
}
