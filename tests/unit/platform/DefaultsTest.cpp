#include "platform/Defaults.h"
#include "platform/Diagnostics.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <random>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class DefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("sub/Quorrivel.conf");

    // What is on the disk, read past QSettings (which shares unwritten values
    // between its objects in one process).
    QByteArray onDisk() const { return onDiskAt(path); }
    static QByteArray onDiskAt(const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool onDiskHas(const QByteArray &line) const { return onDisk().split('\n').contains(line); }
};

TEST_F(DefaultsTest, TypedValuesReadBackAfterARestart) {
    {
        Defaults d(path);
        d.setBool("b", true);
        d.setDouble("d", 0.1);
        d.setString("s", "hello, world");
        d.setData("j", R"({"red":1,"green":0.5})");
    } // written when the database closes, with no event loop turning
    Defaults d(path);
    EXPECT_EQ(d.boolValue("b"), true);
    EXPECT_EQ(d.doubleValue("d"), 0.1);
    EXPECT_EQ(d.string("s"), "hello, world");
    EXPECT_EQ(d.data("j"), QByteArray(R"({"red":1,"green":0.5})"));
    EXPECT_EQ(d.allKeys().size(), 4);
}

TEST_F(DefaultsTest, LookupsGiveNothingForOtherKinds) {
    Defaults d(path);
    d.setString("text", "abc");
    d.setData("data", "abc");
    d.setDouble("number", 5);
    d.setBool("flag", false);

    EXPECT_FALSE(d.boolValue("text"));
    EXPECT_FALSE(d.boolValue("number"));
    EXPECT_FALSE(d.doubleValue("text"));
    EXPECT_FALSE(d.doubleValue("flag"));
    EXPECT_FALSE(d.string("data"));
    EXPECT_FALSE(d.data("text"));
    EXPECT_EQ(d.string("number"), "5"); // a number reads as its text
    EXPECT_FALSE(d.object("missing"));
    EXPECT_FALSE(d.doubleValue("missing"));

    d.setString("nan", "nan");
    d.setString("inf", "-inf");
    d.setString("huge", "1e400");
    EXPECT_FALSE(d.doubleValue("nan"));
    EXPECT_FALSE(d.doubleValue("inf"));
    EXPECT_FALSE(d.doubleValue("huge"));
    d.remove("text");
    EXPECT_FALSE(d.object("text"));
}

TEST_F(DefaultsTest, DoublesRoundTripExactly) {
    Defaults d(path);
    for (double v : {1.0 / 3.0, -0.0, 1e-300, 123456789.123456789, 0.29}) {
        d.setDouble("v", v);
        EXPECT_EQ(d.doubleValue("v"), v);
    }
}

TEST_F(DefaultsTest, ValuesHoldAtOnceAndReachTheFileWhenChangesPause) {
    Defaults d(path);
    d.setDouble("width", 4);
    d.setBool("on", true);
    EXPECT_EQ(d.doubleValue("width"), 4.0);
    EXPECT_EQ(d.boolValue("on"), true);
    EXPECT_TRUE(d.hasUnwrittenChanges());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(d.fileWrites(), 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return onDiskHas("width=4"); }, 5000));
    EXPECT_TRUE(onDiskHas("on=true"));
    EXPECT_FALSE(d.hasUnwrittenChanges());
    EXPECT_EQ(d.fileWrites(), 1); // both changes in one write

    d.remove("on");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !onDisk().contains("on="); }, 5000));
    EXPECT_EQ(d.fileWrites(), 2);

    // Nothing unwritten: synchronizing writes nothing.
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(d.fileWrites(), 2);
}

TEST_F(DefaultsTest, SynchronizeWritesAtOnce) {
    Defaults d(path, 1h); // no timer would write it in this test
    d.setString("s", "x");
    EXPECT_FALSE(onDiskHas("s=x"));
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(onDiskHas("s=x"));
    EXPECT_EQ(d.fileWrites(), 1);
    EXPECT_FALSE(d.hasUnwrittenChanges());
}

// A burst of changes, each in its own turn of the event loop as a drag's mouse
// moves are, costs one write, not one per change.
TEST_F(DefaultsTest, ABurstOfChangesIsOneWrite) {
    Defaults d(path);
    for (int step = 1; step <= 100; ++step) {
        d.setDouble("width", step);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return onDiskHas("width=100"); }, 5000));
    // Two when the loop above outlasted the longest wait on a slow machine.
    EXPECT_LE(d.fileWrites(), 2);
}

// Changes that never pause still reach the file within the longest wait.
TEST_F(DefaultsTest, ChangesThatGoOnAreWrittenWhileTheyGoOn) {
    Defaults d(path, 200ms, 600ms);
    QElapsedTimer elapsed;
    elapsed.start();
    for (int step = 1; d.fileWrites() == 0 && elapsed.elapsed() < 10000; ++step) {
        d.setDouble("width", step);
        QTest::qWait(20); // well inside the delay, so each change moves the write back
    }
    EXPECT_GE(d.fileWrites(), 1);
    EXPECT_TRUE(onDisk().contains("width="));
}

