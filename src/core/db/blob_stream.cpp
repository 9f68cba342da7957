// Files in blob columns through prepared statements: the bytes travel as a binary parameter in
// pieces (mysql_stmt_send_long_data) and come back column piece by column piece
// (mysql_stmt_fetch_column), so neither direction builds a statement text of the file's size or
// a second copy of the file in memory.
#include "core/db/connection.h"

#include <QIODevice>

#include <mysql.h>

#include <memory>
#include <vector>

namespace db {

namespace {

// Pieces of 1 MB: large enough that the round trips do not count, small enough to be no memory.
constexpr qint64 kPiece = 1 << 20;

struct StatementCloser {
    void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};
using Statement = std::unique_ptr<MYSQL_STMT, StatementCloser>;

}  // namespace

void Connection::raiseStatementError(void* handle)
{
    auto* statement = static_cast<MYSQL_STMT*>(handle);
    DbError error(mysql_stmt_errno(statement), QString::fromUtf8(mysql_stmt_error(statement)),
                  QString::fromLatin1(mysql_stmt_sqlstate(statement)));
    if (error.code() == 0)
        raiseError();
    if (error.isConnectionLost()) {
        if (m_inTransaction)
            m_lostInTransaction = true;
        drop();
    }
    throw error;
}

quint64 Connection::execWithBlob(const QString& sql, QIODevice& source, qint64 size)
{
    if (mayReconnect() && !m_mysql)
        reopen();
    ensureOpen();
    Statement statement(mysql_stmt_init(m_mysql));
    if (!statement)
        raiseError();
    const QByteArray text = encode(sql);
    if (mysql_stmt_prepare(statement.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        raiseStatementError(statement.get());
    if (mysql_stmt_param_count(statement.get()) != 1)
        throw DbError(2034, QStringLiteral("A statement with a file must have exactly one parameter"));

    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_LONG_BLOB;
    if (mysql_stmt_bind_param(statement.get(), &bind) != 0)
        raiseStatementError(statement.get());

    std::vector<char> piece(static_cast<size_t>(std::min(kPiece, std::max<qint64>(size, 1))));
    qint64 sent = 0;
    while (sent < size) {
        const qint64 want = std::min<qint64>(qint64(piece.size()), size - sent);
        const qint64 got = source.read(piece.data(), want);
        if (got <= 0)
            throw DbError(3, QStringLiteral("The file could not be read (%1)").arg(source.errorString()));
        if (mysql_stmt_send_long_data(statement.get(), 0, piece.data(), static_cast<unsigned long>(got)) != 0)
            raiseStatementError(statement.get());
        sent += got;
    }
    if (size == 0) {
        // An empty file is an empty value, not NULL.
        if (mysql_stmt_send_long_data(statement.get(), 0, piece.data(), 0) != 0)
            raiseStatementError(statement.get());
    }
    if (mysql_stmt_execute(statement.get()) != 0)
        raiseStatementError(statement.get());
    const my_ulonglong affected = mysql_stmt_affected_rows(statement.get());
    return affected == static_cast<my_ulonglong>(-1) ? 0 : affected;
}

bool Connection::readBlob(const QString& sql, QIODevice& sink)
{
    if (mayReconnect() && !m_mysql)
        reopen();
    ensureOpen();
    Statement statement(mysql_stmt_init(m_mysql));
    if (!statement)
        raiseError();
    const QByteArray text = encode(sql);
    if (mysql_stmt_prepare(statement.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        raiseStatementError(statement.get());
    if (mysql_stmt_field_count(statement.get()) < 1)
        throw DbError(2034, QStringLiteral("The query of a file returns no column"));
    if (mysql_stmt_execute(statement.get()) != 0)
        raiseStatementError(statement.get());

    // The first fetch only learns the length: no buffer is bound, the row stays in the client's
    // network buffer and is copied out piece by piece.
    unsigned long length = 0;
    my_bool isNull = 0;
    const unsigned int columns = mysql_stmt_field_count(statement.get());
    std::vector<MYSQL_BIND> binds(columns);
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns);
    for (unsigned int i = 0; i < columns; ++i) {
        binds[i].buffer_type = MYSQL_TYPE_LONG_BLOB;
        binds[i].length = &lengths[i];
        binds[i].is_null = &nulls[i];
    }
    binds[0].length = &length;
    binds[0].is_null = &isNull;
    if (mysql_stmt_bind_result(statement.get(), binds.data()) != 0)
        raiseStatementError(statement.get());
    const int fetched = mysql_stmt_fetch(statement.get());
    if (fetched == 1)
        raiseStatementError(statement.get());
    if (fetched == MYSQL_NO_DATA)
        return false;
    bool found = !isNull;
    if (found) {
        std::vector<char> piece(static_cast<size_t>(std::min<qint64>(kPiece, std::max<unsigned long>(length, 1))));
        MYSQL_BIND column{};
        column.buffer_type = MYSQL_TYPE_LONG_BLOB;
        column.buffer = piece.data();
        column.buffer_length = static_cast<unsigned long>(piece.size());
        unsigned long columnLength = 0;
        column.length = &columnLength;
        for (unsigned long offset = 0; offset < length;) {
            if (mysql_stmt_fetch_column(statement.get(), &column, 0, offset) != 0)
                raiseStatementError(statement.get());
            const qint64 size = std::min<qint64>(qint64(piece.size()), qint64(length - offset));
            if (sink.write(piece.data(), size) != size)
                throw DbError(3, QStringLiteral("The file could not be written (%1)").arg(sink.errorString()));
            offset += static_cast<unsigned long>(size);
        }
    }
    // Let the statement finish its result so that the connection is ready for the next one.
    while (mysql_stmt_fetch(statement.get()) == 0) {
    }
    return found;
}

}  // namespace db
