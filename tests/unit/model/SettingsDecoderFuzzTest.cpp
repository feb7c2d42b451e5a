// Feeds the stored-form decoders and the whole store with random and mutated
// input: nothing may crash, and whatever loads must be a usable value.
#include "unit/model/SettingsStoreFixture.h"

#include <QFile>
#include <cmath>
#include <random>

namespace {

// Valid stored forms, one per decoder: a colour, a colour list, a position, and a hotkey table
// that mixes action names with configs. Mutation starts near inputs that decode.
const char *const seeds[] = {
    R"({"red":1,"green":0.5,"blue":0,"alpha":0.25})",
    R"([{"red":1,"green":0,"blue":0,"alpha":1},{"red":0,"green":1,"blue":0,"alpha":1}])",
    R"({"x":120.5,"y":80})",
    R"(["toggleZoom",{"keyCode":15,"modifiers":1179648,"action":"toggleZoom"},"undo",{"keyCode":6,"modifiers":256,"action":"undo"}])",
};

// Fragments spliced in by mutation: out-of-range and non-finite numbers, structural characters, an
// escaped NUL, member names the decoders look for, deep nesting, bytes that are not valid UTF-8,
// and the largest finite double.
const char *const tokens[] = {"1e999",
                              "-1e999",
                              "NaN",
                              "null",
                              "[",
                              "]",
                              "{",
                              "}",
                              ",",
                              ":",
                              "\"",
                              "\\u0000",
                              "4294967296",
                              "-1",
                              "0.5",
                              "true",
                              "\"toggleZoom\"",
                              "\"keyCode\"",
                              "\"alpha\"",
                              "[[[[[[[[",
                              "\xff\xfe",
                              "1.7976931348623157e308"};

// A deterministic input generator: a fixed seed gives the same sequence on every run, so a failing
// input can be reproduced.
class Mutator {
public:
    explicit Mutator(unsigned seed) : m_rng(seed) {}

    QByteArray next() {
        // One input in four is random bytes; the rest start from a copy of a randomly chosen seed.
        QByteArray data = pick() % 4 == 0 ? randomBytes() : QByteArray(seeds[pick() % std::size(seeds)]);
        // Makes 0 to 5 edits. The loop stops once the data is empty, since the modulo by
        // data.size() below would divide by zero.
        const int edits = int(pick() % 6);
        for (int i = 0; i < edits && !data.isEmpty(); ++i) {
            const qsizetype at = qsizetype(pick() % std::uint32_t(data.size()));
            // Each edit either overwrites a byte, deletes up to 7 bytes, inserts a token, or
            // copies up to 12 bytes of the data itself to a random spot.
            switch (pick() % 4) {
            case 0:
                data[at] = char(pick());
                break;
            case 1:
                data.remove(at, qsizetype(pick() % 8));
                break;
            case 2:
                data.insert(at, tokens[pick() % std::size(tokens)]);
                break;
            case 3:
                data.insert(at, data.mid(qsizetype(pick() % std::uint32_t(data.size())), 12));
                break;
            }
        }
        return data;
    }

private:
    std::uint32_t pick() { return m_rng(); }
    QByteArray randomBytes() {
        // pick() % 64 gives lengths 0 to 63, so an empty input is possible.
        QByteArray bytes(qsizetype(pick() % 64), '\0');
        for (char &b : bytes)
            b = char(pick());
        return bytes;
    }
    // std::mt19937 is fully specified by the standard, so one seed gives the same numbers with
    // every library.
    std::mt19937 m_rng;
};

// A colour is usable only if all four components are finite; NaN or infinity fails.
bool finite(const Color &c) {
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) && std::isfinite(c.alpha);
}

// Every input goes through all four decoders. Any value a decoder returns must hold finite
// numbers, and a decoded hotkey table must survive an encode-decode round trip.
TEST(SettingsDecoderFuzz, DecodersNeverCrashAndOnlyYieldUsableValues) {
    Mutator mutator(20261214);
    int decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray input = mutator.next();
        if (const auto c = SettingsJson::decodeColor(input)) {
            EXPECT_TRUE(finite(*c)) << input.toStdString();
            ++decoded;
        }
        if (const auto list = SettingsJson::decodeColors(input)) {
            for (const Color &c : *list)
                EXPECT_TRUE(finite(c)) << input.toStdString();
            ++decoded;
        }
        if (const auto p = SettingsJson::decodePosition(input)) {
            EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y)) << input.toStdString();
            ++decoded;
        }
        if (const auto table = SettingsJson::decodeHotkeys(input)) {
            // Whatever decodes encodes again to the same table.
            EXPECT_EQ(SettingsJson::decodeHotkeys(SettingsJson::encodeHotkeys(*table)), table);
            ++decoded;
        }
    }
    // Guards against mutations so destructive that only the failure paths run.
    EXPECT_GT(decoded, 100); // the mutations keep enough inputs valid to reach the success paths
}

// Each round writes a mutated value under every settings key, in turn as a byte array, as Latin-1
// text or as a string list. It then starts the store and requires finite numbers and colours.
TEST_F(SettingsStoreTest, AnyStoredContentStartsWithUsableOptions) {
    Mutator mutator(7);
    const QStringList keys = [] {
        QStringList k;
        for (SettingsKey key : allCases<SettingsKey>())
            k << rawValue(key);
        return k;
    }();
    for (int round = 0; round < 30; ++round) {
        for (const QString &key : keys) {
            const QByteArray input = mutator.next();
            switch (round % 3) {
            case 0:
                store(key, input);
                break; // as data
            case 1:
                store(key, QString::fromLatin1(input));
                break; // as text
            case 2:
                store(key, QStringList{QString::fromLatin1(input), "x"});
                break;
            }
        }
        AppSettings &s = start();
        for (double v :
             {s.lineWidth(), s.haloSize(), s.spotlightIntensity(), s.spotlightRadius(), s.zoomWindowSize(),
              s.zoomWindowOffsetX(), s.zoomWindowOffsetY(), s.toolbarPosition().x, s.toolbarPosition().y})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(finite(s.selectedColor()) && finite(s.haloColor()));
        for (const Color &c : s.quickColors())
            EXPECT_TRUE(finite(c));
        EXPECT_EQ(raw()->allKeys().size(), 25); // every key rewritten in a readable form
    }
}

// Writes a file mixing a mutated lineWidth, a garbage line, an empty key, an unclosed section
// header and a mutated byte array, then requires start to give a finite line width.
TEST_F(SettingsStoreTest, ABrokenSettingsFileStartsWithDefaults) {
    Mutator mutator(99);
    for (int round = 0; round < 40; ++round) {
        QFile file(path());
        // Truncate empties the file each round, so no bytes from an earlier round remain.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nlineWidth=" + mutator.next() + "\n" + mutator.next() +
                   "\n=\n[[x\nhotkeys=@ByteArray(" + mutator.next() + ")\n");
        file.close();
        AppSettings &s = start();
        EXPECT_TRUE(std::isfinite(s.lineWidth()));
    }
}

} // namespace