TEST_F(DefaultsTest, AFileThatCannotBeWrittenStaysUnwritten) {
    QFile blocker(dir.filePath("plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder would have to be
    blocker.close();
    Defaults d(dir.filePath("plain/Quorrivel.conf"), 1h);
    d.setBool("b", true);
    EXPECT_FALSE(d.synchronize());
    EXPECT_TRUE(d.hasUnwrittenChanges());
    EXPECT_EQ(d.boolValue("b"), true); // the value still holds in memory
}

// The lines the store prints, caught for the length of a test.
class PrintedLines {
public:
    PrintedLines() {
        Diagnostics::setSink([this](const QString &line) { lines.append(line); });
    }
    ~PrintedLines() { Diagnostics::setSink({}); }
    QStringList lines;
};

// Writes that fail as they do on a full disk.
bool writeToAFullDisk(int, const QByteArray &) {
    errno = ENOSPC;
    return false;
}

// The start of the line that says a write failed.
QString notSaved(const QString &file) {
    return QStringLiteral("Settings could not be saved to %1: ").arg(file);
}

TEST_F(DefaultsTest, AFailedWriteLeavesTheOldFileWholeAndIsReportedOnceUntilAWriteSucceeds) {
    PrintedLines printed;
    Defaults d(path, 1h);
    d.setString("s", "old");
    ASSERT_TRUE(d.synchronize());
    const QByteArray before = onDisk();
    const auto failWrites = [&] { d.setTextWriter(writeToAFullDisk); };

    failWrites();
    d.setString("s", "new");
    EXPECT_FALSE(d.synchronize());
    d.setBool("b", true);
    EXPECT_FALSE(d.synchronize()); // tried again, said no more
    EXPECT_EQ(onDisk(), before);
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden), QStringList{"Quorrivel.conf"})
        << "the temporary file is removed";
    EXPECT_EQ(printed.lines, QStringList{notSaved(path) + "No space left on device"});
    EXPECT_TRUE(d.hasUnwrittenChanges());
    EXPECT_EQ(d.string("s"), "new"); // the values hold in memory
    EXPECT_EQ(d.fileWrites(), 1);

    // The disk has room again: the next write takes every value there.
    d.setTextWriter({});
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(onDiskHas("s=new"));
    EXPECT_TRUE(onDiskHas("b=true"));
    EXPECT_EQ(printed.lines.size(), 1);

    // A failure after a success is news again.
    failWrites();
    d.setString("s", "newer");
    EXPECT_FALSE(d.synchronize());
    EXPECT_EQ(printed.lines.size(), 2);
    EXPECT_TRUE(onDiskHas("s=new"));
}

// A real full file system: a small tmpfs in a mount namespace of a child
// process, filled up, then given back one page, as a disk fills and frees.
TEST_F(DefaultsTest, OnAFullFileSystemTheFileIsTheOldOneOrTheWholeNewOne) {
    const QString mountPoint = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const auto outcome = test::inChildProcess([&]() -> QString {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=32k") != 0)
            return QStringLiteral("skip: no tmpfs can be mounted here (%1)").arg(std::strerror(errno));
        QStringList lines;
        Diagnostics::setSink([&](const QString &line) { lines.append(line); });
        const QString file = mountPoint + "/Quorrivel.conf";
        const auto read = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
        };
        Defaults d(file, 1h);
        for (int i = 0; i < 40; ++i)
            d.setString(QStringLiteral("key%1").arg(i), QStringLiteral("value %1").arg(i));
        if (!d.synchronize())
            return QStringLiteral("the first write failed: %1").arg(lines.join('|'));
        const QByteArray before = read();

        // Fill the rest of the file system.
        const int filler =
            ::open(QFile::encodeName(mountPoint + "/filler").constData(), O_WRONLY | O_CREAT, 0600);
        const QByteArray page(4096, 'f');
        while (::write(filler, page.constData(), std::size_t(page.size())) > 0) {
        }
        d.setString("long", QString(6000, 'x'));
        if (d.synchronize())
            return QStringLiteral("a write on a full file system succeeded");
        if (read() != before)
            return QStringLiteral("after a write on a full disk the file holds: %1")
                .arg(QString::fromUtf8(read()));

        // One page free again: too little for the new text.
        if (::ftruncate(filler, ::lseek(filler, 0, SEEK_END) - page.size()) != 0)
            return QStringLiteral("cannot free a page");
        d.setString("more", "y");
        if (!d.synchronize() && read() != before)
            return QStringLiteral("with one page free the file holds: %1").arg(QString::fromUtf8(read()));
        ::close(filler);
        ::unlink(QFile::encodeName(mountPoint + "/filler").constData());
        if (!d.synchronize())
            return QStringLiteral("a write with room failed");
        if (!read().contains("\nlong=xxx") || !read().contains("\nmore=y\n"))
            return QStringLiteral("with room the file holds: %1").arg(QString::fromUtf8(read()));
        if (lines.size() != 1 || !lines[0].startsWith(notSaved(file)))
            return QStringLiteral("printed: %1").arg(lines.join('|'));
        return QString();
    });
    ASSERT_TRUE(outcome.finished) << outcome.report.toStdString();
    if (outcome.report.startsWith("skip:"))
        GTEST_SKIP() << outcome.report.toStdString();
    EXPECT_EQ(outcome.report.toStdString(), "");
}

