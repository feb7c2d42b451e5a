#include "platform/IniText.h"

#include <QDataStream>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>

namespace IniText {

namespace {

// The value of `ch` as a digit in `base` (8 or 16), or -1.
int digitValue(char ch, int base) {
    if (ch >= '0' && ch <= '9')
        return ch - '0' < base ? ch - '0' : -1;
    if (base == 16 && ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (base == 16 && ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool isHexDigit(char16_t ch) {
    return ch < 0x80 && digitValue(char(ch), 16) >= 0;
}

// Letters, digits and "_-." stand for themselves; "/" (a key's group
// separator) becomes "\", but for a last one, as "\=" would hide the "=";
// anything else is written as %XX or %UXXXX.
void appendKey(const QString &key, QByteArray &out) {
    static const char hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t ch = key.at(i).unicode();
        if (ch == '/' && i < key.size() - 1) {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                   ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(ch >> shift) & 0xF];
        }
    }
}

// The text QSettings gives a value before escaping it: strings as they are
// (a leading "@" doubled, since "@" starts a typed value), everything else as
// "@Type(...)"; a streamed value kept as its text is that text.
QString valueText(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<StreamedValue>())
        return value.value<StreamedValue>().text;
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QStringLiteral("@ByteArray(") + QLatin1StringView(value.toByteArray()) + QLatin1Char(')');
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        const QString text = value.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        const bool dateTime = value.metaType().id() == QMetaType::QDateTime;
        QByteArray stream;
        {
            QDataStream out(&stream, QIODevice::WriteOnly);
            out.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            out << value;
        }
        return (dateTime ? QStringLiteral("@DateTime(") : QStringLiteral("@Variant(")) +
               QLatin1StringView(stream) + QLatin1Char(')');
    }
    }
}

// C-style escapes for what would break the line; quotes around a value that
// holds a separator (";", ",", "=") or starts or ends with a space. Binary
// values (byte arrays, streamed variants) are Latin-1 text whose upper half is
// escaped too; any other text is UTF-8. After a \x escape, a following hex
// digit is escaped as well, or it would read as part of the escape. A lone
// surrogate, which UTF-8 cannot carry, is a \x escape too.
void appendValue(const QString &text, QByteArray &out) {
    const bool binary = text.startsWith(QLatin1String("@ByteArray(")) ||
                        text.startsWith(QLatin1String("@Variant(")) ||
                        text.startsWith(QLatin1String("@DateTime("));
    const auto isLoneSurrogate = [&](qsizetype i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate())
            return i + 1 == text.size() || !text.at(i + 1).isLowSurrogate();
        return ch.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate());
    };
    // A high surrogate waits in the encoder for the low one that follows it.
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeHexDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeHexDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || (ch >= 0x7F && binary) || (!binary && isLoneSurrogate(i))) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeHexDigit = true;
            } else if (binary) {
                out += char(ch);
            } else {
                out += QByteArray(toUtf8(QStringView(text).sliced(i, 1)));
            }
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// Each item as a value of its own, string lists' too: an item starting with
// "@" has it doubled, one holding NUL is wrapped, as QSettings writes them.
QStringList listTexts(const QVariant &value) {
    QStringList texts;
    for (const QVariant &item : value.toList())
        texts.append(valueText(item));
    return texts;
}

void appendEntry(const QString &key, const QVariant &value, QByteArray &out) {
    appendKey(key, out);
    out += '=';
    const int type = value.metaType().id();
    // A list of one reads back as a plain value, so it is written as one.
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QStringList items = listTexts(value);
        if (items.isEmpty())
            out += "@Invalid()"; // what an empty list reads back from
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                out += ", ";
            appendValue(items.at(i), out);
        }
    } else {
        appendValue(valueText(value), out);
    }
    out += '\n';
}

// Reading: the grammar QSettings reads, quirks included, so that a file
// means here what it means to QSettings.

bool isLineSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// A line of a file's text; `equals` is where its first "=" outside quotes
// is, in the whole text (-1 for none).
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
};

