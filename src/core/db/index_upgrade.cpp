#include "core/db/index_upgrade.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/log.h"

namespace db {

namespace {
constexpr int kIndexLockWaitSeconds = 5;
}  // namespace

bool EnsureIndex(Connection& connection, const QString& table, const QString& index, const QStringList& columns, QString* error)
{
    try {
        const QString present = connection.scalar(
            QStringLiteral("select group_concat(COLUMN_NAME order by SEQ_IN_INDEX) from information_schema.STATISTICS"
                           " where TABLE_SCHEMA=database() and TABLE_NAME=%1 and INDEX_NAME=%2")
                .arg(sql::text(connection, table), sql::text(connection, index)));
        if (present.compare(columns.join(u','), Qt::CaseInsensitive) == 0)
            return true;
        QStringList quoted;
        for (const QString& column : columns)
            quoted.append(sql::identifier(column));
        // Built online, so the other workstations go on writing notes meanwhile; and waiting at
        // most a few seconds for a table another workstation holds in an open transaction (the
        // server's default is a year, which would hang the start). The next start tries again.
        const QString ownWait = connection.scalar(QStringLiteral("select @@session.lock_wait_timeout"));
        connection.exec(QStringLiteral("set session lock_wait_timeout=%1").arg(kIndexLockWaitSeconds));
        try {
            connection.exec(QStringLiteral("alter table %1 %2add index %3 (%4), algorithm=inplace, lock=none")
                                .arg(sql::identifier(table),
                                     present.isEmpty() ? QString() : QStringLiteral("drop index ") + sql::identifier(index) + QStringLiteral(", "),
                                     sql::identifier(index), quoted.join(u',')));
        } catch (const DbError&) {
            connection.exec(QStringLiteral("set session lock_wait_timeout=%1").arg(sql::number(ownWait.toLongLong())));
            throw;
        }
        connection.exec(QStringLiteral("set session lock_wait_timeout=%1").arg(sql::number(ownWait.toLongLong())));
        WriteLog(QStringLiteral("Index %1 of %2 now holds %3").arg(index, table, columns.join(u',')));
        return true;
    } catch (const DbError& e) {
        WriteLog(QStringLiteral("EnsureIndex %1.%2 %3: %4").arg(table, index).arg(e.code()).arg(e.message()));
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

}  // namespace db
