#pragma once
// The service's database connections: one per worker at a time, never one shared by two requests.
// A connection is opened when first needed, kept for the next request, and opened anew when it
// was lost (a statement reopens it itself; a prepared statement's loss drops it, and the next
// request opens it again). Each connection keeps the named queries it has prepared.
#include "core/db/connection.h"
#include "core/db/prepared_statement.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

namespace dserver {

class PooledConnection {
public:
    explicit PooledConnection(const db::ConnectParams& params);
    db::Connection& connection() { return m_connection; }
    // Opens the connection when it is closed. Throws db::DbError.
    void ensureOpen();
    // The statement prepared for `sql` on this connection (prepared now when new).
    db::PreparedStatement& statement(const QByteArray& sql);
    // After a lost connection: closes it and forgets its statements.
    void drop();

private:
    db::ConnectParams m_params;
    db::Connection m_connection;
    const void* m_statementsOwner = nullptr;  // the client handle the statements belong to
    QHash<QByteArray, std::shared_ptr<db::PreparedStatement>> m_statements;
};

class ConnectionPool {
public:
    // At most `maxOpen` connections exist at once (the workers and the service's own tasks); a
    // request beyond waits a little and then fails rather than opening more.
    ConnectionPool(db::ConnectParams params, int idleLimit, int maxOpen);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<PooledConnection> connection)
            : m_pool(pool), m_connection(std::move(connection)) {}
        Lease(Lease&& other) noexcept : m_pool(other.m_pool), m_connection(std::move(other.m_connection)) {}
        ~Lease() { m_pool.giveBack(std::move(m_connection)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PooledConnection* operator->() { return m_connection.get(); }
        PooledConnection& operator*() { return *m_connection; }

    private:
        ConnectionPool& m_pool;
        std::unique_ptr<PooledConnection> m_connection;
    };

    // An open connection for this request. Throws db::DbError when none can be opened; for two
    // seconds after a failed open the same failure is reported at once, so that requests to an
    // unreachable database do not each wait for the connect timeout.
    Lease acquire();
    // Closes every idle connection (stopping the service).
    void clear();
    // The calling thread (a worker of the service) keeps the connection it used for its next
    // request instead of giving it back: no lock per request. It is closed when the thread ends.
    static void KeepConnectionOnThisThread();

private:
    void giveBack(std::unique_ptr<PooledConnection> connection);

    bool takeThreadConnection(std::unique_ptr<PooledConnection>& connection);
    bool keepThreadConnection(std::unique_ptr<PooledConnection>& connection);

    const quint64 m_id;  // unique over all pools, for the threads' kept connections
    db::ConnectParams m_params;
    int m_idleLimit;
    int m_maxOpen;
    int m_open = 0;  // connections out on lease or idle
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::chrono::steady_clock::time_point m_failedAt;
    std::optional<db::DbError> m_failure;
    std::vector<std::unique_ptr<PooledConnection>> m_idle;
};

}  // namespace dserver
