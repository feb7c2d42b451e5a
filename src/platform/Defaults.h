#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>

// The per-user defaults database: typed values under string keys, kept in an
// INI file ($XDG_CONFIG_HOME/Quorrivel/Quorrivel.conf).
//
// A value holds the moment it is set: every lookup sees it. The file is
// written later, once changes pause for `writeDelay` (and at least every
// `longestWait` while they go on), or when synchronize() is called; a slider
// drag or a burst of toggles costs a few writes, not one per step; the owner
// synchronizes before the program ends.
//
// A write changes only what the program set or removed since its last write
// (setting a key to the value it holds while a StoringBack lives is no change):
// it reads the file as it is now (under a lock that every write of this
// program takes, so two programs sharing the file take turns) and applies
// those changes to it, so keys changed by hand or by another program keep
// their values. The values in use follow such a change at the next start.
//
// A write never waits for the lock: while another program holds it, the write
// is tried again `writeDelay` later, until it succeeds; only the last write
// before the program ends waits for it, for a bounded time.
//
// The file on disk is always the old one or the whole new one: the new text
// goes to a new file beside it ("<name>.saving-XXXXXX"), which replaces the
// old one only once every byte of it is known to be on the disk. A write that
// fails prints "Settings could not be saved to <file>: <reason>", once until
// a write succeeds (a busy lock only when it outlasts the last write); the
// values hold in memory and the next change or synchronize() tries again. A
// start removes such new files that a killed write left behind. A link to a
// regular file is followed: its file is replaced, the link stays.
//
// The file is read whole and parsed here (IniText), and only when it is a
// regular file: reading a FIFO would wait for a writer for ever. Only a
// missing file means "no settings yet". Anything else at its place (a FIFO,
// a device, a folder), and a file that cannot be opened or read whole, is
// left alone, written never for the rest of the run, and said so in one line;
// the defaults hold in memory. A file that reads only in part is kept as
// "<name>.damaged" (or, when that name is taken, "<name>.damaged-2", "-3"...;
// no copy is ever replaced) before a write replaces it, and said so in one
// line that names the copy.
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
    // How long the last write waits for another program's write to end.
    static constexpr std::chrono::milliseconds kLastWriteLockWait{2000};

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

    // While one lives, setting a key to the value it holds already (a number
    // to the number it reads as) is no change to write: a store that loads its
    // values and stores them back writes only those that loading changed.
    class StoringBack {
    public:
        explicit StoringBack(Defaults &defaults) : m_defaults(defaults) { m_defaults.m_storingBack = true; }
        ~StoringBack() { m_defaults.m_storingBack = false; }
        StoringBack(const StoringBack &) = delete;
        StoringBack &operator=(const StoringBack &) = delete;

    private:
        Defaults &m_defaults;
    };

    // Writes unwritten changes to the file now; true when the file holds every
    // value (also when nothing was unwritten). While another program holds the
    // lock, it waits up to `lockWait` for it; if still busy, the write is tried
    // again later, and said only when `lockWait` is not zero (the last write).
    bool synchronize(std::chrono::milliseconds lockWait = std::chrono::milliseconds::zero());
    bool hasUnwrittenChanges() const { return m_unwritten; }
    // Whether a write is due later (after changes, or to try a busy lock again).
    bool isWriteScheduled() const { return m_writeTimer.isActive(); }
    // How often this database has written its file.
    int fileWrites() const { return m_fileWrites; }

    // Writes a new file's text to its descriptor: true when all of it was
    // written, else false with errno saying why. Tests stand in one that
    // fails as on a full disk.
    using TextWriter = std::function<bool(int fd, const QByteArray &text)>;
    void setTextWriter(TextWriter writer);

private:
    void load();
    void set(const QString &key, const QVariant &value);
    void leaveFileAlone(const QString &problem);
    void changed();
    // synchronize(), with the timer left alone when `tryAgainLater` is false.
    bool save(std::chrono::milliseconds lockWait, bool tryAgainLater);
    struct WriteFailure {
        QString reason;
        bool lockBusy = false;
    };
    // Nothing when the file now holds every change, else why not.
    std::optional<WriteFailure> writeFile(std::chrono::milliseconds lockWait);
    // Keeps the text of a file that reads only in part under a name of its
    // own, once for each such text; nothing when kept, else why not.
    std::optional<QString> keepDamaged(const QByteArray &text);

    QString m_filePath;
    QMap<QString, QVariant> m_values;
    // What the program changed since its last write: keys set (their values
    // are those in m_values), and keys removed with their groups (a removal
    // comes before every set still here).
    QSet<QString> m_setKeys;
    QSet<QString> m_removedKeys;
    QByteArray m_keptDamaged;
    TextWriter m_writeText;
    QString m_reportedFailure; // the reason last said, until a write succeeds
    bool m_leftAlone = false;  // the file could not be read, so it is never written
    QTimer m_writeTimer;
    QElapsedTimer m_unwrittenSince;
    std::chrono::milliseconds m_longestWait;
    bool m_unwritten = false;
    bool m_storingBack = false;
    int m_fileWrites = 0;
};
