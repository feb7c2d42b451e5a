#include "platform/Diagnostics.h"

#include <cstdio>

namespace Diagnostics {

namespace {
// Never destroyed: the settings store may still report from a static
// destructor as the process ends.
std::function<void(const QString &)> &sink() {
    static auto *instance = new std::function<void(const QString &)>;
    return *instance;
}
} // namespace

void printLine(const QString &line) {
    if (const auto &redirect = sink()) {
        redirect(line);
        return;
    }
    const QByteArray text = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    std::fflush(stdout);
}

void setSink(std::function<void(const QString &)> newSink) {
    sink() = std::move(newSink);
}

void RepeatedLine::print(const QString &kind, const QString &line) {
    if (kind == m_lastKind)
        return;
    m_lastKind = kind;
    printLine(line);
}

} // namespace Diagnostics
