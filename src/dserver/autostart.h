#pragma once
// Starting the dynamic server with the desktop session: an XDG autostart entry
// (~/.config/autostart/songda-dserver.desktop, or below $XDG_CONFIG_HOME) that runs the program
// with "-dserver".
#include <QString>

namespace dserver {

// The entry's path.
QString AutostartEntryPath();
// The entry's text for `program` (the executable's absolute path).
QString AutostartEntryText(const QString& program);
bool AutostartEnabled();
// Writes or removes the entry; false with the file's error in *error when that fails.
bool SetAutostart(bool on, const QString& program, QString* error = nullptr);

}  // namespace dserver
