#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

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

// The keys and values of `text`, as QSettings reads them from a file; nothing
// when the text could not be handed to QSettings (then it is unknown, not
// empty). The text goes to QSettings through a file held in memory, never
// through a folder that may be full or read-only.
std::optional<QMap<QString, QVariant>> decode(const QByteArray &text);

} // namespace IniText
