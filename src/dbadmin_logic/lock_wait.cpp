/*
 * Limits a connection's session lock waits to a given number of seconds while the object lives,
 * and restores the earlier values when it is destroyed.
 */
#include "dbadmin_logic/lock_wait.h"

#include "core/db/db_error.h"
#include "core/db/sql.h"

namespace dbadmin {

namespace {
const QString kWaits = QStringLiteral("SET SESSION lock_wait_timeout = %1, innodb_lock_wait_timeout = %2");
}

ScopedLockWait::ScopedLockWait(db::Connection& connection, int seconds) : m_connection(connection)
{
    // The current values are read before the change below, so the restore statement holds the
    // session's earlier settings.
    m_restore = kWaits.arg(connection.scalar(QStringLiteral("SELECT @@SESSION.lock_wait_timeout")),
                           connection.scalar(QStringLiteral("SELECT @@SESSION.innodb_lock_wait_timeout")));
    connection.exec(kWaits.arg(db::sql::number(seconds), db::sql::number(seconds)));
}

ScopedLockWait::~ScopedLockWait()
{
    // Errors are swallowed because an exception leaving a destructor would end the program.
    try {
        m_connection.exec(m_restore);
    } catch (const db::DbError&) {
        // The connection itself is gone; whoever used it reports the first error.
    }
}

}  // namespace dbadmin
