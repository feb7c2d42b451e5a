#pragma once

// Benchmarks run two ways. `make bench` runs them for their figures in a
// Release build; the test build runs each case once on a small input as a
// smoke test (QUORRIVEL_BENCH_SMOKE=1), so the code they drive keeps running
// under the sanitizers without costing the test run minutes. The variable is
// read while the benchmarks register, which happens before main().

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>

namespace bench {

inline bool smokeRun() {
    static const bool smoke = [] {
        const char *value = std::getenv("QUORRIVEL_BENCH_SMOKE");
        return value && *value && *value != '0';
    }();
    return smoke;
}

// An input size: `full` when measuring, `small` in a smoke run.
inline std::int64_t size(std::int64_t full, std::int64_t small = 20) {
    return smokeRun() ? small : full;
}

// Applied last to every registration: a smoke run takes one iteration and
// one repetition, whatever the measuring run asks for.
inline void finish(benchmark::internal::Benchmark *b) {
    if (smokeRun())
        b->Iterations(1)->Repetitions(1);
}

} // namespace bench