// As an ordinary user (the tests may run as root, whom no permission stops).
TEST_F(DefaultsTest, AFileOrFolderThatCannotBeWrittenIsReportedOnce) {
    const struct {
        const char *what;
        QFile::Permissions file, folder;
    } cases[] = {
        {"a read-only file", QFile::ReadOwner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
        {"a read-only folder", QFile::ReadOwner | QFile::WriteOwner, QFile::ReadOwner | QFile::ExeOwner},
    };
    // Only the folder's owner may enter it, and the child has to.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ExeGroup | QFile::ExeOther));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(c.what);
        const QString file = folder + "/Quorrivel.conf";
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[General]\ns=old\n");
        }
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), test::kNobody, test::kNobody), 0);
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), test::kNobody, test::kNobody), 0);
        }
        ASSERT_TRUE(QFile::setPermissions(file, c.file));
        ASSERT_TRUE(QFile::setPermissions(folder, c.folder));

        const auto outcome = test::inChildProcess(
            [&] {
                PrintedLines printed;
                Defaults d(file, 1h);
                if (d.string("s") != "old")
                    return QStringLiteral("the file was not read");
                d.setString("s", "new");
                const bool first = d.synchronize();
                d.setString("t", "x");
                const bool second = d.synchronize();
                if (first || second || d.string("s") != "new")
                    return QStringLiteral("a write succeeded, or the value was lost");
                return printed.lines.join('\n');
            },
            std::chrono::seconds(20), test::kNobody);
        ASSERT_TRUE(outcome.finished) << outcome.report.toStdString();
        EXPECT_EQ(outcome.report.count('\n'), 0) << outcome.report.toStdString();
        EXPECT_TRUE(outcome.report.startsWith(notSaved(file))) << outcome.report.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("[General]\ns=old\n"));
        QFile::setPermissions(folder,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); // so it can be removed
    }
}

// A FIFO would hold the start-up for ever; a folder or a device is no settings
// file either. Run in a child process that is stopped if it waits.
TEST_F(DefaultsTest, WhatIsNotARegularFileIsNeitherReadNorReplaced) {
    const struct {
        const char *what;
        std::function<bool(const QString &)> make;
        mode_t kind;
    } cases[] = {
        {"a FIFO", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         S_IFIFO},
        {"a folder", [](const QString &p) { return QDir().mkpath(p); }, S_IFDIR},
        {"a link to a device", [](const QString &p) { return QFile::link("/dev/null", p); }, S_IFCHR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("%1/Quorrivel.conf").arg(c.what));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(c.make(file));
        const auto outcome = test::inChildProcess(
            [&] {
                PrintedLines printed;
                Defaults d(file, 1h);
                if (!d.allKeys().isEmpty())
                    return QStringLiteral("something was read");
                d.setBool("b", true);
                if (d.synchronize() || d.boolValue("b") != true)
                    return QStringLiteral("a write succeeded, or the value was lost");
                return printed.lines.join('\n');
            },
            std::chrono::seconds(10));
        ASSERT_TRUE(outcome.finished) << outcome.report.toStdString();
        EXPECT_EQ(outcome.report.toStdString(),
                  QStringLiteral(
                      "Settings file %1 is not a regular file: it is not read, and settings are not saved")
                      .arg(file)
                      .toStdString());
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & S_IFMT, c.kind);
    }
}

const QByteArray kUserSettings = "[General]\nhaloSize=77\nlineWidth=9\nselectedTool=highlighter\n";

// A file that is there but cannot be read may hold the user's settings all the
// same: the defaults hold for the run, and the file stays as it is.
TEST_F(DefaultsTest, AFileThatCannotBeReadIsNeitherUsedNorReplaced) {
    // Only the folder's owner may enter it, and the child has to.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ExeGroup | QFile::ExeOther));
    const struct {
        const char *what;
        std::function<bool(const QString &)> make;
        int error;
        std::optional<uid_t> asUser;
    } cases[] = {
        // As an ordinary user: no permission stops root.
        {"a file only its owner may write",
         [](const QString &p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write(kUserSettings) == kUserSettings.size() &&
                    (::geteuid() != 0 || ::chown(QFile::encodeName(p).constData(), test::kNobody, 0) == 0) &&
                    f.setPermissions(QFile::WriteOwner);
         },
         EACCES, test::kNobody},
        // Reading a process's memory at address 0 fails as a failing disk does.
        {"a file whose reads fail", [](const QString &p) { return QFile::link("/proc/self/mem", p); }, EIO,
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(c.what);
        const QString file = folder + "/Quorrivel.conf";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(c.make(file));
        // The folder is the child's: what keeps the file is the store, not a permission.
        if (c.asUser && ::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), *c.asUser, 0), 0);
        }
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &before), 0);

        const auto outcome = test::inChildProcess(
            [&] {
                PrintedLines printed;
                Defaults d(file, 1h);
                if (!d.allKeys().isEmpty())
                    return QStringLiteral("something was read");
                d.setDouble("lineWidth", 4);
                if (d.synchronize() || d.doubleValue("lineWidth") != 4.0)
                    return QStringLiteral("a write succeeded, or the value was lost");
                return printed.lines.join('\n');
            },
            std::chrono::seconds(20), c.asUser);
        ASSERT_TRUE(outcome.finished) << outcome.report.toStdString();
        EXPECT_EQ(outcome.report.toStdString(),
                  QStringLiteral("Settings file %1 cannot be read (%2): it is left as it is, and settings "
                                 "are not saved")
                      .arg(file, QString::fromLocal8Bit(std::strerror(c.error)))
                      .toStdString());
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISREG(after.st_mode)) {
            ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
            EXPECT_EQ(onDiskAt(file).toStdString(), kUserSettings.toStdString());
        } else {
            EXPECT_EQ(QFile::symLinkTarget(file), "/proc/self/mem");
        }
    }
}

