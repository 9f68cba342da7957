#pragma once
// How a list writes the rows changed in its grid: each list names the statements of its own table
// (insert, modify, delete of one row) and the changes are applied together in one transaction, so
// a failure leaves the table as it was and the grid keeps the changes to correct or drop.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Connection;
}

using ListRowValues = QHash<QString, QVariant>;  // field name → value; keys compared as given

struct ListRowChange {
    enum Kind { Insert, Modify, Delete };
    Kind kind = Modify;
    ListRowValues oldValues;  // the row as it was read (Modify, Delete)
    ListRowValues newValues;  // the row as it is to be (Insert, Modify)
};

// The statements of one list. Values reach them only as literals of the statement API.
class ListRowStatements {
public:
    virtual ~ListRowStatements() = default;
    // Empty when the list cannot write that kind of change.
    virtual QString insertStatement(const db::Connection& connection, const ListRowValues& values) const = 0;
    virtual QString modifyStatement(const db::Connection& connection, const ListRowValues& oldValues,
                                    const ListRowValues& newValues) const = 0;
    virtual QString deleteStatement(const db::Connection& connection, const ListRowValues& oldValues) const = 0;
    // Why the row read as `oldValues` may not be deleted, in the operator's words (it is in use);
    // empty: it may. Asked inside the transaction of the delete.
    virtual QString deleteRefusal(db::Connection& connection, const ListRowValues& oldValues) const
    {
        Q_UNUSED(connection);
        Q_UNUSED(oldValues);
        return QString();
    }
    // The operator's words for a row the table's unique key refuses (an insert or modify writing
    // `newValues` that another row already has); empty: the server's text.
    virtual QString duplicateText(const ListRowValues& newValues) const
    {
        Q_UNUSED(newValues);
        return QString();
    }
    // A query with a row when the row read as `oldValues` is still there: a modify that changed
    // nothing affects no row, as one whose row is gone does. Empty: taken as there.
    virtual QString rowExistsStatement(const db::Connection& connection, const ListRowValues& oldValues) const
    {
        Q_UNUSED(connection);
        Q_UNUSED(oldValues);
        return QString();
    }
};

// The statements of a list over a single table: the row is found by its key columns as they were
// read, and `columns` are the ones written (a column missing from the values is left out). Text
// columns are written as text literals, `numberColumns` as numbers (empty → 0).
class TableRowStatements : public ListRowStatements {
public:
    TableRowStatements(QString table, QStringList keyColumns, QStringList columns, QStringList numberColumns = {});
    QString insertStatement(const db::Connection& connection, const ListRowValues& values) const override;
    QString modifyStatement(const db::Connection& connection, const ListRowValues& oldValues,
                            const ListRowValues& newValues) const override;
    QString deleteStatement(const db::Connection& connection, const ListRowValues& oldValues) const override;
    QString rowExistsStatement(const db::Connection& connection, const ListRowValues& oldValues) const override;

private:
    QString literal(const db::Connection& connection, const QString& column, const QVariant& value) const;
    QString keyCondition(const db::Connection& connection, const ListRowValues& values) const;

    QString m_table;
    QStringList m_keys, m_columns, m_numbers;
};

// Applies the changes in order in one transaction. False with the user's text of the error in
// *error (and the log) when one fails or a modify or delete finds no row (changed or deleted on
// another workstation meanwhile); nothing is then changed.
bool ApplyListChanges(db::Connection& connection, const ListRowStatements& statements,
                      const QList<ListRowChange>& changes, QString* error = nullptr);
