/*
 * Sets session settings for structural changes and puts them back afterwards. The constructor
 * reads the session's lock_wait_timeout, innodb_lock_wait_timeout and sql_mode into one SET
 * statement. It then sets both timeouts to the given seconds and adds STRICT_ALL_TABLES to
 * sql_mode. The destructor runs the saved statement, so the object must live on the same
 * connection for as long as the ALTER statements run.
 */
#include "dbadmin_logic/alter_session.h"

#include "core/db/db_error.h"
#include "core/db/sql.h"

namespace dbadmin {

namespace {
// Setting and restoring use one template, so the same three variables always change together.
const QString kSettings = QStringLiteral("SET SESSION lock_wait_timeout = %1, innodb_lock_wait_timeout = %2, sql_mode = %3");
}

ScopedAlterSession::ScopedAlterSession(db::Connection& connection, int lockWaitSeconds) : m_connection(connection)
{
    const QString mode = connection.scalar(QStringLiteral("SELECT @@SESSION.sql_mode"));
    m_restore = kSettings.arg(connection.scalar(QStringLiteral("SELECT @@SESSION.lock_wait_timeout")),
                              connection.scalar(QStringLiteral("SELECT @@SESSION.innodb_lock_wait_timeout")),
                              db::sql::text(connection, mode));
    // Empty parts are skipped, so an empty mode becomes just STRICT_ALL_TABLES. For example,
    // "NO_ZERO_DATE" becomes "NO_ZERO_DATE,STRICT_ALL_TABLES", and a mode that already has the
    // flag is not given it twice.
    QStringList strict = mode.split(u',', Qt::SkipEmptyParts);
    if (!strict.contains(QLatin1String("STRICT_ALL_TABLES")))
        strict.append(QStringLiteral("STRICT_ALL_TABLES"));
    connection.exec(kSettings.arg(db::sql::number(lockWaitSeconds), db::sql::number(lockWaitSeconds),
                                  db::sql::text(connection, strict.join(u','))));
}

ScopedAlterSession::~ScopedAlterSession()
{
    // A destructor must not throw, and this one may run while an ALTER's DbError is unwinding.
    // Only DbError is caught here.
    try {
        m_connection.exec(m_restore);
    } catch (const db::DbError&) {
        // The connection itself is gone; whoever used it reports the first error.
    }
}

}  // namespace dbadmin
