#pragma once
// A statement prepared once on its connection and run many times with values bound to its "?"
// markers. The values travel apart from the statement text, so nothing in them is ever read as
// SQL, whatever quotes, comments or semicolons they hold. Rows are read one at a time, every
// column as the server's text of it (numbers with "." as decimal separator).
#include "core/db/db_error.h"
#include "core/db/result_set.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

struct st_mysql_stmt;

namespace db {

class Connection;

// One value for a marker: text (UTF-8), a whole number, or NULL.
struct BoundValue {
    enum class Kind { Text, Integer, Null };
    Kind kind = Kind::Null;
    QByteArray text;
    qint64 integer = 0;
    static BoundValue Text(QByteArray value) { return {Kind::Text, std::move(value), 0}; }
    static BoundValue Integer(qint64 value) { return {Kind::Integer, {}, value}; }
};

class PreparedStatement {
public:
    // Prepares `sql` (UTF-8 for the program's utf8mb4 connections). Throws DbError.
    PreparedStatement(Connection& connection, const QByteArray& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    int parameterCount() const;
    // Runs the statement with one value per marker. Throws DbError, also when the number of values
    // differs from parameterCount(). The rows of the previous run that were not read are
    // discarded first.
    void execute(const QList<BoundValue>& values);
    // The result columns of the last run (empty for a statement without rows).
    const std::vector<FieldInfo>& fields() const { return m_fields; }
    // Moves to the next row; false after the last one. Throws DbError when the read fails.
    bool next();
    bool isNull(int column) const;
    QByteArrayView raw(int column) const;
    // Discards the rows not read yet (they still come over the wire, but are not kept), and the
    // further results of a called procedure.
    void finish();

private:
    struct Column;
    void bindColumns();
    [[noreturn]] void raise(const char* context);

    Connection& m_connection;
    st_mysql_stmt* m_stmt = nullptr;
    std::vector<FieldInfo> m_fields;
    std::vector<Column> m_columns;
    std::unique_ptr<char[]> m_bindStorage;  // MYSQL_BIND array of the result
    struct FieldSignature {
        int type = 0;
        unsigned int flags = 0;
        unsigned int charset = 0;
        unsigned long length = 0;
        QByteArray name;
    };
    std::vector<FieldSignature> m_signature;  // what the columns of the last run were
    std::vector<char> m_params;             // MYSQL_BIND array of the parameters
    std::vector<unsigned long> m_paramLengths;
    std::vector<char> m_paramNulls;
    bool m_hasResult = false;
};

}  // namespace db
