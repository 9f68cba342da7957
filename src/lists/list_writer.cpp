/*
 * Turns grid row changes into SQL text and runs them as one unit. TableRowStatements builds the
 * insert, update, delete and existence statements for one table, and it renders every value
 * through literal(), so values reach the SQL only as number or text literals. ApplyListChanges
 * goes through the changes in order inside one db::Transaction. Before a delete it asks
 * deleteRefusal, and it uses rowExistsStatement to tell a modify that changed nothing from one
 * whose row has gone. A db::DbError ends the loop before the commit and becomes the operator's
 * text; a duplicate key gets the list's own wording when the list has one.
 */
#include "lists/list_writer.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/texts.h"

TableRowStatements::TableRowStatements(QString table, QStringList keyColumns, QStringList columns, QStringList numberColumns)
    : m_table(std::move(table)), m_keys(std::move(keyColumns)), m_columns(std::move(columns)), m_numbers(std::move(numberColumns))
{
}

QString TableRowStatements::literal(const db::Connection& connection, const QString& column, const QVariant& value) const
{
    // Number columns are matched without regard to case. An invalid, null or blank value becomes
    // 0, so a cleared numeric cell writes zero and never NULL.
    if (m_numbers.contains(column, Qt::CaseInsensitive)) {
        if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
            return QStringLiteral("0");
        bool ok = false;
        // The trimmed text is parsed: "12.50" gives 12.5, while "12,50" fails and throws.
        const double number = value.toString().trimmed().toDouble(&ok);
        if (!ok)  // never a number typed in the locale's way reaching the statement as text
            throw db::DbError(1366, QStringLiteral("Incorrect number value: '%1' for column '%2'").arg(value.toString(), column));
        return db::sql::number(number);
    }
    // Unlike number columns, other columns write NULL for a null or invalid value; empty text
    // stays an empty text literal.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    return db::sql::text(connection, value.toString());
}

QString TableRowStatements::keyCondition(const db::Connection& connection, const ListRowValues& values) const
{
    QStringList parts;
    // Each key is looked up in the values exactly as spelled. A missing key gives an invalid
    // QVariant and so the literal NULL, or 0 for a number key.
    for (const QString& key : m_keys)
        parts.append(db::sql::identifier(key) + u'=' + literal(connection, key, values.value(key)));
    return parts.join(QStringLiteral(" and "));
}

QString TableRowStatements::insertStatement(const db::Connection& connection, const ListRowValues& values) const
{
    QStringList names, literals;
    // Only columns present in the values are written, in the order of m_columns. Value names that
    // are not in m_columns are dropped.
    for (const QString& column : m_columns) {
        if (!values.contains(column))
            continue;
        names.append(db::sql::identifier(column));
        literals.append(literal(connection, column, values.value(column)));
    }
    // With no writable column the result is empty, and ApplyListChanges skips the change.
    if (names.isEmpty())
        return QString();
    return QStringLiteral("insert into ") + db::sql::identifier(m_table) + QStringLiteral(" (") + names.join(u',')
           + QStringLiteral(") values (") + literals.join(u',') + u')';
}

QString TableRowStatements::modifyStatement(const db::Connection& connection, const ListRowValues& oldValues,
                                            const ListRowValues& newValues) const
{
    QStringList sets;
    // The set list comes from newValues but the where-part from oldValues, so a row whose key cell
    // was edited is still found by its old key.
    for (const QString& column : m_columns)
        if (newValues.contains(column))
            sets.append(db::sql::identifier(column) + u'=' + literal(connection, column, newValues.value(column)));
    // Without key columns no row can be named, so the list writes no modify.
    if (sets.isEmpty() || m_keys.isEmpty())
        return QString();
    return QStringLiteral("update ") + db::sql::identifier(m_table) + QStringLiteral(" set ") + sets.join(u',')
           + QStringLiteral(" where ") + keyCondition(connection, oldValues);
}

QString TableRowStatements::deleteStatement(const db::Connection& connection, const ListRowValues& oldValues) const
{
    // As for modify: with no key columns, no delete is written.
    if (m_keys.isEmpty())
        return QString();
    return QStringLiteral("delete from ") + db::sql::identifier(m_table) + QStringLiteral(" where ")
           + keyCondition(connection, oldValues);
}

QString TableRowStatements::rowExistsStatement(const db::Connection& connection, const ListRowValues& oldValues) const
{
    if (m_keys.isEmpty())
        return QString();
    // One row is enough to prove the row exists.
    return QStringLiteral("select 1 from ") + db::sql::identifier(m_table) + QStringLiteral(" where ")
           + keyCondition(connection, oldValues) + QStringLiteral(" limit 1");
}

namespace {

bool RowStillThere(db::Connection& connection, const ListRowStatements& statements, const ListRowValues& oldValues)
{
    const QString sql = statements.rowExistsStatement(connection, oldValues);
    // An empty existence query counts as the row being there, so a modify that affects no row is
    // then taken as changing nothing.
    return sql.isEmpty() || connection.query(sql).next();
}

}  // namespace

bool ApplyListChanges(db::Connection& connection, const ListRowStatements& statements,
                      const QList<ListRowChange>& changes, QString* error)
{
    QString sql;
    // The change in progress, kept so the catch block can choose the duplicate-key wording from
    // its kind and new values.
    const ListRowChange* current = nullptr;
    try {
        db::Transaction transaction(connection);
        for (const ListRowChange& change : changes) {
            current = &change;
            switch (change.kind) {
            case ListRowChange::Insert:
                sql = statements.insertStatement(connection, change.newValues);
                break;
            case ListRowChange::Modify:
                sql = statements.modifyStatement(connection, change.oldValues, change.newValues);
                break;
            case ListRowChange::Delete:
                // The refusal is asked inside the transaction before the delete runs, so returning
                // here also rolls back the changes this batch already made.
                if (const QString refusal = statements.deleteRefusal(connection, change.oldValues); !refusal.isEmpty()) {
                    transaction.rollback();
                    if (error)
                        *error = refusal;
                    return false;
                }
                sql = statements.deleteStatement(connection, change.oldValues);
                break;
            }
            if (sql.isEmpty())
                continue;  // the list does not write this kind of change
            // exec gives the number of affected rows. For a modify, 0 means either that no value
            // changed or that the row is gone, and the existence query decides which.
            const quint64 affected = connection.exec(sql);
            if (change.kind == ListRowChange::Modify && affected == 0 && !RowStillThere(connection, statements, change.oldValues)) {
                transaction.rollback();
                WriteLog(QStringLiteral("List row gone meanwhile: ") + sql);
                if (error)
                    *error = TextByKey(QStringLiteral("ListRowGone"));
                return false;
            }
        }
        // The commit comes only after every change has run. Any return or throw before this line
        // leaves the batch uncommitted.
        transaction.commit();
        return true;
    } catch (const db::DbError& e) {
        // The log gets the server code, its message and the statement that failed (empty if the
        // failure came before one was built).
        WriteLog(QStringLiteral("List change failed %1: %2\n%3").arg(e.code()).arg(e.message(), sql));
        if (error) {
            // The server's duplicate-entry code. Only for an insert or a modify does the list's
            // duplicateText get a chance; otherwise, or when it is empty, the text comes from
            // TDM::ShowDbError.
            constexpr int kDuplicateKey = 1062;
            const QString duplicate = e.code() == kDuplicateKey && current && current->kind != ListRowChange::Delete
                                          ? statements.duplicateText(current->newValues)
                                          : QString();
            *error = duplicate.isEmpty() ? TDM::ShowDbError(e) : duplicate;
        }
        return false;
    }
}
