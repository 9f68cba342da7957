#pragma once
// The one wrapper of MariaDB Connector/C: nothing else in the program calls the C API.
// A Connection belongs to one thread at a time. Statements throw DbError on failure.
#include "core/db/db_error.h"
#include "core/db/result_set.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
struct st_mysql;

namespace db {

struct ConnectParams {
    QString host;  // empty: local socket
    unsigned int port = 3306;
    QString user;
    QString password;
    QString database;
    QString unixSocket;                           // optional socket file for a local server
    QString charset = QStringLiteral("utf8mb4");  // connection character set
    // Client/server compression saves time on a network; a server on this machine only pays its
    // CPU cost, so a connection to it is never compressed.
    bool compress = true;
    int connectTimeoutSeconds = 10;
    int readTimeoutSeconds = 1800;  // long enough for big reports, short enough to notice a dead peer
    int writeTimeoutSeconds = 600;
    // Run after every open and reopen (session limits of a service's connections); empty: nothing.
    QString sessionSetup;
};

// Appends UTF-8 text escaped for a string literal exactly as the server's client library escapes it
// for a UTF-8 connection. It needs no connection, so statements can be written on another thread;
// only for UTF-8, where no byte of a multi-byte character can be mistaken for a quote or backslash.
void AppendEscapedUtf8(QByteArray& out, const char* data, qsizetype length);

// True when the server runs on this machine (socket, localhost or a loopback address).
bool IsLocalServer(const ConnectParams& params);

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the connection (closing an open one first). Sets the session's sql_mode to the
    // server's without ANSI_QUOTES and NO_BACKSLASH_ESCAPES. Throws DbError on failure.
    void open(const ConnectParams& params);
    void close();
    // True while statements can run; with auto-reconnect also after a loss outside a
    // transaction, since the next statement reopens the connection.
    bool isOpen() const;
    const ConnectParams& params() const { return m_params; }

    // Checks that the server still answers; false (and closed) when the connection was lost.
    bool ping();

    // The workstation's long-lived connection outlives server restarts and network drops: with
    // this on, a statement outside a transaction first reopens a connection that was lost or
    // that the server has closed meanwhile (seen on the local socket, no round trip), with the
    // same parameters, so the character set, sql_mode and database are set again; once per
    // statement. A statement that breaks on a lost connection is sent again once after
    // reopening when the server cannot have run it, or when it changes nothing (a read, the
    // start of a transaction); a write that may have run is reported with outcomeUnknown(). Inside a transaction nothing is reopened: the loss is reported,
    // the server has rolled the transaction back, and every further statement fails until the
    // transaction is ended by commit or rollback.
    void setAutoReconnect(bool on) { m_autoReconnect = on; }
    // With auto-reconnect, whether each statement first looks at the socket for a close by the
    // server (one poll() system call). A service running thousands of short reads a second turns
    // it off: a read that meets a closed connection is sent again after reopening anyway.
    void setCheckBeforeStatement(bool on) { m_checkBeforeStatement = on; }

    // Runs a statement that returns no rows; returns the number of affected rows.
    quint64 exec(const QString& sql);
    quint64 execRaw(const QByteArray& sql);
    // Runs a query and fetches all its rows.
    ResultSet query(const QString& sql);
    ResultSet queryRaw(const QByteArray& sql);
    // Runs a query whose rows are read one by one from the server as next() asks for them (big
    // tables); no other statement may run on the connection until the result set is gone.
    ResultSet queryStreaming(const QString& sql);
    ResultSet queryStreamingRaw(const QByteArray& sql);

    // First column of the first row, or `def` when there is no row or it is NULL.
    QString scalar(const QString& sql, const QString& def = QString());

