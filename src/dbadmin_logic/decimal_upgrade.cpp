#include "dbadmin_logic/decimal_upgrade.h"

#include "dbadmin_logic/alter_session.h"

#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/texts.h"

namespace dbadmin {

namespace {

// MariaDB reports a column whose default is NULL with the text NULL; MySQL with no value at all.
const QLatin1String kAwaiting(
    "TABLE_SCHEMA = DATABASE() AND (DATA_TYPE IN ('double', 'float')"
    " OR (DATA_TYPE = 'decimal' AND (COLUMN_DEFAULT IS NULL OR COLUMN_DEFAULT = 'NULL')))"
    " AND TABLE_NAME IN (SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE')");

// The server's "Out of range value" error.
constexpr unsigned kOutOfRange = 1264;

// decimal(48,8) holds 40 digits before the point. A larger value (a damaged row of an old
// database) makes the ALTER fail at every start with the server's bare error; the upgrade names
// the table, the column and the value instead, so the administrator can correct it.
void refuseValuesBeyondDecimal(db::Connection& connection, const UpgradeTable& table)
{
    QStringList checks;
    for (const UpgradeColumn& c : table.columns)
        checks.append(QStringLiteral("MAX(ABS(") + db::sql::identifier(c.column) + QStringLiteral("))"));
    db::ResultSet rows = connection.query(QStringLiteral("SELECT ") + checks.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                          + db::sql::identifier(table.table));
    if (!rows.next())
        return;
    for (int i = 0; i < table.columns.size(); ++i) {
        if (rows.isNull(i) || rows.toDouble(i) < 1e40)
            continue;
        throw db::DbError(1264, FormatText(TextByKey(QStringLiteral("UpgradeValueTooLarge")),
                                           {table.table, table.columns[i].column, rows.text(i)}));
    }
}

}  // namespace

int GetColCount(db::Connection& connection)
{
    try {
        return connection.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE ") + kAwaiting).toInt();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("Decimal upgrade check failed: ") + e.message());
        return 0;
    }
}

QList<UpgradeTable> TablesAwaitingUpgrade(db::Connection& connection)
{
    db::ResultSet rows = connection.query(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, IS_NULLABLE, COLUMN_COMMENT"
                                                         " FROM information_schema.COLUMNS WHERE ")
                                          + kAwaiting + QStringLiteral(" ORDER BY TABLE_NAME, ORDINAL_POSITION"));
    QList<UpgradeTable> tables;
    while (rows.next()) {
        const QString table = rows.text(0);
        if (tables.isEmpty() || tables.last().table != table)
            tables.append(UpgradeTable{table, {}});
        tables.last().columns.append(UpgradeColumn{rows.text(1), rows.text(2) == QLatin1String("YES"), rows.text(3)});
    }
    return tables;
}

QStringList UpgradeStatements(const UpgradeTable& table)
{
    QStringList sets;
    QStringList nulls;
    QStringList modifies;
    for (const UpgradeColumn& c : table.columns) {
        const QString name = db::sql::identifier(c.column);
        if (c.nullable) {
            sets.append(name + QStringLiteral(" = IFNULL(") + name + QStringLiteral(", 0)"));
            nulls.append(name + QStringLiteral(" IS NULL"));
        }
        QString modify = QStringLiteral("MODIFY ") + name + QStringLiteral(" decimal(48,8)");
        modify += c.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
        modify += QStringLiteral(" DEFAULT 0");
        if (!c.comment.isEmpty())
            modify += QStringLiteral(" COMMENT ") + db::sql::text(nullptr, c.comment);
        modifies.append(modify);
    }
    QStringList statements;
    const QString quoted = db::sql::identifier(table.table);
    if (!sets.isEmpty())
        statements.append(QStringLiteral("UPDATE ") + quoted + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                          + QStringLiteral(" WHERE ") + nulls.join(QStringLiteral(" OR ")));
    statements.append(QStringLiteral("ALTER TABLE ") + quoted + u' ' + modifies.join(QStringLiteral(", ")));
    return statements;
}

int DecimalUpgrade::run()
{
    const QList<UpgradeTable> tables = TablesAwaitingUpgrade(m_connection);
    int total = 0;
    for (const UpgradeTable& t : tables)
        total += int(t.columns.size());
    int done = 0;
    if (onProgress && !onProgress(0, total))
        return 0;
    const ScopedAlterSession session(m_connection, lockWaitSeconds);
    try {
        for (const UpgradeTable& t : tables) {
            try {
                for (const QString& statement : UpgradeStatements(t))
                    m_connection.exec(statement);
            } catch (const db::DbError& e) {
                // Looked for only when the server refused a value: a scan of every table before
                // its rebuild would cost as much again as the upgrade itself.
                if (e.code() == kOutOfRange)
                    refuseValuesBeyondDecimal(m_connection, t);
                throw;
            }
            done += int(t.columns.size());
            if (onProgress && !onProgress(done, total))
                break;
        }
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("Decimal upgrade stopped after %1 of %2 columns: ").arg(done).arg(total) + e.message());
        throw;
    }
    WriteLog(QStringLiteral("Decimal upgrade: %1 of %2 columns converted").arg(done).arg(total));
    return done;
}

}  // namespace dbadmin