// QSettings' own reader takes a file: the text must reach it without a
// temporary file in TMPDIR, which may be full or read-only (a mount namespace
// of a child process gives it a tmpfs of its own).
TEST_F(DefaultsTest, ATemporaryFolderThatIsFullOrReadOnlyLosesNoSetting) {
    const struct {
        const char *what;
        unsigned long flags;
        bool fill;
    } cases[] = {
        {"a full temporary folder", 0, true},
        {"a read-only temporary folder", MS_RDONLY, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString tmp = dir.filePath(QStringLiteral("%1/tmp").arg(c.what));
        const QString file = dir.filePath(QStringLiteral("%1/Quorrivel.conf").arg(c.what));
        ASSERT_TRUE(QDir().mkpath(tmp));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kUserSettings);
        }
        const auto outcome = test::inChildProcess([&]() -> QString {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", QFile::encodeName(tmp).constData(), "tmpfs", c.flags, "size=16k") != 0)
                return QStringLiteral("skip: no tmpfs can be mounted here (%1)").arg(std::strerror(errno));
            if (c.fill) {
                const int filler =
                    ::open(QFile::encodeName(tmp + "/filler").constData(), O_WRONLY | O_CREAT, 0600);
                const QByteArray page(4096, 'f');
                while (::write(filler, page.constData(), std::size_t(page.size())) > 0) {
                }
                ::close(filler);
            }
            qputenv("TMPDIR", QFile::encodeName(tmp));
            if (QDir::tempPath() != tmp)
                return QStringLiteral("the temporary folder is %1").arg(QDir::tempPath());
            PrintedLines printed;
            Defaults d(file, 1h);
            d.setBool("isAnnotationEnabled", true);
            if (!d.synchronize())
                return QStringLiteral("the write failed: %1").arg(printed.lines.join('|'));
            return printed.lines.join('|');
        });
        ASSERT_TRUE(outcome.finished) << outcome.report.toStdString();
        if (outcome.report.startsWith("skip:"))
            GTEST_SKIP() << outcome.report.toStdString();
        EXPECT_EQ(outcome.report.toStdString(), "");
        EXPECT_EQ(onDiskAt(file).toStdString(),
                  "[General]\nhaloSize=77\nisAnnotationEnabled=true\nlineWidth=9\n"
                  "selectedTool=highlighter\n");
    }
}

void writeFile(const QString &file, const QByteArray &text) {
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text), text.size());
}

// A file changed by hand while the program runs: a write takes the program's
// own changes to the file as it is then; keys it did not touch keep what the
// file has. The values in use are those of the start.
TEST_F(DefaultsTest, AWriteKeepsWhatWasChangedElsewhere) {
    writeFile(path, "[General]\nhaloSize=40\nlineWidth=4\nselectedTool=pen\n\n[Window]\nx=1\ny=2\n");
    Defaults d(path, 1h);
    writeFile(path, "[General]\nextra=added by hand\nhaloSize=40\nlineWidth=9\nselectedTool=marker\n\n"
                    "[Other]\nz=3\n\n[Window]\nx=5\n");
    d.setString("selectedTool", "highlighter");
    d.setBool("isAnnotationEnabled", true);
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(onDisk().toStdString(),
              "[General]\nextra=added by hand\nhaloSize=40\nisAnnotationEnabled=true\n"
              "lineWidth=9\nselectedTool=highlighter\n\n[Other]\nz=3\n\n[Window]\nx=5\n");
    EXPECT_EQ(d.doubleValue("lineWidth"), 4.0);
    EXPECT_EQ(d.string("Window/y"), "2");
    EXPECT_FALSE(d.object("extra"));

    // Once written, a change is not written again: the next write takes the
    // file's value of it, as another program may have set it since.
    writeFile(path, "[General]\nisAnnotationEnabled=false\nselectedTool=pen\n");
    d.setDouble("haloSize", 50);
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(onDisk().toStdString(),
              "[General]\nhaloSize=50\nisAnnotationEnabled=false\nselectedTool=pen\n");

    // A removal takes the key and its group from the file as it is.
    writeFile(path, "[General]\nWindow=w\nhaloSize=50\n\n[Window]\nnew=1\n\n[Windows]\nkept=1\n");
    d.remove("Window");
    d.setString("Window/after", "set after the removal");
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(onDisk().toStdString(),
              "[General]\nhaloSize=50\n\n[Window]\nafter=set after the removal\n\n[Windows]\nkept=1\n");
}

