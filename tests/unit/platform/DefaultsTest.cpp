#include "platform/Defaults.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class DefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("sub/Quorrivel.conf");

    // What is on the disk, read past QSettings (which shares unwritten values
    // between its objects in one process).
    QByteArray onDisk() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

TEST(DefaultsPath, FollowsTheXdgConfigFolder) {
    EXPECT_EQ(Defaults::standardFilePath(),
              QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + "/Quorrivel/Quorrivel.conf");
}

} // namespace
