/*
 * Reads and writes the connection profiles of stock.ini and runs the server-side statements behind
 * the connection frame. ReadProfile and WriteProfile move the five keys of one profile between a
 * section and a DatabaseSettings. LoadProfileList and SaveProfileList use them to convert between
 * the manager's flat list and [Database] plus the numbered sections. The remaining functions take
 * an open db::Connection and send it SQL: listing databases, choosing one, reading or changing its
 * character set, and creating a company database. Creation runs its steps in a fixed order:
 * CREATE, then USE, then the script.
 */
#include "dbadmin/connection_profiles.h"

#include "dbadmin_logic/database_names.h"

#include "core/app_paths.h"
#include "core/backup.h"
#include "core/cipher.h"
#include "core/data_module.h"
#include "core/db/script_runner.h"
#include "core/db/sql.h"
#include "core/ini_file.h"
#include "core/resolve_host.h"
#include "language/language.h"

#include <QRegularExpression>

namespace {

const QString kHost = QStringLiteral("host");
const QString kPort = QStringLiteral("port");
const QString kUserName = QStringLiteral("UserName");
const QString kPassword = QStringLiteral("Password");
const QString kDatabaseName = QStringLiteral("DatabaseName");
const QString kConnCount = QStringLiteral("ConnCount");
const QString kDefaultConnIndex = QStringLiteral("DefaultConnIndex");
const QString kMoreConnections = QStringLiteral("MoreConnections");

// Case-insensitive, so "Server" and "server" are listed once, under the spelling seen first.
bool containsHost(const QStringList& hosts, const QString& host)
{
    return hosts.contains(host, Qt::CaseInsensitive);
}

}  // namespace

// Appends the number to the [Database] section name, so n = 2 names the second further profile.
QString ProfileSection(int n)
{
    return ini::Database + QString::number(n);
}

// Keys that are missing fall back to an empty host, port 3306, defaultUser, and an empty password
// and database name. The password is returned exactly as stored, that is, still enciphered.
DatabaseSettings ReadProfile(const IniFile& ini, const QString& section, const QString& defaultUser)
{
    DatabaseSettings p;
    p.host = ini.readString(section, kHost, QString());
    p.port = ini.readInteger(section, kPort, 3306);
    p.userName = ini.readString(section, kUserName, defaultUser);
    p.password = ini.readString(section, kPassword, QString());
    p.databaseName = ini.readString(section, kDatabaseName, QString());
    return p;
}

void WriteProfile(IniFile& ini, const QString& section, const DatabaseSettings& profile)
{
    ini.writeString(section, kDatabaseName, profile.databaseName);
    ini.writeString(section, kHost, profile.host);
    ini.writeInteger(section, kPort, profile.port);
    ini.writeString(section, kUserName, profile.userName);
    ini.writeString(section, kPassword, profile.password);
}

// Compares field by field and case-sensitively. Passwords are compared in their stored form, so
// two cipher texts of the same password count as different.
bool SameProfile(const DatabaseSettings& a, const DatabaseSettings& b)
{
    return a.databaseName == b.databaseName && a.host == b.host && a.port == b.port && a.userName == b.userName
           && a.password == b.password;
}

ProfileList LoadProfileList()
{
    const IniFile ini(StockIniPath());
    const int defaultIndex = ini.readInteger(ini::Database, kDefaultConnIndex, 0);
    const int count = ini.readInteger(ini::Database, kConnCount, 0);
    ProfileList list;
    for (int n = 1; n <= count; ++n) {
        // Numbered profiles without a database name are dropped here, so DefaultConnIndex is
        // applied to the list that remains after this filter.
        const DatabaseSettings p = ReadProfile(ini, ProfileSection(n));
        if (!p.databaseName.isEmpty())
            list.profiles.append(p);
    }
    const DatabaseSettings current = ReadProfile(ini, ini::Database);
    if (!current.databaseName.isEmpty()) {
        // Example: ConnCount 2, both named, DefaultConnIndex 1 gives [Database1, current,
        // Database2] with current = 1. An index of 5 lies beyond the size of 2, so the current
        // profile goes first.
        const int at = (defaultIndex < 0 || defaultIndex > list.profiles.size()) ? 0 : defaultIndex;
        list.profiles.insert(at, current);
        list.current = at;
    }
    return list;
}