// Two stores on one file, as two programs on two displays have: neither
// undoes the other's change.
TEST_F(DefaultsTest, TwoStoresOnOneFileKeepEachOthersChanges) {
    Defaults first(path, 1h);
    Defaults second(path, 1h);
    first.setDouble("lineWidth", 9);
    second.setDouble("spotlightRadius", 300);
    ASSERT_TRUE(first.synchronize());
    ASSERT_TRUE(second.synchronize());
    first.setBool("isWhiteboardMode", true);
    ASSERT_TRUE(first.synchronize());
    EXPECT_EQ(onDisk().toStdString(), "[General]\nisWhiteboardMode=true\nlineWidth=9\nspotlightRadius=300\n");
}

// Two processes writing at the same moments, over and over, each its own
// keys: their writes take turns, so none is lost.
TEST_F(DefaultsTest, TwoProgramsWritingAtOnceLoseNoChange) {
    writeFile(path, "");
    constexpr int kWrites = 150;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (const char *name : {"first", "second"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(60);
            ::close(go[1]);
            char start;
            (void)::read(go[0], &start, 1); // both begin together
            Defaults d(path, 1h);
            for (int i = 0; i < kWrites; ++i) {
                d.setDouble(QStringLiteral("%1/%2").arg(name).arg(i), i);
                d.synchronize(); // gives up while the other writes, keeping the change for later
            }
            // The last write waits for the other's, as the program's does.
            ::_exit(d.synchronize(Defaults::kLastWriteLockWait) ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]); // lets both go
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed or the child died";
    }
    const Defaults d(path, 1h);
    EXPECT_EQ(d.allKeys().size(), 2 * kWrites);
}

// A file that cannot be read when a write comes (its read permission taken
// away, a FIFO put in its place) is not replaced: the keys in it would be
// lost. The line names the file and the cause.
TEST_F(DefaultsTest, AFileThatCannotBeReadAtAWriteIsNotReplaced) {
    // Only the folder's owner may enter it, and the child has to.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ExeGroup | QFile::ExeOther));
    const struct {
        const char *what;
        std::function<bool(const QByteArray &)> change;
        QString reason;
    } cases[] = {
        {"its read permission taken", [](const QByteArray &p) { return ::chmod(p.constData(), 0200) == 0; },
         "it cannot be read (Permission denied)"},
        {"a FIFO in its place",
         [](const QByteArray &p) {
             return ::unlink(p.constData()) == 0 && ::mkfifo(p.constData(), 0600) == 0;
         },
         "it is not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(c.what);
        const QString file = folder + "/Quorrivel.conf";
        writeFile(file, kUserSettings);
        if (::geteuid() == 0) { // as an ordinary user: no permission stops root
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), test::kNobody, test::kNobody), 0);
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), test::kNobody, test::kNobody), 0);
        }
        const auto outcome = test::inChildProcess(
            [&] {
                PrintedLines printed;
                Defaults d(file, 1h);
                if (d.doubleValue("haloSize") != 77.0)
                    return QStringLiteral("the file was not read");
                if (!c.change(QFile::encodeName(file)))
                    return QStringLiteral("cannot change the file: %1").arg(std::strerror(errno));
                d.setDouble("lineWidth", 4);
                if (d.synchronize() || d.doubleValue("lineWidth") != 4.0)
                    return QStringLiteral("a write succeeded, or the value was lost");
                return printed.lines.join('|');
            },
            std::chrono::seconds(20), test::kNobody);
        ASSERT_TRUE(outcome.finished) << outcome.report.toStdString();
        EXPECT_EQ(outcome.report, notSaved(file) + c.reason);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
        if (S_ISREG(status.st_mode)) {
            ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
            EXPECT_EQ(onDiskAt(file), kUserSettings);
        } else {
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        }
    }
}

