#pragma once
// Names of company databases typed by the administrator and the host history of the console.
#include <QString>
#include <QStringList>

namespace dbadmin {

// A name for a new company database: letters, the digits 0-9, "_" and "$", 1 to 64 characters,
// not a schema of the server itself. Anything else is refused before it reaches a statement, so
// a name can neither leave the server's data folder nor confuse the list of system schemas.
bool IsSafeDatabaseName(const QString& name);

// The host history file (one host per line, blank lines and repeats dropped). A missing file is
// an empty history.
QStringList ReadHostList(const QString& path);
// Writes the history (whole list) to `path`; false with the reason on a write error.
bool WriteHostList(const QString& path, const QStringList& hosts, QString* error = nullptr);

}  // namespace dbadmin