    // --- Files in blob columns (blob_stream.cpp), through prepared statements so that a file is
    // never held as statement text. execWithBlob runs `sql`, whose one "?" takes `size` bytes read
    // from `source` and sent to the server in pieces; returns the affected rows. readBlob runs a
    // query whose first column of the first row is a blob and writes it to `sink` in pieces;
    // false when there is no row or the value is NULL. Both throw DbError; a failing write to
    // `sink` throws DbError 3 (the client's "error writing file").
    quint64 execWithBlob(const QString& sql, QIODevice& source, qint64 size);
    bool readBlob(const QString& sql, QIODevice& sink);

    quint64 lastInsertId() const;
    // Escapes text for use inside a quoted SQL literal (charset-aware, from the live connection).
    QString escape(const QString& text) const;
    QByteArray escapeRaw(const QByteArray& bytes) const;
    // Appends the escaped form of `data` to `out` (no quotes); the fast path of the dumper.
    void appendEscaped(QByteArray& out, const char* data, unsigned long length) const;

    // Text conversion in the connection's character set.
    QByteArray encode(const QString& text) const;
    QString decode(const char* data, qsizetype length) const;

    QString characterSet() const;
    QString serverVersion() const;
    unsigned long serverVersionNumber() const;

    // Transactions: begin/commit/rollback with an in-transaction flag. Prefer db::Transaction.
    // consistentSnapshot: every read of the transaction sees the database as at its start.
    void begin(bool consistentSnapshot = false);
    void commit();
    void rollback();
    // Also true after the connection was lost inside a transaction, until commit or rollback
    // ends it: nothing may run outside the transaction in its place.
    bool inTransaction() const { return m_inTransaction || m_lostInTransaction; }

    // For the result set: raises the connection's current error.
    // `outcomeUnknown`: the statement changes data and may have been applied before the loss.
    [[noreturn]] void raiseError(const QString& context = QString(), bool outcomeUnknown = false);
    st_mysql* handle() const { return m_mysql; }

private:
    void ensureOpen() const;
    void sendQuery(const QByteArray& sql);
    bool mayReconnect() const;
    void reopen();
    void drop();  // closes after a loss; the connection may be reopened
    void drainResults();
    void configureCodec();
    [[noreturn]] void raiseStatementError(void* statement);

    st_mysql* m_mysql = nullptr;
    ConnectParams m_params;
    bool m_inTransaction = false;
    bool m_autoReconnect = false;
    bool m_checkBeforeStatement = true;
    bool m_lostInTransaction = false;  // until the transaction is ended by commit or rollback
    bool m_reconnectable = false;      // opened, and not closed on purpose since
    bool m_reopening = false;
    bool m_utf8 = true;
    struct Codec;
    std::shared_ptr<Codec> m_codec;
};

// The one transaction type. By default it begins a transaction at once and rolls it back unless
// commit() was called; it refuses to start when the connection is already inside one.
// With Join it takes part in the caller's open transaction instead: commit() and rollback() then
// leave that transaction to the caller, and a statement that fails leaves the caller to roll back.
// Without an open transaction a joining one begins its own, so the work stays atomic. With
// Savepoint a joining one marks where it began, and its rollback() undoes its own statements and
// leaves the caller's: an operation that refuses halfway leaves the caller nothing to clean up.
// With Deferred nothing happens until begin(), so that a failing begin is caught with the statements.
class Transaction {
public:
    // Join: inside the caller's transaction when there is one. Deferred: begun by begin().
    // ConsistentSnapshot: its reads see one state of the database (a backup). Savepoint: with
    // Join, rollback() returns to where it joined.
    enum Option { Join = 1, Deferred = 2, ConsistentSnapshot = 4, Savepoint = 8 };
    explicit Transaction(Connection& connection, int options = 0);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Whether this transaction is its own (not the caller's).
    bool own() const { return m_own; }
    void begin();
    void commit();
    // Rolls its own transaction back (a lost connection has already done so); when joined, back
    // to its savepoint, or nothing without one.
    void rollback();

private:
    Connection& m_connection;
    bool m_own;
    bool m_snapshot;
    // The savepoint's name when joined with Savepoint, else empty.
    QByteArray m_savepoint;
    bool m_active = false;
};

}  // namespace db
