#include "platform/IniText.h"

#include <QDataStream>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// The text is QSettings' own, value for value: whatever QSettings wrote reads
// back, and what is written here reads back through QSettings.
TEST(IniText, IsWhatQSettingsWrites) {
    const std::vector<std::pair<QString, QVariant>> entries = {
        {"plain", QString("hello")},
        {"empty", QString()},
        {"spaces", QString("  padded  ")},
        {"separators", QString("a;b,c=d")},
        {"escapes", QString("tab\there\nline \"quoted\" back\\slash\r\a\b\f\v")},
        {"control", QString("x\x01"
                            "1y\x1f"
                            "f")},
        {"at", QString("@ByteArray(not really)")},
        {"unicode", QString("\u00e9t\u00e9 \u4e2d\u6587 \U0001F600")},
        {"bytes", QByteArray("\x00\x01"
                             "9"
                             "\x7f\x80\xff {\"k\": 1}",
                             15)},
        {"emptyBytes", QByteArray("")},
        {"list", QStringList{"a", "b c", "d,e"}},
        // Items are escaped as values: "@" starts a typed one, NUL needs @String().
        {"listOfAts", QStringList{"@@x", "y"}},
        {"listOfTyped", QStringList{"@Invalid()", "z"}},
        {"listWithNul", QStringList{QString::fromLatin1("a\0b", 3), "c", "@"}},
        {"point", QPoint(3, -4)},
        {"rect", QRect(1, 2, 30, 40)},
        {"size", QSize(5, 6)},
        {"number", 42},
        {"key with spaces & \u00fc\u4e2d", QString("v")},
        {"Group/nested/key", QString("deep")},
        // (QSettings writes any case of "general/" so, and reads it back as "General/".)
        {"General/x", QString("not the General section")},
        {"Zeta/a", QString("last section")},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("q.conf");
    QMap<QString, QVariant> values;
    {
        QSettings settings(file, QSettings::IniFormat);
        for (const auto &[key, value] : entries) {
            settings.setValue(key, value);
            values.insert(key, value);
        }
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray expected = written.readAll();
    const QByteArray text = IniText::encode(values);
    EXPECT_EQ(text, expected) << "ours:\n"
                              << text.toStdString() << "\nQSettings':\n"
                              << expected.toStdString();

    // Read back by QSettings from a file of its own (not the one it wrote, whose
    // values it would hand back unread), the lists are whole. (A list with an
    // item in @String() comes back as a list of variants, as QSettings' own.)
    const QString ours = dir.filePath("ours.conf");
    {
        QFile f(ours);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QSettings read(ours, QSettings::IniFormat);
    const IniText::Decoded decoded = IniText::decode(text);
    EXPECT_TRUE(decoded.whole);
    EXPECT_EQ(decoded.values.keys(), read.allKeys());
    for (const auto &[key, value] : entries) {
        if (value.typeId() == QMetaType::QStringList) {
            EXPECT_EQ(read.value(key).toStringList(), value.toStringList()) << key.toStdString();
        }
        EXPECT_EQ(decoded.values.value(key), read.value(key)) << key.toStdString();
    }
}

// Lone surrogates, which UTF-8 cannot carry (QSettings writes them as U+FFFD
// or drops them), are written as escapes, which read back as they were, also
// through QSettings.
TEST(IniText, LoneSurrogatesReadBackAsTheyWere) {
    const QMap<QString, QVariant> values = {
        {"loneHigh", QString(QChar(0xD83D)) + "a"},
        {"loneHighAtEnd", "x" + QString(QChar(0xD83D))},
        {"loneHighBeforeEscapes", QString(QChar(0xD83D)) + "\n\"z"},
        {"loneHighBeforePair", QString(QChar(0xD83D)) + QString::fromUtf16(u"\U0001F600")},
        {"loneLows", QString(QChar(0xDE00)) + QChar(0xDE00) + "b" + QChar(0xDE00)},
        {"loneHighBeforeHexDigit", QString(QChar(0xD83D)) + "f"},
        {"listOfLoneSurrogates", QStringList{QString(QChar(0xD83D)), "b" + QString(QChar(0xDE00))}},
    };
    const QByteArray text = IniText::encode(values);
    const IniText::Decoded decoded = IniText::decode(text);
    EXPECT_TRUE(decoded.whole);
    EXPECT_EQ(decoded.values, values);
    QTemporaryDir dir;
    const QString file = dir.filePath("surrogates.conf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QSettings read(file, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        EXPECT_EQ(read.value(it.key()), *it) << it.key().toStdString();
}

// QSettings' reading, run on the same bytes: the same keys, the same values,
// and a file counted whole exactly when QSettings read all of it.
class IniReading : public ::testing::Test {
protected:
    void expectReadAsQSettingsReads(const QByteArray &text) {
        const QString file =
            dir.filePath(QStringLiteral("%1.conf").arg(++files)); // never one QSettings read before
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        const QSettings settings(file, QSettings::IniFormat);
        const IniText::Decoded decoded = IniText::decode(text);
        const std::string shown = text.toPercentEncoding(" =[];,\"@()%").toStdString();
        QStringList keys = settings.allKeys();
        keys.sort();
        ASSERT_EQ(decoded.values.keys(), keys) << shown;
        for (const QString &key : keys) {
            // QSettings looks a key up only after dropping slashes at its ends
            // and doubled ones, and not at all when it is empty: such keys are
            // compared as listed.
            if (key.isEmpty() || key.startsWith(u'/') || key.endsWith(u'/') ||
                key.contains(QStringLiteral("//")))
                continue;
            const QVariant ours = decoded.values.value(key);
            const QVariant theirs = settings.value(key);
            if (isStreamed(ours))
                continue; // unpacked by QSettings alone
            EXPECT_FALSE(isStreamed(theirs)) << shown;
            EXPECT_TRUE(ours == theirs ||
                        (ours.metaType() == theirs.metaType() && streamed(ours) == streamed(theirs)))
                << shown << "\nkey " << key.toStdString() << ": " << ours.toString().toStdString() << " / "
                << theirs.toString().toStdString();
        }
        // A byte order mark is no loss: QSettings skips it (and says so only
        // when it stands on a line of its own, before a section header).
        const bool mark = text.startsWith("\xef\xbb\xbf");
        const QByteArray body = mark ? text.sliced(3) : text;
        const bool utf8 = QString::fromUtf8(body).toUtf8() == body;
        if (settings.status() == QSettings::FormatError && decoded.whole)
            EXPECT_TRUE(mark) << shown; // the one line skipped without a loss
        else
            EXPECT_EQ(decoded.whole, settings.status() == QSettings::NoError && utf8) << shown;
    }

    static bool isStreamed(const QVariant &value) {
        const QVariantList items =
            value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
        return std::any_of(items.cbegin(), items.cend(), [](const QVariant &item) {
            return item.metaType() == QMetaType::fromType<IniText::StreamedValue>();
        });
    }

    static QByteArray streamed(const QVariant &value) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
        return bytes;
    }

    QTemporaryDir dir;
    int files = 0;
};

const char *const kTrickyTexts[] = {
    "[General]\nplain=hello\nnumber=4.5\n",
    "no=section\n[Group]\nkey=1\n[group]\nkey=2\n",
    "[Twice]\na=1\n[Other]\nb=2\n[Twice]\na=3\nc=4\n",
    "[%General]\nx=1\n[general]\ny=2\n[GENERAL]\nz=3\n",
    "[a%2Fb]\nc=1\n[a]\nb\\c=2\n[a\\b]\nc=3\n",
    "[Keys]\n%U00e9t%e9=1\n%zz=2\n%U12=3\n%=4\nk%=5\n  spaced key  =  spaced value  \n",
    "; a comment\n[General] ; after the header\na=b ; comment\nc=\"d;e\" ; more\n",
    "a=\"unterminated\nb=2\nc=3\n",
    "a=one\\\ntwo\nb=x\\\r\ny\nc=p\\\n\rq\n",
    "list=a, b ,  c\nquoted=\"a, b\", \" c \"\nempty=,\nend=a,\n",
    "esc=\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\\\q\nhex=\\x41\\x4g\\x\\x1F600z\noct=\\101\\0\\777777\\8\n",
    "trail=a\\t  \ntrail2=a \\x20\ntrail3=\\\nend=x\\\n",
    "typed=@ByteArray(\\0\\x1\\xff)\nrect=@Rect(1 2 3 4)\nbadRect=@Rect(1 2 3)\nsize=@Size(5 "
    "6)\npoint=@Point(7 8)\n"
    "inv=@Invalid()\nat=@@x\nat2=@\nstr=@String(a\\0b)\nodd=@Rect(1 2) 3 4)\n",
    "variant=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\nbadVariant=@Variant(\\xff\\xff)\ndate=@DateTime(abc)\n",
    "lists=@@a, @@b\ntypedList=@Invalid(), z\nmixed=@ByteArray(x), y\n",
    "\xef\xbb\xbf[General]\na=1\n",
    "\xef\xbb\xbf"
    "a=1\n",
    "\xef\xbb\xbf\r\n[General]\r\na=1\r\n[Group]\r\nb=2\r\n",
    "\xef\xbb\xbf; written by an editor\n[Group]\nb=\xc3\xa9\n",
    "[General]\nnote=caf\xe9\nsplit=\xc3\\n\xa9\n",
    "line without equals\n[Unclosed\nkey=1\n",
    "[General]\n=empty key\n\\=slash key\n\\\\x=double\n",
    "a=1\r\nb=2\rc=3\n\rd=4\n",
    "\x00\x00\x00=\x00\n[\x00]\nk=v\x00w\n",
};

TEST_F(IniReading, TrickyTextsReadAsQSettingsReadsThem) {
    for (const char *text : kTrickyTexts)
        expectReadAsQSettingsReads(text);
}

// A streamed value is kept as its text and written back as it was, also one
// whose length fields ask for gigabytes (here a string of 4 GB, and a list
// holding one): it is never unpacked.
TEST(IniText, StreamedValuesAreKeptAsTheyAre) {
    const QByteArray text = "[General]\n"
                            "date=@DateTime(\\0\\0\\0\\x10\\0%)\n"
                            "huge=@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xf0)\n"
                            "list=@Variant(\\0\\0\\0\\n\\x7f\\xff\\xff\\xf0), b\n";
    const IniText::Decoded decoded = IniText::decode(text);
    EXPECT_TRUE(decoded.whole);
    ASSERT_EQ(decoded.values.value("huge").metaType(), QMetaType::fromType<IniText::StreamedValue>());
    EXPECT_EQ(decoded.values.value("huge").value<IniText::StreamedValue>().text,
              QString::fromLatin1("@Variant(\0\0\0\n\xff\xff\xff\xf0)", 18));
    EXPECT_EQ(IniText::encode(decoded.values), text);
}

// A text made from the texts above or from random bytes, then edited at
// random with the tokens that matter to the grammar.
QByteArray mutatedText(std::mt19937 &random) {
    const char *const tokens[] = {
        "\\",   "\"",   ";",  "=",           ",",        "[",       "]", "\n",  "\r",  "%U",
        "%2",   "@",    "@@", "@ByteArray(", "@String(", "@Rect(",  ")", "\\x", "\\0", "\xef\xbb\xbf",
        "\xc3", "\xa9", " ",  "\t",          "\\\n",     "general", "/", "%2F", "\\=", "[%general]"};
    const auto pick = [&](std::uint32_t n) { return std::uint32_t(random() % n); };
    QByteArray text;
    if (pick(5) == 0) {
        for (std::uint32_t i = 0, n = pick(80); i < n; ++i)
            text += char(pick(256));
    } else {
        // Not the streamed values: QSettings would unpack whatever lengths a
        // mutation leaves in them (and ask for gigabytes).
        do
            text = kTrickyTexts[pick(std::size(kTrickyTexts))];
        while (text.contains("@Variant(") || text.contains("@DateTime("));
    }
    for (std::uint32_t edit = 0, edits = 1 + pick(6); edit < edits; ++edit) {
        const qsizetype at = text.isEmpty() ? 0 : qsizetype(pick(std::uint32_t(text.size())));
        switch (pick(3)) {
        case 0:
            text.insert(at, tokens[pick(std::size(tokens))]);
            break;
        case 1:
            text.remove(at, qsizetype(pick(6)));
            break;
        default:
            if (!text.isEmpty())
                text[at] = char(pick(256));
        }
    }
    return text;
}

TEST_F(IniReading, MutatedTextsReadAsQSettingsReadsThem) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 1500; ++round) {
        expectReadAsQSettingsReads(mutatedText(random));
        if (HasFailure())
            break;
    }
}

// The same value and kind. A list is the same items: whether it reads as a
// list of strings or of values depends on its items' text, in QSettings too.
bool sameValue(const QVariant &a, const QVariant &b) {
    const auto isList = [](const QVariant &v) {
        return v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList;
    };
    if (!isList(a) || !isList(b))
        return a.metaType() == b.metaType() && a == b;
    const QVariantList x = a.toList();
    const QVariantList y = b.toList();
    return std::equal(x.cbegin(), x.cend(), y.cbegin(), y.cend(), sameValue);
}

// What is written reads back as the same keys and values, and whole: the
// program never finds its own file damaged, whatever file it started from.
void expectWrittenAsRead(const QByteArray &text) {
    const QMap<QString, QVariant> values = IniText::decode(text).values;
    const QByteArray written = IniText::encode(values);
    const IniText::Decoded again = IniText::decode(written);
    const std::string shown = text.toPercentEncoding(" =[];,\"@()%").toStdString() + "\nwritten as\n" +
                              written.toPercentEncoding(" =[];,\"@()%\n").toStdString();
    EXPECT_TRUE(again.whole) << shown;
    ASSERT_EQ(again.values.keys(), values.keys()) << shown;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant &readBack = again.values.value(it.key());
        EXPECT_TRUE(sameValue(readBack, *it))
            << shown << "\nkey " << it.key().toStdString();
    }
}