bool SaveProfileList(const QList<DatabaseSettings>& profiles, int selected, bool fixedConnection, QString* error)
{
    if (profiles.isEmpty())
        return true;
    // Example: three profiles with selected 1 give DefaultConnIndex 1 and ConnCount 2. [Database]
    // gets item 1, [Database1] item 0 and [Database2] item 2, which LoadProfileList reads back in
    // the same order.
    const int chosen = (selected >= 0 && selected < profiles.size()) ? selected : 0;
    const int count = int(profiles.size()) - 1;

    IniFile ini(StockIniPath());
    ini.writeInteger(ini::Database, kDefaultConnIndex, chosen);
    ini.writeInteger(ini::Database, kConnCount, count);
    ini.writeInteger(ini::Database, kMoreConnections, fixedConnection ? 0 : 1);
    WriteProfile(ini, ini::Database, profiles[chosen]);
    int n = 0;
    for (int i = 0; i < profiles.size(); ++i)
        if (i != chosen)
            WriteProfile(ini, ProfileSection(++n), profiles[i]);

    // Profiles beyond the count are never read again; keeping them would only keep their
    // enciphered passwords around.
    static const QRegularExpression numbered(QStringLiteral("^Database(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& section : ini.sections()) {
        // Names are trimmed and matched case-insensitively. Plain [Database] has no digits and
        // never matches. Sections numbered up to the count were just rewritten, so only higher
        // numbers such as Database3 after a count of 2 are erased.
        const QRegularExpressionMatch m = numbered.match(section.trimmed());
        if (m.hasMatch() && m.captured(1).toInt() > count)
            ini.eraseSection(section);
    }
    // Every change above stays in memory until this save; on failure `error` receives the reason.
    return ini.save(error);
}

bool WriteCurrentProfile(const DatabaseSettings& profile, QString* error)
{
    IniFile ini(StockIniPath());
    WriteProfile(ini, ini::Database, profile);
    return ini.save(error);
}

bool ResetCurrentProfile(QString* error)
{
    // Only the user name is set; every other field keeps DatabaseSettings' default.
    DatabaseSettings empty;
    empty.userName = QStringLiteral("root");
    return WriteCurrentProfile(empty, error);
}

bool MoreConnectionsAtStart()
{
    // Only a value of exactly 1 counts; a missing key reads as 0, which means no manager at start.
    return IniReadInteger(StockIniPath(), ini::Database, kMoreConnections, 0) == 1;
}

QStringList ProfileHosts()
{
    const IniFile ini(StockIniPath());
    QStringList hosts;
    const int count = ini.readInteger(ini::Database, kConnCount, 0);
    for (int n = 1; n <= count; ++n) {
        const QString host = ini.readString(ProfileSection(n), kHost, QString());
        if (!host.isEmpty() && !containsHost(hosts, host))
            hosts.append(host);
    }
    const QString current = ini.readString(ini::Database, kHost, QString());
    if (!current.isEmpty() && !containsHost(hosts, current))
        hosts.append(current);
    return hosts;
}

db::ConnectParams ProfileConnectParams(const QString& host, int port, const QString& user, const QString& plainPassword,
                                       const QString& database)
{
    db::ConnectParams params;
    // Blanks around a typed name are no part of it (a blank before digits still means "no server
    // number", which ResolveHost decides on the text as typed).
    params.host = ResolveHost(host).trimmed();
    // A port of 0 or below, for example from an unset box, becomes 3306.
    params.port = static_cast<unsigned int>(port > 0 ? port : 3306);
    params.user = user;
    params.password = plainPassword;
    params.database = database;
    return params;
}

// Only db::DbError is caught and turned into the user's text; any other exception passes to the
// caller. The local connection is used only for this test.
bool TestProfile(const DatabaseSettings& profile, QString* error)
{
    try {
        db::Connection connection;
        connection.open(ToConnectParams(profile));
        connection.close();
        return true;
    } catch (const db::DbError& e) {
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

// ---------------------------------------------------------------- server side of the frame

bool IsSystemSchema(const QString& name)
{
    // Matched case-insensitively, so "MySQL" is left out just like "mysql".
    static const QStringList system = {QStringLiteral("information_schema"), QStringLiteral("mysql"),
                                       QStringLiteral("performance_schema"), QStringLiteral("sys")};
    return system.contains(name, Qt::CaseInsensitive);
}

QStringList ListCompanyDatabases(db::Connection& server)
{
    QStringList names;
    // Each row's first column is a database name; they are kept in the order the server returns
    // them.
    db::ResultSet rows = server.query(QStringLiteral("SHOW DATABASES"));
    while (rows.next()) {
        const QString name = rows.text(0);
        if (!IsSystemSchema(name))
            names.append(name);
    }
    return names;
}

bool IsValidNewDatabaseName(const QString& name)
{
    return dbadmin::IsSafeDatabaseName(name);
}

void UseDatabase(db::Connection& connection, const QString& name)
{
    // The name goes through db::sql::chosenName before it is joined into the statement text; the
    // same holds for every statement below.
    connection.exec(QStringLiteral("USE ") + db::sql::chosenName(name));
}

QString DatabaseCharset(db::Connection& connection, const QString& name)
{
    db::ResultSet create = connection.query(QStringLiteral("SHOW CREATE DATABASE ") + db::sql::chosenName(name));
    // Column 1 of SHOW CREATE DATABASE holds the CREATE statement, and the charset is taken from
    // it. When no row comes back, the result is empty.
    return create.next() ? CharsetFromCreateDatabase(create.text(1)) : QString();
}

bool IsUnicodeCharset(const QString& charset)
{
    // A prefix test: utf8, utf8mb3, utf8mb4 and any other set whose name starts with "utf8" pass.
    return charset.startsWith(QLatin1String("utf8"), Qt::CaseInsensitive);
}

void ConvertDatabaseToUnicode(db::Connection& connection, const QString& name)
{
    // Changes only the database default; tables that already exist keep their own character set.
    connection.exec(QStringLiteral("ALTER DATABASE ") + db::sql::chosenName(name) + QStringLiteral(" DEFAULT CHARACTER SET utf8mb4"));
}

QString CreationScriptPath()
{
    // The script folder follows the current interface language, so the same call can return a
    // different file after the language changes.
    return ProgramFile(QStringLiteral("dbSQL/") + CurrentLanguageName() + QStringLiteral("/stock.sql"), FileRole::Shipped);
}

void RunCreationScript(db::Connection& connection, const QString& scriptPath)
{
    db::ScriptRunner runner(connection);
    runner.runFile(scriptPath);
}

void CreateCompanyDatabase(db::Connection& connection, const QString& name, const QString& scriptPath)
{
    // If USE or the script fails, the database created here stays on the server, because nothing
    // drops it.
    connection.exec(QStringLiteral("CREATE DATABASE ") + db::sql::chosenName(name) + QStringLiteral(" DEFAULT CHARACTER SET utf8mb4"));
    UseDatabase(connection, name);
    RunCreationScript(connection, scriptPath);
}
