/*
 * Tests SingleInstance, which lets the first start under a name claim it in a folder and serve a
 * local socket, while a later start with that name finds it taken and asks the running one for its
 * settings window. Each exchange runs the asking side on a worker thread while this thread turns
 * the event loop, since the running instance can answer only from that loop. Other tests cover
 * stale socket files, the socket's permissions, the claim ending with its holder, refusing other
 * messages, names derived from the X display, and the private folder that holds lock and socket.
 */
#include "platform/SingleInstance.h"
#include "support/TestSupport.h"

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
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Runs `work` on another thread, as another program would, while this
// thread's event loop lets the running instance answer.
template <typename Result> Result besideTheLoop(std::function<Result()> work) {
    // std::launch::async forces a real thread; a deferred future would run the work only at get(),
    // on this thread, after the loop had stopped turning, so the running instance could never
    // answer.
    auto result = std::async(std::launch::async, std::move(work));
    // qWaitFor spins the event loop while polling the future with a zero wait, for up to 15
    // seconds; if that runs out the expectation fails, but get() below still blocks until the work
    // ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.wait_for(0ms) == std::future_status::ready; }, 15000));
    return result.get();
}

bool requestSettings(SingleInstance &instance, int timeoutMs = 5000) {
    // The reference capture is sound only because besideTheLoop returns after get(), so the
    // instance outlives the work on the other thread.
    return besideTheLoop<bool>([&] { return instance.requestSettingsWindow(timeoutMs); });
}

// A socket file with no one behind it, as a killed program leaves one.
void leaveStaleSocket(const QString &path) {
    // The socket is bound but never listened on, so the file exists and connections to it are
    // refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path must keep room for the terminating zero, which the zero-initialised address
    // supplies, so the name must be strictly shorter than the field.
    ASSERT_LT(std::size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    // Closing the descriptor does not unlink the bound file; the file outlives its socket, which
    // is what makes it stale.
    ASSERT_TRUE(QFile::exists(path));
}

class SingleInstanceTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, so locks and sockets from one test never meet
    // another's.
    QTemporaryDir dir;
    const QString name = QStringLiteral("quorrivel-test");
};

} // namespace

TEST_F(SingleInstanceTest, ALaterStartFindsTheRunningOneAndGetsItsSettingsWindow) {
    SingleInstance running(dir.path(), name);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    // The spy is attached after listen but before any request, so its count is exactly the number
    // of requests served.
    QSignalSpy requests(&running, &SingleInstance::settingsWindowRequested);

    SingleInstance later(dir.path(), name);
    // The later instance never listens; asking needs only an instance whose claim found the name
    // taken.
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
    // A different name in the same folder has its own lock and socket, so it claims first even
    // while the other runs.
    EXPECT_EQ(otherDisplay.claim(), SingleInstance::Claim::first);
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersAlone) {
    SingleInstance running(dir.path(), name);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    ASSERT_TRUE(QFile::exists(running.socketPath()));
    // Any group or other permission bit on the socket file fails the test.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(running.socketPath()) & others);
}

TEST_F(SingleInstanceTest, AStaleSocketFileDoesNotBlockTheNextStart) {
    // The probe never claims; it only supplies the socket path this folder and name give, and asks
    // later.
    SingleInstance probe(dir.path(), name);
    leaveStaleSocket(probe.socketPath());

    SingleInstance running(dir.path(), name);
    // The claim must succeed and listen must take the stale file's place rather than fail on it.
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    QSignalSpy requests(&running, &SingleInstance::settingsWindowRequested);
    // The probe, which never claimed, still reaches the new instance over the socket that replaced
    // the stale file.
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
    // Destroying the holder removes its socket file and frees the lock, so a new instance in the
    // same place claims first again.
    EXPECT_FALSE(QFile::exists(socketPath));
    SingleInstance next(dir.path(), name);
    EXPECT_EQ(next.claim(), SingleInstance::Claim::first);
}

