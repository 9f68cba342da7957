#pragma once
// The upgrade of old company databases whose quantities, prices and amounts are floating-point
// numbers: every double or float column, and every decimal column without a default, becomes
// decimal(48,8) with default 0 and loses its NULLs. What is still to do is read from
// information_schema each time, so an upgrade stopped by Cancel, a crash or a power cut goes on at
// the next start. The columns of one table change in one ALTER TABLE (one rebuild of the table),
// after one UPDATE that turns their NULLs into 0; a table is therefore either converted or not.
#include "core/db/db_error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
}

namespace dbadmin {

struct UpgradeColumn {
    QString column;
    bool nullable = true;
    QString comment;
};

struct UpgradeTable {
    QString table;
    QList<UpgradeColumn> columns;
};

// The number of columns still to convert in the connection's database; 0 when there are none or
// anything fails (logged): a failed count must not stop the program from starting.
int GetColCount(db::Connection& connection);

// The tables with columns still to convert, in table order, their columns in column order.
QList<UpgradeTable> TablesAwaitingUpgrade(db::Connection& connection);

// The statements that convert one table: the UPDATE of the NULLs (when a column may hold one),
// then the ALTER TABLE.
QStringList UpgradeStatements(const UpgradeTable& table);

class DecimalUpgrade {
public:
    explicit DecimalUpgrade(db::Connection& connection) : m_connection(connection) {}

    // After each table: the columns converted so far and the columns there were to convert at
    // the start. Return false to stop (the tables done stay converted).
    std::function<bool(int done, int total)> onProgress;

    // How long one statement may wait for a table another workstation holds. The server's own
    // default is a year, and an ALTER TABLE cannot be cancelled while it waits; after this time
    // the statement fails, the upgrade stops and the rest follows at the next start.
    int lockWaitSeconds = 60;

    // Converts table by table; returns the number of columns converted. Throws DbError at the
    // first failing statement (the tables before it stay converted).
    int run();

private:
    db::Connection& m_connection;
};

}  // namespace dbadmin
