#include "platform/SingleInstance.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Runs `work` on another thread, as another program would, while this
// thread's event loop lets the running instance answer.
template <typename Result> Result besideTheLoop(std::function<Result()> work) {
    auto result = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.wait_for(0ms) == std::future_status::ready; }, 15000));
    return result.get();
}

bool requestSettings(SingleInstance &instance, int timeoutMs = 5000) {
    return besideTheLoop<bool>([&] { return instance.requestSettingsWindow(timeoutMs); });
}

// A socket file with no one behind it, as a killed program leaves one.
void leaveStaleSocket(const QString &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(std::size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const QString name = QStringLiteral("quorrivel-test");
};

} // namespace

TEST_F(SingleInstanceTest, ALaterStartFindsTheRunningOneAndGetsItsSettingsWindow) {
    SingleInstance running(dir.path(), name);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    QSignalSpy requests(&running, &SingleInstance::settingsWindowRequested);

    SingleInstance later(dir.path(), name);
    ASSERT_EQ(later.claim(), SingleInstance::Claim::alreadyTaken);
    EXPECT_TRUE(requestSettings(later));
    EXPECT_EQ(requests.count(), 1);
    // It can ask again; each request is one window request.
    EXPECT_TRUE(requestSettings(later));
    EXPECT_EQ(requests.count(), 2);
}

TEST_F(SingleInstanceTest, TheAnswerDoesNotWaitForTheWindowToBeBuilt) {
    SingleInstance running(dir.path(), name);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    // Building the settings window holds the loop for longer than the asking program waits.
    QObject::connect(&running, &SingleInstance::settingsWindowRequested, [] { QThread::msleep(1500); });
    SingleInstance later(dir.path(), name);
    EXPECT_TRUE(requestSettings(later, 1000));
}

TEST_F(SingleInstanceTest, OtherNamesAreOtherInstances) {
    SingleInstance running(dir.path(), name);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    SingleInstance otherDisplay(dir.path(), name + QStringLiteral("-other"));
    EXPECT_EQ(otherDisplay.claim(), SingleInstance::Claim::first);
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersAlone) {
    SingleInstance running(dir.path(), name);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    ASSERT_TRUE(QFile::exists(running.socketPath()));
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(running.socketPath()) & others);
}

TEST_F(SingleInstanceTest, AStaleSocketFileDoesNotBlockTheNextStart) {
    SingleInstance probe(dir.path(), name);
    leaveStaleSocket(probe.socketPath());

    SingleInstance running(dir.path(), name);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    QSignalSpy requests(&running, &SingleInstance::settingsWindowRequested);
    EXPECT_TRUE(requestSettings(probe));
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(SingleInstanceTest, TheClaimEndsWithItsHolder) {
    QString socketPath;
    {
        SingleInstance running(dir.path(), name);
        ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
        socketPath = running.socketPath();
    }
    EXPECT_FALSE(QFile::exists(socketPath));
    SingleInstance next(dir.path(), name);
    EXPECT_EQ(next.claim(), SingleInstance::Claim::first);
}

TEST_F(SingleInstanceTest, NobodyAnsweringIsReportedInTime) {
    SingleInstance alone(dir.path(), name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(requestSettings(alone, 300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(SingleInstanceTest, AnythingButTheSettingsRequestIsCutOffUnheard) {
    SingleInstance running(dir.path(), name);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    QSignalSpy requests(&running, &SingleInstance::settingsWindowRequested);
    const struct {
        const char *what;
        QByteArray sent;
    } cases[] = {
        {"another command", "quit\n"},
        {"the request without its line end, then silence", "open-settings"},
        {"a request padded with spaces", "open-settings   \n"},
        {"a long message", QByteArray(64 * 1024, 'x')},
        {"nothing at all", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = running.socketPath();
        const auto [answer, cutOff] = besideTheLoop<std::pair<QByteArray, bool>>([&] {
            QLocalSocket client;
            client.connectToServer(path);
            if (!client.waitForConnected(5000))
                return std::pair{QByteArray("not connected"), false};
            client.write(c.sent);
            client.waitForBytesWritten(5000);
            const bool closed = client.waitForDisconnected(5000);
            return std::pair{client.readAll(), closed};
        });
        EXPECT_TRUE(cutOff);
        EXPECT_EQ(answer, QByteArray());
        EXPECT_EQ(requests.count(), 0);
    }
}

TEST(SingleInstanceName, NamesTheUserAndTheXServer) {
    const QString name = SingleInstance::nameFor(QStringLiteral(":0"));
    EXPECT_EQ(name, QStringLiteral("quorrivel-%1-:0").arg(::getuid()));
    EXPECT_EQ(SingleInstance::nameFor(QStringLiteral(":0.1")), name); // another screen of the same server
    EXPECT_NE(SingleInstance::nameFor(QStringLiteral(":1")), name);
    EXPECT_NE(SingleInstance::nameFor(QStringLiteral(":10")), name);
    EXPECT_FALSE(SingleInstance::nameFor(QStringLiteral("/tmp/x/host:0")).contains(QLatin1Char('/')));
}
