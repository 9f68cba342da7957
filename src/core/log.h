#pragma once
// The program's log: errors and notable operations appended to log/yyyymmdd.txt below the
// program folder, one stamped entry per event, long texts cut into lines of 500 characters.
#include <QString>

// Appends `text` to `file`, or to today's log file when `file` is empty. Never throws; a log
// that cannot be written is silently skipped (there is nowhere else to report it). Thread-safe.
// `text` with the passwords of account statements (IDENTIFIED BY '...', PASSWORD('...')) replaced
// by ***: a failing user script or server message quotes its statement, and the log is no place
// for a password.
QString MaskSecrets(const QString& text);

void WriteLog(const QString& text, const QString& file = QString(), bool stamp = true);

// Today's log file.
QString LogFilePath();