// Reading needs no /proc and no file in memory: a child process with /proc
// hidden (a mount namespace of its own), or whose memfd_create() calls fail
// as under a seccomp filter, reads its file, writes it and reads it again.
TEST_F(DefaultsTest, AFileIsReadWithoutProcAndWithoutMemoryFiles) {
    const struct {
        const char *what;
        bool hideProc;
        bool refuseMemoryFiles;
    } cases[] = {
        {"/proc hidden", true, false},
        {"memfd_create() refused", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("%1/Quorrivel.conf").arg(&c - cases));
        const QString fresh = dir.filePath(QStringLiteral("%1/fresh/Quorrivel.conf").arg(&c - cases));
        writeFile(file, kUserSettings);
        const auto outcome = test::inChildProcess([&]() -> QString {
            if (c.hideProc && (::unshare(CLONE_NEWNS) != 0 ||
                               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                               ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0))
                return QStringLiteral("skip: /proc cannot be hidden here (%1)").arg(std::strerror(errno));
            if (c.refuseMemoryFiles) {
                sock_filter filter[] = {
                    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 0, 1),
                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                };
                const sock_fprog program{std::size(filter), filter};
                if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                    return QStringLiteral("skip: no seccomp filter here (%1)").arg(std::strerror(errno));
                if (::syscall(__NR_memfd_create, "test", 0) >= 0 || errno != ENOSYS)
                    return QStringLiteral("memfd_create() still works");
            }
            QStringList lines;
            Diagnostics::setSink([&](const QString &line) { lines.append(line); });
            {
                Defaults d(file, 1h);
                if (d.doubleValue("haloSize") != 77.0 || d.string("selectedTool") != "highlighter")
                    return QStringLiteral("read: %1").arg(d.allKeys().join(' '));
                d.setDouble("lineWidth", 12);
                if (!d.synchronize())
                    return QStringLiteral("the write failed: %1").arg(lines.join('|'));
            }
            {
                Defaults d(fresh, 1h); // no file yet: written, then read at the next start
                d.setBool("isAnnotationEnabled", true);
            }
            if (Defaults(fresh, 1h).boolValue("isAnnotationEnabled") != true ||
                Defaults(file, 1h).doubleValue("lineWidth") != 12.0)
                return QStringLiteral("what was written does not read back: %1").arg(lines.join('|'));
            return lines.join('|');
        });
        ASSERT_TRUE(outcome.finished) << outcome.report.toStdString();
        if (outcome.report.startsWith("skip:"))
            GTEST_SKIP() << outcome.report.toStdString();
        EXPECT_EQ(outcome.report.toStdString(), "");
        EXPECT_EQ(onDiskAt(file).toStdString(),
                  "[General]\nhaloSize=77\nlineWidth=12\nselectedTool=highlighter\n");
    }
}

// A file that reads only in part is kept beside it, once, before the first
// write replaces it; what could be read of it holds.
TEST_F(DefaultsTest, AFileThatReadsOnlyInPartIsKeptBeforeItIsReplaced) {
    QByteArray randomBytes;
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i)
        randomBytes += char(random() % 256);
    const struct {
        const char *what;
        QByteArray text;
        QByteArray afterWrite;
    } cases[] = {
        {"random bytes", randomBytes, {}},
        {"a file cut off in a line", kUserSettings.left(kUserSettings.indexOf("selectedTool") + 6),
         "[General]\nhaloSize=77\nisAnnotationEnabled=true\nlineWidth=9\n"},
        {"NUL bytes", QByteArray(4096, '\0'), "[General]\nisAnnotationEnabled=true\n"},
        {"a section header cut off", kUserSettings + "[Window",
         "[General]\nhaloSize=77\nisAnnotationEnabled=true\n"
         "lineWidth=9\nselectedTool=highlighter\n"},
        {"text that is not UTF-8", "[General]\nnote=caf\xe9\n",
         "[General]\nisAnnotationEnabled=true\nnote=caf\n"}, // a lead byte at the end is dropped
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("%1/Quorrivel.conf").arg(c.what));
        const QString copy = file + ".damaged";
        writeFile(file, c.text);
        PrintedLines printed;
        Defaults d(file, 1h);
        EXPECT_FALSE(QFile::exists(copy)) << "kept before anything was written";
        d.setBool("isAnnotationEnabled", true);
        ASSERT_TRUE(d.synchronize()) << printed.lines.join('|').toStdString();
        EXPECT_EQ(onDiskAt(copy), c.text);
        EXPECT_EQ(printed.lines,
                  QStringList{QStringLiteral(
                                  "Settings file %1 could be read only in part: it is kept as it was in %2")
                                  .arg(file, copy)});
        if (!c.afterWrite.isEmpty()) {
            EXPECT_EQ(onDiskAt(file).toStdString(), c.afterWrite.toStdString());
        }
        EXPECT_EQ(Defaults(file, 1h).boolValue("isAnnotationEnabled"), true);

        // The file is whole now: the next write keeps no copy.
        d.setBool("isAnnotationEnabled", false);
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(onDiskAt(copy), c.text);
        EXPECT_EQ(printed.lines.size(), 1);
    }
    // A whole file is kept nowhere, also one that an editor began with a byte order mark.
    for (const QByteArray &whole : {kUserSettings, "\xef\xbb\xbf" + kUserSettings,
                                    "\xef\xbb\xbf\r\n" + QByteArray(kUserSettings).replace("\n", "\r\n")}) {
        SCOPED_TRACE(whole.toPercentEncoding().toStdString());
        writeFile(path, whole);
        PrintedLines printed;
        Defaults d(path, 1h);
        EXPECT_EQ(d.doubleValue("lineWidth"), 9.0);
        d.setBool("isAnnotationEnabled", true);
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"Quorrivel.conf"});
        EXPECT_EQ(printed.lines, QStringList());
        EXPECT_EQ(Defaults(path, 1h).string("selectedTool"), "highlighter");
    }
}

