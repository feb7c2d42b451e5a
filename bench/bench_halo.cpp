// Costs of the cursor halo: one pointer event with the halo on, from the
// pointer monitor to the moved halo window, against the bare cost of handing
// a task to the main loop; the halo must not draw again when it only moves.
#include "cursor/CursorHighlightManager.h"
#include "cursor/HaloWindow.h"
#include "model/AppSettings.h"
#include "platform/Defaults.h"
#include "platform/EventMonitor.h"
#include "platform/MainQueue.h"

#include "support/BenchMain.h"
#include "support/BenchScale.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct HaloOn {
    QTemporaryDir dir;
    Defaults database{dir.filePath(QStringLiteral("Quorrivel.conf"))};
    AppSettings settings{database};
    CursorHighlightManager halo{settings};
    EventMonitor::InMemoryBackend &pointer = *EventMonitor::inMemoryBackend();

    HaloOn() {
        // Every event delivered as it comes, so that each iteration measures one.
        pointer.setFramePacing(false);
        halo.isEnabled.set(true);
        pointer.moveMouse({300, 300});
        // Let the first show and its exposes settle.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

// One pointer move with the halo on: the monitor's delivery, the queued
// position update, the window's move and its raise.
void BM_HaloPointerEvent(benchmark::State &state) {
    HaloOn on;
    HostingViewBase *content = on.halo.haloWindow()->contentView();
    const int rendersBefore = content->renderCount();
    const int paintsBefore = content->paintCount();
    int i = 0;
    for (auto _ : state) {
        ++i;
        on.pointer.moveMouse({300.0 + (i % 200), 300.0 + (i % 97)});
        QCoreApplication::processEvents();
    }
    state.counters["renders"] = content->renderCount() - rendersBefore;
    state.counters["paints"] = content->paintCount() - paintsBefore;
    if (content->renderCount() != rendersBefore)
        state.SkipWithError("the halo was drawn again while it only moved");
}
BENCHMARK(BM_HaloPointerEvent)->Unit(benchmark::kMicrosecond)->Apply(bench::finish);

// The same turn of the main loop with only a queued task in it: the floor
// under the halo's cost.
void BM_QueuedTaskBaseline(benchmark::State &state) {
    QObject context;
    int ran = 0;
    for (auto _ : state) {
        MainQueue::async(&context, [&ran] { ++ran; });
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_QueuedTaskBaseline)->Unit(benchmark::kMicrosecond)->Apply(bench::finish);

// A left click with the halo on: the click window is built and shown (it is
// closed half a second later, outside the measured loop).
void BM_HaloClick(benchmark::State &state) {
    HaloOn on;
    for (auto _ : state) {
        on.pointer.click({400, 300}, 0);
        QCoreApplication::processEvents();
    }
    // After the measured loop: let every click window reach its end.
    while (!on.halo.clickAnimationWindows().empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}
BENCHMARK(BM_HaloClick)->Unit(benchmark::kMicrosecond)->Iterations(bench::size(200, 1))->Apply(bench::finish);

} // namespace

int main(int argc, char **argv) {
    // The offscreen platform warns at every raise; the warnings would swamp the output.
    return bench::runRegistered(argc, argv, bench::QtMessages::silenced);
}
