#pragma once
// The version of a record as an editor loaded it, so that its save can tell whether another
// workstation changed the record meanwhile. Without it the last save wins: two operators editing
// one customer, or an item editor open while a note stores the customer's price of the item,
// end with one side's work silently gone.
//
// A version is taken over the stored rows of the record and of its lists: for each part the
// number of rows and the sum of the first 60 bits of each row's MD5 over its columns as the server
// quotes them (so NULL and "NULL", or a value moving between columns, differ). The server computes
// it at load and again at save, so both read the same text whatever the client made of the values.
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

struct StoredRows {
    QString table;
    QStringList columns;  // the columns an editor shows or writes
    QString condition;    // the record's rows, written through the statement API
};

// The version of the rows now, as an editor keeps it. The first part is the record's own row.
// Throws db::DbError.
QString StoredVersion(db::Connection& connection, const QList<StoredRows>& parts);

enum class VersionCheck { Unchanged, Gone, Changed };
// Inside the save's transaction: reads the rows for update (nothing changes them until the
// transaction ends) and compares them with the version the editor loaded. Gone: the record's own
// row is not there. Throws db::DbError.
VersionCheck CheckStoredVersion(db::Connection& connection, const QList<StoredRows>& parts, const QString& loaded);
