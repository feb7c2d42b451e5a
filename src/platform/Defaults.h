#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <memory>
#include <optional>

// The per-user defaults database: typed values under string keys, kept in an
// INI file ($XDG_CONFIG_HOME/Quorrivel/Quorrivel.conf).
//
// A value holds the moment it is set: every lookup sees it. The file is
// written later, once changes pause for `writeDelay` (and at least every
// `longestWait` while they go on), or when synchronize() is called; a slider
// drag or a burst of toggles costs a few writes, not one per step. QSettings
// replaces the file atomically, so a crash never leaves half a file behind;
// the owner synchronizes before the program ends.
//
// INI text carries no types, so the lookups decide by the stored text:
// Booleans are "true" or "false", numbers are finite decimal numbers, data is
// what was stored as data. A value of another kind gives no result.
class Defaults {
public:
    // The database of the running program, opened on first use.
    static Defaults &standard();
    // Where the standard database lives, from the XDG config folder of this moment.
    static QString standardFilePath();

    static constexpr std::chrono::milliseconds kWriteDelay{200};
    static constexpr std::chrono::milliseconds kLongestWait{1000};

    // The file is written `writeDelay` after the last change; timers need the
    // thread's event loop, synchronize() does not.
    explicit Defaults(const QString &filePath, std::chrono::milliseconds writeDelay = kWriteDelay,
                      std::chrono::milliseconds longestWait = kLongestWait);
    // Writes what is still unwritten.
    ~Defaults();
    Defaults(const Defaults &) = delete;
    Defaults &operator=(const Defaults &) = delete;

    void setBool(const QString &key, bool value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);

    // The stored object as it reads back from the file, if the key exists.
    std::optional<QVariant> object(const QString &key) const;
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    // A string value unchanged, a number as its text; nothing for data or lists.
    std::optional<QString> string(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;

    QStringList allKeys() const;
    QString filePath() const;

    // Writes unwritten changes to the file now; true when the file holds every
    // value (also when nothing was unwritten).
    bool synchronize();
    bool hasUnwrittenChanges() const { return m_unwritten; }
    // How often this database has written its file.
    int fileWrites() const { return m_fileWrites; }

private:
    void changed();

    std::unique_ptr<QSettings> m_settings;
    QTimer m_writeTimer;
    QElapsedTimer m_unwrittenSince;
    std::chrono::milliseconds m_longestWait;
    bool m_unwritten = false;
    int m_fileWrites = 0;
};