TEST(IniWriting, KeysThatHandEditsMakeReadBackAsTheyWere) {
    const char *const texts[] = {
        "[Custom]\nnote%2F=1\n",              // a key that ends in "/"
        "[Custom]\nnote%2F%2F%2F=1\n",        // and in more than one
        "[Custom]\na\\b%2F=1\n",              // a group in a group, then "/"
        "[General]\n%2Fnote=1\n",             // one that starts with it
        "[General]\n%2F=1\n%2F%2F=2\n",       // one that is nothing else
        "[%general]\nx=1\n[%GENERAL]\ny=2\n", // groups named as [General] in any case
        "[General]\nkey%2F=1\n[key]\n=2\n",
        "\xef\xbb\xbf[General]\na=1\n",
        "[General]\nhigh=\\xd83d\nlow=a\\xde00b\nlist=\\xd83d, \\xde00\n", // lone surrogates
    };
    for (const char *text : texts)
        expectWrittenAsRead(text);
    // And through QSettings: such a key written here is the key QSettings reads.
    QTemporaryDir dir;
    const QString file = dir.filePath("slash.conf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(IniText::encode({{"Custom/note/", QString("1")}, {"/lead", QString("2")}}));
    }
    const QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(settings.status(), QSettings::NoError);
    EXPECT_EQ(settings.allKeys(), (QStringList{"/lead", "Custom/note/"}));
}

TEST(IniWriting, AnyTextReadIsWrittenSoThatItReadsBackTheSame) {
    for (const char *text : kTrickyTexts)
        expectWrittenAsRead(text);
    std::mt19937 random(20261216);
    for (int round = 0; round < 4000 && !::testing::Test::HasFailure(); ++round)
        expectWrittenAsRead(mutatedText(random));
}

} // namespace
