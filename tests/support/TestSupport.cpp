#include "support/TestSupport.h"

#include <cstring>

namespace test {

TempSettingsFile::TempSettingsFile() = default;

std::vector<QPoint> differingPixels(const QImage &a, const QImage &b) {
    Q_ASSERT(a.size() == b.size() && a.depth() == 32 && b.depth() == 32);
    std::vector<QPoint> differing;
    const auto rowBytes = std::size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        if (std::memcmp(rowA, rowB, rowBytes) == 0)
            continue;
        for (int x = 0; x < a.width(); ++x)
            if (rowA[x] != rowB[x])
                differing.emplace_back(x, y);
    }
    return differing;
}

} // namespace test