// Each damaged text gets a copy of its own, named in its line; no copy is
// ever replaced, whether the damage comes in one run or at a later start.
TEST_F(DefaultsTest, EveryDamagedFileIsKeptUnderANameOfItsOwn) {
    PrintedLines printed;
    const QStringList copies = {path + ".damaged", path + ".damaged-2", path + ".damaged-3"};
    const auto keptLine = [&](const QString &copy) {
        return QStringLiteral("Settings file %1 could be read only in part: it is kept as it was in %2")
            .arg(path, copy);
    };
    writeFile(path, "first damage\n");
    {
        Defaults d(path, 1h);
        d.setBool("a", true);
        ASSERT_TRUE(d.synchronize());
        writeFile(path, "[General]\na=true\nsecond damage\n"); // damaged again while it runs
        d.setBool("b", true);
        ASSERT_TRUE(d.synchronize());
    }
    writeFile(path, "[General]\na=true\nthird damage\n");
    Defaults d(path, 1h);
    d.setBool("c", true);
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(onDiskAt(copies[0]), "first damage\n");
    EXPECT_EQ(onDiskAt(copies[1]), "[General]\na=true\nsecond damage\n");
    EXPECT_EQ(onDiskAt(copies[2]), "[General]\na=true\nthird damage\n");
    EXPECT_EQ(printed.lines, (QStringList{keptLine(copies[0]), keptLine(copies[1]), keptLine(copies[2])}));
    EXPECT_TRUE(onDiskHas("a=true") && onDiskHas("c=true"));
}

// A damaged file is kept once, also when the write after the copy fails:
// the next write neither copies it again nor says so again.
TEST_F(DefaultsTest, ADamagedFileIsKeptOnceThoughTheFirstWriteFails) {
    const QByteArray damaged = "[General]\nlineWidth=9\nno equals sign\n";
    writeFile(path, damaged);
    PrintedLines printed;
    Defaults d(path, 1h);
    int writes = 0;
    d.setTextWriter([&](int fd, const QByteArray &text) {
        if (++writes == 1) // the copy goes, then the disk is full
            return static_cast<bool>(::write(fd, text.constData(), std::size_t(text.size())) == text.size());
        return writeToAFullDisk(fd, text);
    });
    d.setBool("isAnnotationEnabled", true);
    EXPECT_FALSE(d.synchronize());
    d.setTextWriter({});
    d.setBool("isWhiteboardMode", true);
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(onDiskAt(path + ".damaged"), damaged);
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"Quorrivel.conf", "Quorrivel.conf.damaged"}));
    EXPECT_EQ(printed.lines,
              (QStringList{QStringLiteral("Settings file %1 could be read only in part: it is kept as it was in %2")
                               .arg(path, path + ".damaged"),
                           notSaved(path) + "No space left on device"}));
    EXPECT_TRUE(onDiskHas("isAnnotationEnabled=true") && onDiskHas("isWhiteboardMode=true"));
}

// The folder's lock held by another program: a write neither waits for it
// nor says anything; it is tried again until the lock is free, and the change
// lands with no other change. Only the last write waits, for a bounded time,
// and then says which file is not saved.
TEST_F(DefaultsTest, AHeldLockNeverHoldsAWriteUpAndTheChangeLandsOnceItIsFree) {
    PrintedLines printed;
    Defaults d(path, 20ms);
    d.setString("s", "old");
    ASSERT_TRUE(d.synchronize());
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    int lock = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    d.setString("s", "new");
    EXPECT_FALSE(d.synchronize());
    EXPECT_TRUE(d.isWriteScheduled()) << "no try again";
    EXPECT_TRUE(d.hasUnwrittenChanges());
    QTest::qWait(100); // tries on the timer, in vain
    EXPECT_TRUE(onDiskHas("s=old"));
    EXPECT_TRUE(d.isWriteScheduled());
    EXPECT_EQ(printed.lines, QStringList());

    ::close(lock); // free: the write goes through with no further change
    EXPECT_TRUE(QTest::qWaitFor([&] { return onDiskHas("s=new"); }, 5000));
    EXPECT_FALSE(d.hasUnwrittenChanges());
    EXPECT_EQ(printed.lines, QStringList());

    // The last write, the lock held all along: one line once the wait is over.
    lock = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    d.setString("s", "last");
    EXPECT_FALSE(d.synchronize(50ms));
    EXPECT_EQ(printed.lines, QStringList{notSaved(path) + "another program is saving it"});
    EXPECT_TRUE(onDiskHas("s=new"));

    // The lock freed while the last write waits: it goes through.
    std::thread other([lock] {
        std::this_thread::sleep_for(100ms);
        ::close(lock);
    });
    EXPECT_TRUE(d.synchronize(Defaults::kLastWriteLockWait));
    other.join();
    EXPECT_TRUE(onDiskHas("s=last"));
    EXPECT_EQ(printed.lines.size(), 1);
}