TEST_F(SingleInstanceTest, NobodyAnsweringIsReportedInTime) {
    SingleInstance alone(dir.path(), name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(requestSettings(alone, 300));
    // With a 300 ms timeout, the failure must come well inside 3 seconds, not after a longer wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(SingleInstanceTest, AnythingButTheSettingsRequestIsCutOffUnheard) {
    SingleInstance running(dir.path(), name);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    QSignalSpy requests(&running, &SingleInstance::settingsWindowRequested);
    // Each case is a message other than the exact request line; the server must close the
    // connection without writing anything and without emitting the signal.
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
        // A fresh connection per case, so one cut-off connection never affects the next.
        const auto [answer, cutOff] = besideTheLoop<std::pair<QByteArray, bool>>([&] {
            QLocalSocket client;
            client.connectToServer(path);
            // A failed connection reports itself as an answer and as not cut off, so both
            // expectations below fail and show why.
            if (!client.waitForConnected(5000))
                return std::pair{QByteArray("not connected"), false};
            client.write(c.sent);
            client.waitForBytesWritten(5000);
            // True only if the server closes within the client's 5-second wait; for the
            // unterminated request this shows that silence is cut off too.
            const bool closed = client.waitForDisconnected(5000);
            return std::pair{client.readAll(), closed};
        });
        EXPECT_TRUE(cutOff);
        EXPECT_EQ(answer, QByteArray());
        // The count is checked after each case, so it stays zero across all of them.
        EXPECT_EQ(requests.count(), 0);
    }
}

TEST(SingleInstanceName, NamesTheUserAndTheXServer) {
    const QString name = SingleInstance::nameFor(QStringLiteral(":0"));
    // The name joins the program name, the real user id and the display.
    EXPECT_EQ(name, QStringLiteral("quorrivel-%1-:0").arg(::getuid()));
    // Every spelling of the local server 0, any of its screens.
    for (const char *same : {":0.1", "unix:0", "unix:0.0", ":0.0"})
        EXPECT_EQ(SingleInstance::nameFor(QString::fromLatin1(same)), name) << same;
    // Another display number, another host, or localhost over the network each gives a different
    // name.
    for (const char *other : {":1", ":10", "unix:1", "remote:0", "localhost:0"})
        EXPECT_NE(SingleInstance::nameFor(QString::fromLatin1(other)), name) << other;
    // A screen number is dropped for a remote display too.
    EXPECT_EQ(SingleInstance::nameFor(QStringLiteral("remote:0.1")),
              SingleInstance::nameFor(QStringLiteral("remote:0")));
    // A slash in the display must not reach the name, which becomes part of lock and socket paths.
    EXPECT_FALSE(SingleInstance::nameFor(QStringLiteral("/tmp/x/host:0")).contains(QLatin1Char('/')));
}

// Where the lock and the socket go when Qt has no runtime folder (the
// variable unset, or naming a missing folder or one of another user).
class PrivateFolderTest : public ::testing::Test {
protected:
    QTemporaryDir parent;
    // The fallback folder privateDirectory is expected to make under the parent: the program name
    // with the user id.
    const QString expected = parent.filePath(QStringLiteral("quorrivel-%1").arg(::getuid()));
    // Set by privateDirectory to a message when it refuses a folder; the refusal tests check that
    // it starts with the path.
    QString problem;

