#pragma once
// A complete, restorable SQL dump of the connected database: SET NAMES, DROP/CREATE of every
// table from SHOW CREATE TABLE, rows as batched multi-row INSERTs (binary data as hexadecimal
// literals; a row too long for one statement built up in pieces), then views, triggers and
// routines. Reads inside one consistent snapshot instead of locking tables. The text is written in
// the connection's character set; it begins with kDumpFirstLine and ends with kDumpEndLine, so a
// dump that was cut off can be told from a complete one.
#include "core/db/db_error.h"
#include "core/db/result_set.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <vector>

namespace db {

class Connection;

// The first and the last line of every dump.
inline constexpr char kDumpFirstLine[] = "-- Songda SQL dump";
inline constexpr char kDumpEndLine[] = "-- Dump completed";
// The user variables a long value is built up in: this name and the column's number.
inline constexpr char kDumpValueVariable[] = "@songda_value_";

class Dumper {
public:
    explicit Dumper(Connection& connection) : m_connection(connection) {}

    // Called before each object (table, view, trigger, routine) with its name, its position
    // (1-based) and the number of objects; return false to cancel (the dump then fails).
    std::function<bool(const QString& object, int index, int count)> onProgress;
    // Upper bound of one statement in bytes: rows are batched into an INSERT up to it, and a row
    // longer than it is written in pieces. Far below the server's max_allowed_packet (16 MB by
    // default), which a restore must not exceed and which a single attachment may reach.
    qsizetype maxStatementBytes = 1 << 20;

    // Writes the dump to `out`. Throws DbError on database errors, std::runtime_error on write
    // errors or cancellation.
    void dump(QIODevice& out);
    // Writes to a temporary file beside `path` and renames it on success: a failed dump never
    // leaves a partial file under the target name.
    void dumpToFile(const QString& path);

private:
    class Writer;
    enum class ValueForm;  // how a column's values are written: bare, quoted text, hexadecimal
    static ValueForm formOf(const FieldInfo& field);
    void appendValue(QByteArray& out, const char* data, unsigned long length, ValueForm form) const;
    void dumpTable(Writer& out, const QByteArray& table);
    void dumpLongRow(Writer& out, const QByteArray& insertHead, const char* const* values, const unsigned long* lengths,
                     const std::vector<ValueForm>& forms);
    void dumpView(Writer& out, const QByteArray& view);
    void dumpTriggers(Writer& out, const QByteArray& table);
    void dumpRoutine(Writer& out, const QByteArray& kind, const QByteArray& name);

    Connection& m_connection;
};

// `name` quoted as an identifier: `a``b`.
QByteArray QuoteIdentifier(QByteArrayView name);

}  // namespace db
