#pragma once

#include <QString>
#include <functional>

namespace Diagnostics {

// Writes `line` and a line break to standard output and flushes at once, so a
// line is never lost or interleaved when the program ends or is piped.
void printLine(const QString &line);

// Tests read the lines here instead of on standard output; an empty sink
// restores standard output.
void setSink(std::function<void(const QString &)> sink);

} // namespace Diagnostics