    // An empty runtime folder is passed each time, so the parent folder is always used.
    QString privateFolder() { return SingleInstance::privateDirectory(QString(), parent.path(), &problem); }
    mode_t modeOf(const QString &path) {
        // lstat reports a link itself rather than its target, so a planted link cannot pass for a
        // folder.
        struct stat status {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode;
    }
};

TEST_F(PrivateFolderTest, QtsRuntimeFolderIsUsedWhenThereIsOne) {
    EXPECT_EQ(SingleInstance::privateDirectory(QStringLiteral("/run/user/1000"), parent.path(), &problem),
              QStringLiteral("/run/user/1000"));
    // A runtime folder given by Qt is returned as is, and nothing is created under the parent.
    EXPECT_FALSE(QFile::exists(expected));
}

TEST_F(PrivateFolderTest, WithoutOneAFolderOfTheUsersOwnIsMadeAndUsed) {
    ::umask(022);
    ASSERT_EQ(privateFolder(), expected) << problem.toStdString();
    EXPECT_EQ(modeOf(expected) & 07777, mode_t(0700));
    // An existing folder with the right owner and mode is accepted the next time.
    EXPECT_EQ(privateFolder(), expected) << "found again at the next start";

    SingleInstance running(privateFolder(), QStringLiteral("quorrivel-test"));
    ASSERT_EQ(running.claim(), SingleInstance::Claim::first);
    running.listen();
    // Both lock and socket go inside the private folder, and a second instance there finds the
    // claim taken.
    EXPECT_TRUE(running.socketPath().startsWith(expected + QLatin1Char('/')));
    EXPECT_TRUE(QFile::exists(running.socketPath()));
    SingleInstance later(privateFolder(), QStringLiteral("quorrivel-test"));
    EXPECT_EQ(later.claim(), SingleInstance::Claim::alreadyTaken);
}

TEST_F(PrivateFolderTest, AFolderAnyoneElseCouldHavePlantedIsRefused) {
    // elsewhere is the user's own folder with mode 0700, so in the link case only the link itself
    // can be the reason for refusal.
    QTemporaryDir elsewhere; // the user's own, 0700: only the link is wrong
    const struct {
        const char *what;
        std::function<bool()> plant;
    } cases[] = {
        {"a folder of another user",
         [&] {
             // Only root can chown to another user; as non-root the folder would stay the user's
             // own, which is why the loop skips that case.
             return QDir().mkdir(expected) &&
                    (::geteuid() != 0 ||
                     ::chown(QFile::encodeName(expected).constData(), test::kNobody, test::kNobody) == 0);
         }},
        {"a folder open to others",
         [&] { return QDir().mkdir(expected) && ::chmod(QFile::encodeName(expected), 0755) == 0; }},
        {"a link to a folder", [&] { return QFile::link(elsewhere.path(), expected); }},
        {"a file", [&] { return QFile(expected).open(QIODevice::WriteOnly); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without root the case reports a failure rather than passing untested.
        if (std::string_view(c.what) == "a folder of another user" && ::geteuid() != 0) {
            ADD_FAILURE() << "only root can give a folder to another user; run as root";
            continue;
        }
        ASSERT_TRUE(c.plant());
        problem.clear();
        // A refusal gives an empty path and a problem naming the folder.
        EXPECT_EQ(privateFolder(), QString());
        EXPECT_TRUE(problem.startsWith(expected)) << problem.toStdString();
        // Each of the three removals covers one planted kind: a file or link, a folder with
        // contents, an empty folder.
        QFile::remove(expected);
        QDir(expected).removeRecursively();
        QDir().rmdir(expected);
    }
}

TEST_F(PrivateFolderTest, NoFolderMeansNoLockAndNoSocketAnywhere) {
    QTemporaryDir workingFolder;
    const QString previous = QDir::currentPath();
    // Moving into an empty working folder makes any lock or socket made at a relative path show up
    // in the listing below.
    ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));
    {
        SingleInstance unguarded(QString(), QStringLiteral("quorrivel-test"));
        // With no folder, the claim still returns first, so the program runs without a guard.
        EXPECT_EQ(unguarded.claim(), SingleInstance::Claim::first);
        unguarded.listen();
        EXPECT_EQ(
            QDir(workingFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList());
        SingleInstance another(QString(), QStringLiteral("quorrivel-test"));
        // A second instance also claims first: nothing guards the name when there is no folder.
        EXPECT_EQ(another.claim(), SingleInstance::Claim::first);
    }
    QDir::setCurrent(previous);
}

// A link at the lock's name is not followed: the open would create a file
// wherever it points (or lock one).
TEST_F(SingleInstanceTest, ALinkAtTheLocksNameIsNotFollowed) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("planted");
    // The lock's name is the instance name with .lock, in the given folder; the link points at a
    // file that does not exist yet.
    ASSERT_TRUE(QFile::link(target, dir.filePath(name + ".lock")));
    SingleInstance instance(dir.path(), name);
    // The claim still returns first, and the target must not be created.
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::first); // runs, unguarded
    EXPECT_FALSE(QFile::exists(target));
}
