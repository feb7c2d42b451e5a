#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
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

} // namespace test
