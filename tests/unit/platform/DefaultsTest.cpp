#include "platform/Defaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("sub/Quorrivel.conf");
};

TEST_F(DefaultsTest, TypedValuesReadBackAndReachTheDiskAtOnce) {
    {
        Defaults d(path);
        d.setBool("b", true);
        d.setDouble("d", 0.1);
        d.setString("s", "hello, world");
        d.setData("j", R"({"red":1,"green":0.5})");
        EXPECT_TRUE(QFile::exists(path)); // no sync needed by the caller
    }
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

TEST(DefaultsPath, FollowsTheXdgConfigFolder) {
    EXPECT_EQ(Defaults::standardFilePath(),
              QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + "/Quorrivel/Quorrivel.conf");
}

} // namespace
