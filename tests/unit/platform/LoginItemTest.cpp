/*
 * Checks how the login item writes an autostart desktop entry. It covers how a program path is
 * quoted for the Exec line, that enabling writes the entry under XDG_CONFIG_HOME and disabling
 * removes it, and that a failure to write prints one line and returns false. readExecArgument
 * undoes the quoting on its own terms, so each quoted path can be read back and compared. The
 * fixture points XDG_CONFIG_HOME at a temporary folder for each test, so entryPath and setEnabled
 * touch only that folder.
 */
#include "platform/LoginItem.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Reads an Exec value back as a desktop-entry reader does: string escapes
// first, then %% and the quoting of one argument. Fails on anything that is
// not exactly one quoted argument.
std::optional<QString> readExecArgument(const QString &value) {
    // First pass undoes the value's string escapes: for the quoted form of /home/a/$HOME/q, the
    // stored text "/home/a/\\$HOME/q" becomes "/home/a/\$HOME/q" here.
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            unescaped += value[i];
            continue;
        }
        // A backslash as the last character escapes nothing, so the value is refused.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case '\\': unescaped += u'\\'; break;
        case 'n': unescaped += u'\n'; break;
        case 't': unescaped += u'\t'; break;
        case 'r': unescaped += u'\r'; break;
        case 's': unescaped += u' '; break;
        // Any escape other than these five is refused.
        default: return std::nullopt;
        }
    }
    // The second pass needs the whole text wrapped in one pair of double quotes; anything outside
    // them is more than, or other than, one argument.
    if (unescaped.size() < 2 || !unescaped.startsWith(u'"') || !unescaped.endsWith(u'"'))
        return std::nullopt;
    QString argument;
    // Walks only the characters between the quotes, so the closing quote is never read as content.
    for (int i = 1; i < unescaped.size() - 1; ++i) {
        QChar c = unescaped[i];
        if (c == u'%') {
            // %% stands for one %, which is appended below; a lone %, or one just before the
            // closing quote, fails.
            if (++i >= unescaped.size() - 1 || unescaped[i] != u'%')
                return std::nullopt; // a field code
        } else if (c == u'\\') {
            // The bound keeps the closing quote from being taken as the escaped character.
            if (++i >= unescaped.size() - 1)
                return std::nullopt;
            c = unescaped[i];
            // Inside quotes only these four may follow a backslash; in the earlier example, \$
            // yields $.
            if (c != u'"' && c != u'`' && c != u'$' && c != u'\\')
                return std::nullopt;
        } else if (c == u'"' || c == u'`' || c == u'$') {
            return std::nullopt; // must be escaped inside quotes
        }
        // For %% or a backslash pair, c now holds the second character, so only one character is
        // appended.
        argument += c;
    }
    return argument;
}

// Points XDG_CONFIG_HOME at a folder of its own for the test's duration.
class LoginItemTest : public ::testing::Test {
protected:
    // configHome is declared first, so the temporary folder already exists when its path goes into
    // the environment; the old value is kept for the destructor to put back.
    LoginItemTest() : m_saved(qgetenv("XDG_CONFIG_HOME")) { qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8()); }
    ~LoginItemTest() override { qputenv("XDG_CONFIG_HOME", m_saved); }

    // Empty when the entry is missing or cannot be opened.
    QString entryText() const {
        QFile file(LoginItem::entryPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir configHome;

private:
    QByteArray m_saved;
};

} // namespace

