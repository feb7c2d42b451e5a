#pragma once

#include <QString>

// Starting the program when the user logs in: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/quorrivel.desktop, that runs the program's own
// executable by its absolute path.
namespace LoginItem {

// Where the entry lives, from the XDG config folder of this moment.
QString entryPath();

// `argument` as one quoted argument of a desktop entry's Exec key, with the
// escapes of the quoted-argument rules, of field codes (%%) and of string
// values (\\, \n, \t, \r) applied, so it reads back as exactly `argument`.
QString quotedExecArgument(const QString &argument);

// The whole entry that starts `executable`.
QString desktopEntry(const QString &executable);

// The running program's executable, by its absolute path.
QString currentExecutable();

// Writes the entry (true) or removes it (false). A failure prints one line
// and returns false; nothing is retried.
bool setEnabled(bool enabled, const QString &executable = currentExecutable());

} // namespace LoginItem
