#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

// The per-user defaults database: typed values under string keys, kept in an
// INI file ($XDG_CONFIG_HOME/Quorrivel/Quorrivel.conf). Every write reaches the
// disk at once; QSettings replaces the file atomically, so a crash never leaves
// half a file behind.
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

    explicit Defaults(const QString &filePath);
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

private:
    void flush();

    std::unique_ptr<QSettings> m_settings;
};
