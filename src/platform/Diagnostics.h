#pragma once

#include <QString>

namespace Diagnostics {

// Writes `line` and a line break to standard output and flushes at once, so a
// line is never lost or interleaved when the program ends or is piped.
void printLine(const QString &line);

} // namespace Diagnostics