TEST(LoginItemQuoting, ExecArgumentsAreQuotedAndEscapedAsTheEntryFormatWants) {
    const struct {
        const char *path;
        const char *exec;
    } cases[] = {
        {"/usr/bin/quorrivel", R"("/usr/bin/quorrivel")"},
        {"/opt/My Apps/quorrivel", R"("/opt/My Apps/quorrivel")"},
        {"/home/a/$HOME/q", R"("/home/a/\\$HOME/q")"},
        {"/home/a/say \"hi\"/q", R"("/home/a/say \\"hi\\"/q")"},
        {"/home/a/`x`/q", R"("/home/a/\\`x\\`/q")"},
        {"/home/a/back\\slash/q", R"("/home/a/back\\\\slash/q")"},
        {"/home/a/100%/q", R"("/home/a/100%%/q")"},
        {"/home/a/%u/q", R"("/home/a/%%u/q")"},
        {"/home/a/new\nline/q", R"("/home/a/new\nline/q")"},
        {"/home/a/tab\there/q", R"("/home/a/tab\there/q")"},
        {"/home/a/semi;colon&amp|pipe*star?(x)#'q'", R"("/home/a/semi;colon&amp|pipe*star?(x)#'q'")"},
        {"/home/ä/ünïcode/q", R"("/home/ä/ünïcode/q")"},
    };
    // Each path must map to exactly the listed text, read back unchanged and stay on one line; for
    // example, 100% becomes 100%% and a newline becomes the two characters \n.
    for (const auto &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        const QString exec = LoginItem::quotedExecArgument(path);
        EXPECT_EQ(exec, QString::fromUtf8(c.exec)) << c.path;
        EXPECT_EQ(readExecArgument(exec), path) << "reads back as the same path: " << c.path;
        EXPECT_FALSE(exec.contains(u'\n')) << "one line";
    }
}

TEST_F(LoginItemTest, EnablingWritesTheEntryAndDisablingRemovesIt) {
    // The entry must sit under the fixture's fresh config folder, which starts with no autostart
    // folder at all.
    const QString entry = QDir(configHome.path()).filePath("autostart/quorrivel.desktop");
    EXPECT_EQ(LoginItem::entryPath(), entry);
    ASSERT_FALSE(QFile::exists(entry));

    const QString program = "/opt/Quorrivel Test/bin/quorrivel";
    ASSERT_TRUE(LoginItem::setEnabled(true, program)) << "the autostart folder is made when missing";
    // Skipping empty parts ignores a trailing newline, so only the lines' content is compared.
    const QStringList lines = entryText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Name=Quorrivel"));
    EXPECT_TRUE(lines.contains(R"(Exec="/opt/Quorrivel Test/bin/quorrivel")"));

    // Writing again replaces the entry with the new executable.
    ASSERT_TRUE(LoginItem::setEnabled(true, "/usr/bin/quorrivel"));
    // Newlines on both sides show that the Exec line is neither the first line nor left
    // unterminated.
    EXPECT_TRUE(entryText().contains("\nExec=\"/usr/bin/quorrivel\"\n"));
    EXPECT_FALSE(entryText().contains("Quorrivel Test"));

    ASSERT_TRUE(LoginItem::setEnabled(false));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(LoginItem::setEnabled(false)) << "removing an absent entry is no failure";
    EXPECT_TRUE(QDir(configHome.path()).exists("autostart")) << "the folder itself stays";
}

TEST_F(LoginItemTest, TheRunningExecutableIsNamedByItsAbsolutePath) {
    const QString executable = LoginItem::currentExecutable();
    EXPECT_TRUE(QDir::isAbsolutePath(executable));
    EXPECT_TRUE(QFileInfo(executable).isExecutable());
    // With no program given, setEnabled names the running executable, as the next check shows.
    ASSERT_TRUE(LoginItem::setEnabled(true));
    EXPECT_TRUE(entryText().contains("\nExec=" + LoginItem::quotedExecArgument(executable) + "\n"));
}

TEST_F(LoginItemTest, AFailureToWriteIsOneLineAndReportsFalse) {
    // The autostart folder cannot be made: a plain file stands in its place.
    QFile blocker(QDir(configHome.path()).filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Captures standard output so the failure message can be counted and matched.
    testing::internal::CaptureStdout();
    const bool written = LoginItem::setEnabled(true, "/usr/bin/quorrivel");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(written);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // rfind at position 0 returns 0 only when the output starts with the message.
    EXPECT_EQ(out.rfind("Failed to write login item ", 0), 0u) << out;
}
