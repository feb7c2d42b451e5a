// Cost of one option assignment, which publishes and writes the settings file.
#include "model/AppSettings.h"

#include "support/BenchScale.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Store {
    QTemporaryDir dir;
    Defaults defaults{dir.filePath("Quorrivel.conf")};
    AppSettings settings{defaults};
};

void BM_AssignDoubleWithWrite(benchmark::State &state) {
    Store store;
    double width = 1;
    for (auto _ : state)
        store.settings.lineWidth.set(width += 1);
}
BENCHMARK(BM_AssignDoubleWithWrite)->Repetitions(5)->ReportAggregatesOnly(true)->Apply(bench::finish);

void BM_AssignColorWithWrite(benchmark::State &state) {
    Store store;
    double red = 0;
    for (auto _ : state)
        store.settings.selectedColor.set(Color{red += 1e-6, 0.5, 0.25, 1});
}
BENCHMARK(BM_AssignColorWithWrite)->Repetitions(5)->ReportAggregatesOnly(true)->Apply(bench::finish);

// The same publication without the database write, as the baseline.
void BM_PublishOnly(benchmark::State &state) {
    Published<double> value(0);
    double seen = 0;
    auto sub = value.subscribeToChanges([&](const double &v) { seen = v; });
    double width = 1;
    for (auto _ : state)
        value.assign(width += 1);
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_PublishOnly)->Repetitions(5)->ReportAggregatesOnly(true)->Apply(bench::finish);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
