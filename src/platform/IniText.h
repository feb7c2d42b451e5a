#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// The text of an INI settings file, byte for byte as QSettings (IniFormat)
// writes it for the same keys and values, so that a file written here reads
// back through QSettings as it would have from QSettings' own write, and the
// files QSettings wrote before look the same after a rewrite.
//
// Keys without a slash go under [General]; "group/key" goes under [group].
// Sections and the keys in each come in name order, as QSettings writes keys
// it did not read from a file.
namespace IniText {

QByteArray encode(const QMap<QString, QVariant> &values);

// The keys and values of `text`, as QSettings reads them from a file. (It
// reads a private copy: QSettings keeps what it read of each file for the
// process, and hands it out again while the file's size and modification time,
// to the millisecond, have not changed, which a quick rewrite can miss.)
QMap<QString, QVariant> decode(const QByteArray &text);

} // namespace IniText