// A write killed between making its new file and renaming it leaves that
// file behind: the next start removes it, and nothing but such files.
TEST_F(DefaultsTest, TheNextStartRemovesWhatAKilledWriteLeftBehind) {
    writeFile(path, kUserSettings);
    const QString folder = QFileInfo(path).path();
    const auto outcome = test::inChildProcess([&] {
        Defaults d(path, 1h);
        d.setTextWriter([](int fd, const QByteArray &text) {
            (void)::write(fd, text.constData(), std::size_t(text.size() / 2));
            ::raise(SIGKILL);
            return false;
        });
        d.setDouble("lineWidth", 5);
        d.synchronize();
        return QStringLiteral("not killed");
    });
    ASSERT_FALSE(outcome.finished) << outcome.report.toStdString();
    const QStringList leftovers = QDir(folder).entryList({"Quorrivel.conf.*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(leftovers.size(), 1);
    EXPECT_EQ(onDisk(), kUserSettings);

    // Names of other forms, a link, a folder and another user's file stay.
    // (Exactly six letters or digits: not five, not seven, not other characters.)
    const QStringList others = {"Quorrivel.conf.backup",         "Quorrivel.conf.saving-Ab12C",
                                "Quorrivel.conf.saving-Ab12Cd7", "Quorrivel.conf.saving-Ab-12C",
                                "Quorrivel.conf.saving-Ab12C.",  "Quorrivel.conf.saving-Ab12Cd.txt",
                                "Other.conf.saving-Ab12Cd"};
    for (const QString &name : others)
        writeFile(QDir(folder).filePath(name), "mine");
    ASSERT_TRUE(QFile::link(QDir(folder).filePath("Quorrivel.conf.backup"),
                            QDir(folder).filePath("Quorrivel.conf.saving-Link00")));
    ASSERT_TRUE(QDir(folder).mkdir("Quorrivel.conf.saving-Folder"));
    writeFile(QDir(folder).filePath("Quorrivel.conf.saving-Nobody"), "theirs");
    if (::geteuid() == 0) {
        ASSERT_EQ(
            ::chown(QFile::encodeName(QDir(folder).filePath("Quorrivel.conf.saving-Nobody")).constData(),
                    test::kNobody, test::kNobody),
            0);
    }
    QStringList expected = others + QStringList{"Quorrivel.conf", "Quorrivel.conf.saving-Link00",
                                                "Quorrivel.conf.saving-Folder"};
    if (::geteuid() == 0)
        expected.append("Quorrivel.conf.saving-Nobody");
    else
        QFile::remove(QDir(folder).filePath("Quorrivel.conf.saving-Nobody")); // one's own after all
    expected.sort();

    // While another program writes (it holds the folder's lock), its new
    // file is no leftover.
    {
        const int lock = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        const Defaults d(path, 1h);
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(leftovers[0])));
        ::close(lock);
    }
    const Defaults d(path, 1h);
    EXPECT_EQ(d.doubleValue("lineWidth"), 9.0);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              expected);
}

// QSettings hands out again what it read of a file while its name, size and
// modification time stay the same: files read one after the other, alike in
// all of those but their text, each read as they are.
TEST_F(DefaultsTest, FilesReadInQuickSuccessionEachReadAsTheyAre) {
    for (int i = 0; i < 20; ++i) {
        const QString file = dir.filePath(QStringLiteral("%1.conf").arg(i));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[General]\nv=%1\n").arg(i % 10).toUtf8());
        }
        const Defaults d(file, 1h);
        EXPECT_EQ(d.string("v"), QString::number(i % 10));
    }
}

// Files that QSettings wrote (every earlier version of the program) read the
// same, and a rewrite changes only what changed.
TEST_F(DefaultsTest, AFileQSettingsWroteLoadsTheSameAndIsRewrittenAsQSettingsWouldWriteIt) {
    const QString other = dir.filePath("other.conf");
    for (const QString &file : {path, other}) {
        QSettings old(file, QSettings::IniFormat);
        old.setValue("isAnnotationEnabled", "true");
        old.setValue("lineWidth", "4.5");
        old.setValue("selectedColor", QByteArray(R"({"red":0,"green":1,"blue":1,"alpha":1})"));
        old.setValue("note", "a, b; c = \"d\" \\ \u00e9\u4e2d");
        old.setValue("Window/geometry", QByteArray("\x01\x02\xff", 3));
        old.setValue("list", QStringList{"@@x", "y"}); // "@@@x, y": an item is "@" escaped as any value
        old.setValue("items", QStringList{"@Invalid()", "z"});
        old.sync();
        ASSERT_EQ(old.status(), QSettings::NoError);
    }
    Defaults d(path, 1h);
    EXPECT_EQ(d.boolValue("isAnnotationEnabled"), true);
    EXPECT_EQ(d.doubleValue("lineWidth"), 4.5);
    EXPECT_EQ(d.data("selectedColor"), QByteArray(R"({"red":0,"green":1,"blue":1,"alpha":1})"));
    EXPECT_EQ(d.string("note"), QString("a, b; c = \"d\" \\ \u00e9\u4e2d"));
    EXPECT_EQ(d.data("Window/geometry"), QByteArray("\x01\x02\xff", 3));
    EXPECT_EQ(d.object("list"), QVariant(QStringList{"@@x", "y"}));
    EXPECT_EQ(d.object("items"), QVariant(QStringList{"@Invalid()", "z"}));

    d.setDouble("lineWidth", 6);
    ASSERT_TRUE(d.synchronize());
    QSettings old(other, QSettings::IniFormat);
    old.setValue("lineWidth", "6");
    old.sync();
    QFile expected(other);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(onDisk(), expected.readAll());
}

TEST(DefaultsPath, FollowsTheXdgConfigFolder) {
    EXPECT_EQ(Defaults::standardFilePath(),
              QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + "/Quorrivel/Quorrivel.conf");
}

} // namespace
