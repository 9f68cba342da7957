#include "core/db/index_upgrade.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/log.h"

namespace db {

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
        connection.exec(QStringLiteral("alter table %1 %2add index %3 (%4)")
                            .arg(sql::identifier(table),
                                 present.isEmpty() ? QString() : QStringLiteral("drop index ") + sql::identifier(index) + QStringLiteral(", "),
                                 sql::identifier(index), quoted.join(u',')));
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
