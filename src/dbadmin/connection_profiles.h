#pragma once
// Connection profiles (company accounts) in stock.ini and the server-side work behind the
// connection frame: the profile in use lives in [Database], the further ones in [Database1] …
// [DatabaseN] (N = ConnCount); DefaultConnIndex is the position of the profile in use within the
// manager's list and MoreConnections = 1 shows the manager at start. Passwords are kept enciphered
// (CryptString) everywhere outside the moment of connecting. No widgets here.
#include "core/db/connection.h"
#include "core/settings.h"

#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

// The section of the n-th further profile (n from 1): "Database1", "Database2", …
QString ProfileSection(int n);

// One profile of `ini` (`port` defaults to 3306, the user to `defaultUser`).
DatabaseSettings ReadProfile(const IniFile& ini, const QString& section, const QString& defaultUser = QStringLiteral("root"));
// Writes the five keys of a profile into `section` (the password as given: enciphered).
void WriteProfile(IniFile& ini, const QString& section, const DatabaseSettings& profile);
bool SameProfile(const DatabaseSettings& a, const DatabaseSettings& b);

// The manager's list as stock.ini holds it: the further profiles in order (those without a
// database name left out), with the profile in use inserted at DefaultConnIndex (appended when
// that is the number of listed profiles, first when it is larger). `current` is its position,
// -1 when [Database] names no database.
struct ProfileList {
    QList<DatabaseSettings> profiles;
    int current = -1;
};
ProfileList LoadProfileList();

// Saves the manager's list: `selected` (item 0 when out of range) goes to [Database], every other
// profile in list order to [Database1], [Database2], …; ConnCount, DefaultConnIndex and
// MoreConnections (0 when `fixedConnection`, else 1) follow. Sections of profiles beyond the new
// count are removed. Nothing is written for an empty list. False with the reason on a write error.
bool SaveProfileList(const QList<DatabaseSettings>& profiles, int selected, bool fixedConnection, QString* error = nullptr);

// Writes `profile` into [Database] (the manager hands a profile to the connect dialog this way).
bool WriteCurrentProfile(const DatabaseSettings& profile, QString* error = nullptr);
// [Database] as an empty profile for a new entry: no host, port 3306, no database, user "root",
// no password.
bool ResetCurrentProfile(QString* error = nullptr);

// [Database] MoreConnections = 1: the profile manager is shown at start.
bool MoreConnectionsAtStart();

// The host history of the connect dialog: each non-empty host of [Database1] … [DatabaseN] once,
// in order, then the host of [Database] when not yet listed.
QStringList ProfileHosts();

// Connection parameters for typed or stored values: the host resolved (a numeric service
// identifier through the directory service), the password given in clear.
db::ConnectParams ProfileConnectParams(const QString& host, int port, const QString& user, const QString& plainPassword,
                                       const QString& database);

// Opens a connection of its own with a stored profile (password deciphered) and closes it again.
// False with the user's text of the error.
bool TestProfile(const DatabaseSettings& profile, QString* error);

// ---------------------------------------------------------------- server side of the frame

// Schemas of the server itself, never offered as company databases.
bool IsSystemSchema(const QString& name);
// The server's databases without the system schemas, in the server's order.
QStringList ListCompanyDatabases(db::Connection& server);

// A name typed for a new database: letters, digits, "_" and "$", at most 64 characters, not a
// system schema (dbadmin::IsSafeDatabaseName).
bool IsValidNewDatabaseName(const QString& name);

// Makes `name` the connection's current database.
void UseDatabase(db::Connection& connection, const QString& name);
// The default character set of a database ("SHOW CREATE DATABASE"); empty when unknown.
QString DatabaseCharset(db::Connection& connection, const QString& name);
// utf8, utf8mb3 and utf8mb4 hold every Chinese text.
bool IsUnicodeCharset(const QString& charset);
// Converts the default character set of a database to utf8mb4 (tables created later follow it).
void ConvertDatabaseToUnicode(db::Connection& connection, const QString& name);

// The creation script of the current interface language (dbSQL/<LANGUAGE>/stock.sql).
QString CreationScriptPath();
// Creates the database `name` (utf8mb4) on the server of `connection`, makes it current and runs
// the creation script in it. Throws db::DbError on a database error, std::runtime_error when the
// script cannot be read.
void CreateCompanyDatabase(db::Connection& connection, const QString& name, const QString& scriptPath);
// Runs the creation script in the connection's current database.
void RunCreationScript(db::Connection& connection, const QString& scriptPath);
