#include "platform/Diagnostics.h"

#include <cstdio>

namespace Diagnostics {

void printLine(const QString &line) {
    const QByteArray text = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace Diagnostics
