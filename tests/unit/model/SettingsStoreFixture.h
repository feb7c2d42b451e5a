#pragma once

#include "model/AppSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A settings store over a settings file of its own; `raw()` reads and writes
// that file directly, as another program or a hand edit would.
class SettingsStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("Quorrivel.conf"); }

    std::unique_ptr<QSettings> raw() const {
        return std::make_unique<QSettings>(path(), QSettings::IniFormat);
    }

    void store(const QString &key, const QVariant &value) {
        auto file = raw();
        file->setValue(key, value);
        file->sync();
    }

    // What the database holds (the file before the store is started).
    QVariant stored(const QString &key) const {
        return m_defaults ? m_defaults->object(key).value_or(QVariant()) : raw()->value(key);
    }

    // The file's lines as they are on the disk (QSettings objects in one
    // process share values not yet written).
    QList<QByteArray> onDisk() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    }

    Defaults &database() { return *m_defaults; }

    // Opens the database and the store over it, and writes the file, as a
    // program start does (once its shortcuts are grabbed).
    AppSettings &start() {
        m_settings.reset();
        m_defaults.reset(); // writes what is unwritten, as quitting does
        m_defaults = std::make_unique<Defaults>(path());
        m_settings = std::make_unique<AppSettings>(*m_defaults);
        m_defaults->synchronize();
        return *m_settings;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
};
