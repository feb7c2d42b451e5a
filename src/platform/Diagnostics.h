#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace Diagnostics {

// Writes `line` and a line break to standard output and flushes at once, so a
// line is never lost or interleaved when the program ends or is piped.
void printLine(const QString &line);

// Tests read the lines here instead of on standard output; an empty sink
// restores standard output.
void setSink(std::function<void(const QString &)> sink);

// A fault that can come back with every frame writes its line once: the first
// time it comes, and again only after another fault or a clear() (things went
// right in between). Faults are told apart by `kind`, as their lines may carry
// values that change every time.
class RepeatedLine {
public:
    void print(const QString &kind, const QString &line);
    void clear() { m_lastKind.reset(); }

private:
    std::optional<QString> m_lastKind;
};

} // namespace Diagnostics
