// Cost of one option assignment, which publishes the value and stores it in
// the database; the file is written later, once per pause in the changes.
#include "model/AppSettings.h"

#include "support/BenchMain.h"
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

void BM_AssignDouble(benchmark::State &state) {
    Store store;
    double width = 1;
    for (auto _ : state)
        store.settings.lineWidth.set(width += 1);
}
BENCHMARK(BM_AssignDouble)->Repetitions(5)->ReportAggregatesOnly(true)->Apply(bench::finish);

void BM_AssignColor(benchmark::State &state) {
    Store store;
    double red = 0;
    for (auto _ : state)
        store.settings.selectedColor.set(Color{red += 1e-6, 0.5, 0.25, 1});
}
BENCHMARK(BM_AssignColor)->Repetitions(5)->ReportAggregatesOnly(true)->Apply(bench::finish);

// An assignment followed by writing the file at once: what every assignment
// would cost if each were written as it happens.
void BM_AssignAndWriteFile(benchmark::State &state) {
    Store store;
    double width = 1;
    for (auto _ : state) {
        store.settings.lineWidth.set(width += 1);
        store.defaults.synchronize();
    }
}
BENCHMARK(BM_AssignAndWriteFile)->Repetitions(5)->ReportAggregatesOnly(true)->Apply(bench::finish);

// Opening the database over a file holding every option, as a start does.
void BM_ReadFile(benchmark::State &state) {
    Store store;
    store.defaults.synchronize();
    for (auto _ : state) {
        Defaults defaults(store.defaults.filePath());
        benchmark::DoNotOptimize(defaults.allKeys());
    }
}
BENCHMARK(BM_ReadFile)->Repetitions(5)->ReportAggregatesOnly(true)->Apply(bench::finish);

// The same publication without the database, as the baseline.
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
    return bench::runRegistered(argc, argv);
}
