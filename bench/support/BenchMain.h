#pragma once

#include "support/InMemoryPlatform.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace bench {

enum class QtMessages { shown, silenced };

// The main of every benchmark program: runs the registered benchmarks inside a
// widget application on Qt's offscreen platform, with the in-memory pointer,
// hot-key and capture backends. `silenced` drops Qt's messages, for
// benchmarks whose every iteration makes the platform warn.
inline int runRegistered(int argc, char **argv, QtMessages messages = QtMessages::shown) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (messages == QtMessages::silenced)
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    test::installInMemoryPlatform();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
