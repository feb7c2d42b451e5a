#pragma once

#include <QString>
#include <QTemporaryDir>

namespace test {

// A settings file of its own inside a temporary folder.
class TempSettingsFile {
public:
    TempSettingsFile();
    QString path() const { return m_dir.filePath("Quorrivel.conf"); }

private:
    QTemporaryDir m_dir;
};

} // namespace test
