#pragma once
// A complete, restorable SQL dump of the connected database: SET NAMES, DROP/CREATE of every
// table from SHOW CREATE TABLE, rows as batched multi-row INSERTs (binary data as hexadecimal
// literals), then views, triggers and routines. Reads inside one consistent snapshot instead
// of locking tables. The text is written in the connection's character set.
#include "core/db/db_error.h"

#include <QIODevice>
#include <QString>

#include <functional>

namespace db {

class Connection;

class Dumper {
public:
    explicit Dumper(Connection& connection) : m_connection(connection) {}

    // Called before each object (table, view, trigger, routine) with its name, its position
    // (1-based) and the number of objects; return false to cancel (the dump then fails).
    std::function<bool(const QString& object, int index, int count)> onProgress;
    // Upper bound of one INSERT statement in bytes.
    qsizetype maxStatementBytes = 1 << 20;

    // Writes the dump to `out`. Throws DbError on database errors, std::runtime_error on write
    // errors or cancellation.
    void dump(QIODevice& out);
    // Writes to a temporary file beside `path` and renames it on success: a failed dump never
    // leaves a partial file under the target name.
    void dumpToFile(const QString& path);

private:
    class Writer;
    void dumpTable(Writer& out, const QByteArray& table);
    void dumpView(Writer& out, const QByteArray& view);
    void dumpTriggers(Writer& out, const QByteArray& table);
    void dumpRoutine(Writer& out, const QByteArray& kind, const QByteArray& name);

    Connection& m_connection;
};

// `name` quoted as an identifier: `a``b`.
QByteArray QuoteIdentifier(QByteArrayView name);

}  // namespace db
