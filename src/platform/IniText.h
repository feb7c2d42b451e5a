#pragma once

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

// The text of an INI settings file in QSettings' format (IniFormat), written
// and read here byte for byte as QSettings writes and reads it, so that files
// pass between the two unchanged. Where QSettings would write a line that does
// not read back as it was (a key that starts or ends with "/", a group named
// "general" in another case, a lone surrogate in a value), the line is written
// so that it does, here and in QSettings.
//
// Keys without a slash go under [General]; "group/key" goes under [group].
// Sections and the keys in each come in name order, as QSettings writes them
// on this system.
namespace IniText {

// A value that QSettings streamed ("@Variant(...)", "@DateTime(...)"),
// kept as its text: it is written back as it was and never unpacked, since
// the lengths inside it could ask for any amount of memory. No setting of
// this program is stored so.
struct StreamedValue {
    QString text;
    bool operator==(const StreamedValue &) const = default;
};

QByteArray encode(const QMap<QString, QVariant> &values);

// The keys and values of a file's text, as QSettings reads them.
struct Decoded {
    QMap<QString, QVariant> values;
    // False when part of the text was not read: a line QSettings skips (no
    // "=", a section name without "]") or bytes that are not UTF-8. A
    // rewrite would lose that part.
    bool whole = true;
};

Decoded decode(const QByteArray &text);

} // namespace IniText

Q_DECLARE_METATYPE(IniText::StreamedValue)
