/*
 * Runs a database dump with no one at the screen. It reads the database settings with the user
 * "root" and opens a compressed utf8mb4 connection. It reads the database's default character set
 * for the log line, then writes the dump to the target resolved to an absolute path. The result is
 * an exit status: 0 after the dump, 1 after any caught error. Either way it writes one log line.
 */
#include "core/backup.h"

#include "core/cipher.h"
#include "core/db/connection.h"
#include "core/db/dumper.h"
#include "core/log.h"
#include "core/resolve_host.h"
#include "core/settings.h"

#include <QElapsedTimer>
#include <QFileInfo>

QString CharsetFromCreateDatabase(const QString& statement)
{
    static const QLatin1String marker("DEFAULT CHARACTER SET");
    const qsizetype at = statement.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    QString rest = statement.mid(at + marker.size()).trimmed();
    rest.remove(QStringLiteral("*/"), Qt::CaseInsensitive);
    const qsizetype blank = rest.indexOf(u' ');
    return (blank < 0 ? rest : rest.left(blank)).trimmed();
}

int RunUnattendedBackup(const QString& targetFile)
{
    // Resolved once, so both the success and the failure log lines name the full path even when
    // the argument was relative.
    const QString target = QFileInfo(targetFile).absoluteFilePath();
    const DatabaseSettings settings = ReadDatabaseSettings(ini::Database, QStringLiteral("root"));
    try {
        db::ConnectParams params = ToConnectParams(settings);
        params.compress = true;
        // Always the full Unicode set: a database's default character set does not bound the
        // character sets of its tables, and a narrower connection would lose their text.
        params.charset = QStringLiteral("utf8mb4");

        db::Connection connection;
        connection.open(params);
        const QByteArray quotedName = db::QuoteIdentifier(settings.databaseName.toUtf8());
        db::ResultSet create = connection.queryRaw("SHOW CREATE DATABASE " + quotedName);
        // The character set only feeds the log line; a query that returns no row leaves it empty.
        const QString charset = create.next() ? CharsetFromCreateDatabase(create.text(1)) : QString();

        // The timer starts after connecting, so the logged seconds cover the dump alone.
        QElapsedTimer timer;
        timer.start();
        db::Dumper dumper(connection);
        dumper.dumpToFile(target);
        WriteLog(QStringLiteral("Backup of database %1 (character set %2) written to %3 in %4 s")
                     .arg(settings.databaseName, charset, target)
                     .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        return 0;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("Backup of database %1 to %2 failed: database error %3: %4")
                     .arg(settings.databaseName, target)
                     .arg(e.code())
                     .arg(e.message()));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Backup of database %1 to %2 failed: %3")
                     .arg(settings.databaseName, target, QString::fromUtf8(e.what())));
    }
    return 1;
}
