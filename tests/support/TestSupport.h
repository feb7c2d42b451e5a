#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace test {

// A settings file of its own inside a temporary folder.
class TempSettingsFile {
public:
    TempSettingsFile();
    QString path() const { return m_dir.filePath("Quorrivel.conf"); }

private:
    QTemporaryDir m_dir;
};

// The pixels where two images of the same size and 32-bit format differ,
// row by row (rows that are alike are compared as a whole).
std::vector<QPoint> differingPixels(const QImage &a, const QImage &b);

// What a child process made by inChildProcess() gave back.
struct ChildOutcome {
    bool finished = false; // it returned, rather than crashing or running out of time
    QString report;        // what it returned, or how it ended
};

// Runs `work` in a child process forked from this one, for what a test must
// not do to itself: wait on a call that may never return (the child is killed
// after `timeout`), change its user or its mounts. As root, the child first
// becomes `asUser` when given, so that file permissions hold for it as they
// do for an ordinary user. The child ends without running this process's exit
// handlers.
ChildOutcome inChildProcess(const std::function<QString()> &work,
                            std::chrono::seconds timeout = std::chrono::seconds(20),
                            std::optional<uid_t> asUser = std::nullopt);

// The user "nobody", whom root can become to meet file permissions.
constexpr uid_t kNobody = 65534;

} // namespace test
