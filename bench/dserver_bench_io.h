#pragma once
// What the dserver bench's own sides share: a listening socket on a free loopback port, and a
// statement run through Connector/C with its rows read as text.
#include "core/db/connection.h"

#include <QByteArray>

#include <mysql.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// A non-blocking listening socket on a free loopback port (in *port), or -1.
inline int ListenOnLoopback(int* port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener, 1024) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return listener;
}

// A connection as the bench's own sides open it (utf8mb4; with a read and write timeout when one is
// given), or nullptr.
inline MYSQL* ConnectBare(const db::ConnectParams& params, unsigned int timeoutSeconds = 0)
{
    MYSQL* m = mysql_init(nullptr);
    if (timeoutSeconds > 0) {
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &timeoutSeconds);
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &timeoutSeconds);
    }
    if (!mysql_real_connect(m, params.host.toUtf8().constData(), params.user.toUtf8().constData(), params.password.toUtf8().constData(),
                            params.database.toUtf8().constData(), params.port, nullptr, 0)
        || mysql_set_character_set(m, "utf8mb4") != 0) {
        std::fprintf(stderr, "dserver bench: %s\n", mysql_error(m));
        mysql_close(m);
        return nullptr;
    }
    return m;
}

// Runs the prepared `stmt` with `value` bound to its one placeholder, or without `stmt` the text
// `statement` on `mysql`, and hands each row to row(cells, lengths, columns): a NULL cell is
// nullptr, a prepared statement's cells are cut at 256 bytes. False when the statement or a fetch
// fails.
template <class Row>
bool RunAndRead(MYSQL* mysql, MYSQL_STMT* stmt, const QByteArray& statement, const QByteArray& value, Row&& row)
{
    if (!stmt) {
        if (mysql_real_query(mysql, statement.constData(), statement.size()) != 0)
            return false;
        MYSQL_RES* result = mysql_store_result(mysql);
        if (!result)
            return mysql_field_count(mysql) == 0;
        const unsigned int columns = mysql_num_fields(result);
        while (MYSQL_ROW cells = mysql_fetch_row(result))
            row(const_cast<const char* const*>(cells), mysql_fetch_lengths(result), columns);
        mysql_free_result(result);
        return true;
    }
    MYSQL_BIND bind{};
    unsigned long length = static_cast<unsigned long>(value.size());
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = const_cast<char*>(value.constData());
    bind.buffer_length = length;
    bind.length = &length;
    if (mysql_stmt_bind_param(stmt, &bind) != 0 || mysql_stmt_execute(stmt) != 0)
        return false;
    constexpr unsigned long kCell = 256;
    const unsigned int columns = mysql_stmt_field_count(stmt);
    std::vector<MYSQL_BIND> out(columns);
    std::vector<std::vector<char>> buffers(columns, std::vector<char>(kCell));
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns);
    std::vector<const char*> cells(columns);
    for (unsigned int i = 0; i < columns; ++i) {
        out[i] = MYSQL_BIND{};
        out[i].buffer_type = MYSQL_TYPE_STRING;
        out[i].buffer = buffers[i].data();
        out[i].buffer_length = kCell;
        out[i].length = &lengths[i];
        out[i].is_null = &nulls[i];
    }
    if (columns && mysql_stmt_bind_result(stmt, out.data()) != 0)
        return false;
    int fetched;
    // A longer cell is reported as truncated: its row is still read, cut at the buffer's end.
    while ((fetched = mysql_stmt_fetch(stmt)) == 0 || fetched == MYSQL_DATA_TRUNCATED) {
        for (unsigned int i = 0; i < columns; ++i) {
            cells[i] = nulls[i] ? nullptr : buffers[i].data();
            lengths[i] = std::min(lengths[i], kCell);
        }
        row(cells.data(), lengths.data(), columns);
    }
    mysql_stmt_free_result(stmt);
    return fetched == MYSQL_NO_DATA;
}