// The line at `pos` (which moves past it), after blank lines and comments
// (";" first on a line). A backslash takes the character after it with it,
// a line break too; quotes hold line breaks and ";"; an unquoted ";" ends the
// line, and the rest of it is a comment. Nothing when no line is left.
std::optional<Line> nextLine(QByteArrayView text, qsizetype &pos) {
    const qsizetype size = text.size();
    Line line;
    line.start = pos;
    while (line.start < size && isLineSpace(text[line.start]))
        ++line.start;
    bool inQuotes = false;
    qsizetype i = line.start;
    while (i < size) {
        const char ch = text[i++];
        if (ch == '=') {
            if (!inQuotes && line.equals < 0)
                line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char escaped = text[i++];
                // "\r\n" and "\n\r" are one line break
                if (i < size &&
                    ((escaped == '\n' && text[i] == '\r') || (escaped == '\r' && text[i] == '\n')))
                    ++i;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == line.start + 1) {
                while (i < size && text[i] != '\n' && text[i] != '\r')
                    ++i;
                while (i < size && isLineSpace(text[i]))
                    ++i;
                line.start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.length = i - line.start;
    if (line.length <= 0)
        return std::nullopt;
    return line;
}

// Appends the key written as `escaped` to `key`: "\" stands for "/", %XX and
// %UXXXX for the character of that code; a "%" without a code for itself.
void appendUnescapedKey(QByteArrayView escaped, QString &key) {
    const QString text = QString::fromUtf8(escaped);
    for (qsizetype i = 0; i < text.size();) {
        const QChar ch = text[i];
        if (ch == u'\\') {
            key += u'/';
            ++i;
        } else if (ch != u'%' || i == text.size() - 1) {
            key += ch;
            ++i;
        } else {
            const bool wide = text[i + 1] == u'U';
            const qsizetype first = i + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            bool ok = false;
            const ushort code =
                first + digits <= text.size() ? QStringView(text).sliced(first, digits).toUShort(&ok, 16) : 0;
            if (ok) {
                key += QChar(code);
                i = first + digits;
            } else {
                key += u'%';
                ++i;
            }
        }
    }
}

void chopTrailingSpaces(QString &text, qsizetype limit) {
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
}

// A value's text with its escapes and quotes undone: one string, or a list
// when a comma stands outside quotes. Spaces around an unquoted item go,
// except those an escape made; \x and octal escapes take every digit that
// follows, wrapping at 16 bits.
struct ValueText {
    QString text;
    QStringList items;
    bool isList = false;
};

ValueText unescapedValue(QByteArrayView raw) {
    static constexpr std::pair<char, char> kEscapes[] = {
        {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'},  {'t', '\t'},
        {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'},
    };
    ValueText value;
    QString &text = value.text;
    // One decoder for the whole value: a character split by an escape or a
    // quote joins up again, as in QSettings.
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    const qsizetype size = raw.size();
    qsizetype i = 0;
    bool inQuotes = false;
    bool quoted = false;
    bool endsInEscape = false; // then the trailing spaces stay
    qsizetype chopLimit = 0;   // what an escape made is never chopped
    const auto skipSpaces = [&] {
        while (i < size && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
        chopLimit = text.size();
    };
    skipSpaces();
    while (i < size) {
        const char ch = raw[i];
        if (ch == '\\') {
            if (++i >= size) {
                endsInEscape = true;
                break;
            }
            const char code = raw[i++];
            const auto named = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                            [&](const auto &escape) { return escape.first == code; });
            if (code == 'x' && i >= size) {
                endsInEscape = true;
                break;
            }
            const int base = code == 'x' && digitValue(raw[i], 16) >= 0 ? 16
                             : digitValue(code, 8) >= 0                 ? 8
                                                                        : 0;
            if (named != std::end(kEscapes)) {
                text += QLatin1Char(named->second);
            } else if (base != 0) {
                char16_t unit = base == 8 ? char16_t(code - '0') : 0;
                for (int digit; i < size && (digit = digitValue(raw[i], base)) >= 0; ++i)
                    unit = char16_t(unit * base + digit);
                text += QChar(unit);
                if (i >= size) {
                    endsInEscape = true;
                    break;
                }
            } else if (code == '\n' || code == '\r') {
                // a line break escaped: the line goes on ("\r\n" and "\n\r" are one break)
                if (i < size && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != code)
                    ++i;
            } // any other escaped character is dropped
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(text, chopLimit);
            value.isList = true;
            value.items.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
        } else {
            qsizetype end = i + 1;
            while (end < size && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',')
                ++end;
            text += fromUtf8(raw.sliced(i, end - i));
            i = end;
        }
    }
    if (!quoted && !endsInEscape)
        chopTrailingSpaces(text, chopLimit);
    if (value.isList)
        value.items.append(text);
    return value;
}

// The arguments of "@Type(a b ...)" from the "(" at `open`.
QStringList typeArguments(const QString &text, qsizetype open) {
    QStringList arguments;
    QString item;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u')') {
            arguments.append(item);
        } else if (ch == u' ') {
            arguments.append(item);
            item.clear();
        } else {
            item.append(ch);
        }
    }
    return arguments;
}

// The value a string stands for: "@Type(...)" is a typed value (a streamed
// one kept as its text), "@@" an escaped "@", anything else the string itself.
QVariant typedValue(const QString &text) {
    if (!text.startsWith(u'@'))
        return text;
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return QStringView(text).sliced(8).chopped(1).toString();
        if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime(")))
            return QVariant::fromValue(StreamedValue{text});
        if (text.startsWith(QLatin1String("@Rect("))) {
            const QStringList a = typeArguments(text, 5);
            if (a.size() == 4)
                return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (text.startsWith(QLatin1String("@Size("))) {
            const QStringList a = typeArguments(text, 5);
            if (a.size() == 2)
                return QSize(a[0].toInt(), a[1].toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            const QStringList a = typeArguments(text, 6);
            if (a.size() == 2)
                return QPoint(a[0].toInt(), a[1].toInt());
        } else if (text == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.sliced(1);
    return text;
}

// A list of strings, unless an item is a typed value: then a list of values.
QVariant listValue(const QStringList &items) {
    QStringList strings = items;
    for (QString &item : strings) {
        if (!item.startsWith(u'@'))
            continue;
        if (item.size() < 2 || item.at(1) != u'@') {
            QVariantList values;
            for (const QString &each : items)
                values.append(typedValue(each));
            return values;
        }
        item.remove(0, 1);
    }
    return strings;
}

QVariant valueOf(QByteArrayView raw) {
    const ValueText value = unescapedValue(raw);
    return value.isList ? listValue(value.items) : typedValue(value.text);
}

} // namespace

QByteArray encode(const QMap<QString, QVariant> &values) {
    // Section name -> its keys and values, both in name order. A key that
    // starts with "/" has no section name to go under: [General] keeps it whole.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        if (slash <= 0)
            sections[QString()].insert(it.key(), it.value());
        else
            sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray header;
        appendKey(section.key(), header);
        if (header.isEmpty())
            header = "General";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header.prepend('%'); // [General] holds the keys without a group
        if (section != sections.cbegin())
            out += '\n';
        out += '[' + header + "]\n";
        for (auto entry = section->cbegin(); entry != section->cend(); ++entry)
            appendEntry(entry.key(), entry.value(), out);
    }
    return out;
}

Decoded decode(const QByteArray &text) {
    // Not read as a key, but left in the text before the first header, as
    // QSettings does.
    static constexpr QByteArrayView kByteOrderMark("\xef\xbb\xbf");
    Decoded decoded;
    // What stands in a byte that is not UTF-8 would be written back instead.
    // (The conversion drops a byte order mark, as the reading below skips it.)
    const QByteArrayView afterMark = text.startsWith(kByteOrderMark) ? QByteArrayView(text).sliced(3) : text;
    decoded.whole = QString::fromUtf8(afterMark).toUtf8() == afterMark;

    // The text under each section header, by the section's key prefix ("" for
    // [General]); a section that comes twice has both texts, one after the other.
    QMap<QString, QByteArray> sections;
    QString section;
    qsizetype sectionStart = 0;
    const auto endSection = [&](qsizetype end) {
        QByteArray &sectionText = sections[section];
        if (!sectionText.isEmpty())
            sectionText += '\n';
        sectionText += text.sliced(sectionStart, end - sectionStart);
    };
    qsizetype pos = text.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (const auto line = nextLine(text, pos)) {
        const QByteArrayView header = QByteArrayView(text).sliced(line->start, line->length);
        if (!header.startsWith('['))
            continue;
        endSection(line->start);
        qsizetype close = header.indexOf(']');
        if (close < 0) {
            decoded.whole = false;
            close = header.size();
        }
        const QByteArrayView name = header.first(close).sliced(1).trimmed();
        section.clear();
        if (name.compare("general", Qt::CaseInsensitive) != 0) {
            if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QLatin1StringView(name.sliced(1));
            else
                appendUnescapedKey(name, section);
            section += u'/';
        }
        sectionStart = pos;
    }
    endSection(text.size());

    // Sections in name order, lines in file order: a key given again takes the later value.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        const QByteArrayView sectionText = *it;
        qsizetype linePos = 0;
        while (const auto line = nextLine(sectionText, linePos)) {
            const QByteArrayView entry = sectionText.sliced(line->start, line->length);
            if (line->equals < 0) {
                // A line without "=" is skipped: a loss, but for the byte
                // order mark that starts the text.
                const bool byteOrderMark = it.key().isEmpty() && line->start == 0 && entry == kByteOrderMark;
                if (!byteOrderMark)
                    decoded.whole = false;
                continue;
            }
            const qsizetype equals = line->equals - line->start;
            QString key = it.key();
            appendUnescapedKey(entry.first(equals).trimmed(), key);
            decoded.values.insert(key, valueOf(entry.sliced(equals + 1)));
        }
    }
    return decoded;
}

} // namespace IniText
