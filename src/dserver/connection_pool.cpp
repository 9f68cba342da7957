#include "dserver/connection_pool.h"

#include <algorithm>
#include <atomic>

namespace dserver {

PooledConnection::PooledConnection(const db::ConnectParams& params) : m_params(params)
{
    // A connection killed by the server or dropped by the network while idle is reopened by the
    // next statement instead of failing the next request.
    m_connection.setAutoReconnect(true);
    // The service's statements are reads or single writes that are safe to send again: a closed
    // connection is found by the statement itself, not by a poll() before each one.
    m_connection.setCheckBeforeStatement(false);
}

void PooledConnection::ensureOpen()
{
    if (!m_connection.isOpen())
        m_connection.open(m_params);
}

db::PreparedStatement& PooledConnection::statement(const QByteArray& sql)
{
    ensureOpen();
    if (m_statementsOwner != m_connection.handle()) {
        // Reopened since: the old statements belonged to the previous session.
        m_statements.clear();
        m_statementsOwner = m_connection.handle();
    }
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return **it;
    constexpr qsizetype kMaxStatements = 200;  // a websrv.ini edited again and again
    if (m_statements.size() >= kMaxStatements)
        m_statements.clear();
    auto statement = std::make_shared<db::PreparedStatement>(m_connection, sql);
    m_statements.insert(sql, statement);
    return *statement;
}

void PooledConnection::drop()
{
    m_statements.clear();
    m_statementsOwner = nullptr;
    m_connection.close();
}

namespace {

struct ThreadConnection {
    bool enabled = false;
    quint64 pool = 0;
    std::unique_ptr<PooledConnection> connection;
};
thread_local ThreadConnection t_kept;

quint64 NextPoolId()
{
    static std::atomic<quint64> ids{0};
    return ++ids;
}

}  // namespace

void ConnectionPool::KeepConnectionOnThisThread()
{
    t_kept.enabled = true;
}

bool ConnectionPool::takeThreadConnection(std::unique_ptr<PooledConnection>& connection)
{
    if (!t_kept.enabled || t_kept.pool != m_id || !t_kept.connection)
        return false;
    connection = std::move(t_kept.connection);
    return true;
}

bool ConnectionPool::keepThreadConnection(std::unique_ptr<PooledConnection>& connection)
{
    if (!t_kept.enabled || (t_kept.connection && t_kept.pool == m_id))
        return false;
    // A connection of a pool that is gone is simply closed here.
    t_kept.pool = m_id;
    t_kept.connection = std::move(connection);
    return true;
}

ConnectionPool::ConnectionPool(db::ConnectParams params, int idleLimit, int maxOpen)
    : m_id(NextPoolId()), m_params(std::move(params)), m_idleLimit(idleLimit), m_maxOpen(std::max(1, maxOpen))
{
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<PooledConnection> connection;
    if (takeThreadConnection(connection)) {
        try {
            connection->ensureOpen();
        } catch (...) {
            // Closed: the next request opens a new one.
            std::lock_guard lock(m_mutex);
            --m_open;
            m_returned.notify_one();
            throw;
        }
        return Lease(*this, std::move(connection));
    }
    {
        std::unique_lock lock(m_mutex);
        if (m_failure && Clock::now() - m_failedAt < std::chrono::seconds(2))
            throw *m_failure;
        if (m_idle.empty() && m_open >= m_maxOpen
            && !m_returned.wait_for(lock, std::chrono::seconds(5), [this] { return !m_idle.empty() || m_open < m_maxOpen; }))
            throw db::DbError(0, QStringLiteral("All database connections of the service are in use."));
        if (!m_idle.empty()) {
            connection = std::move(m_idle.back());
            m_idle.pop_back();
        }
        ++m_open;
    }
    try {
        if (!connection)
            connection = std::make_unique<PooledConnection>(m_params);
        connection->ensureOpen();
    } catch (const db::DbError& e) {
        std::lock_guard lock(m_mutex);
        --m_open;
        m_returned.notify_one();
        if (e.isConnectionLost()) {
            m_failure = e;
            m_failedAt = Clock::now();
        }
        throw;
    } catch (...) {
        std::lock_guard lock(m_mutex);
        --m_open;
        m_returned.notify_one();
        throw;
    }
    {
        std::lock_guard lock(m_mutex);
        m_failure.reset();
    }
    return Lease(*this, std::move(connection));
}

void ConnectionPool::giveBack(std::unique_ptr<PooledConnection> connection)
{
    if (!connection || keepThreadConnection(connection))
        return;
    std::lock_guard lock(m_mutex);
    if (int(m_idle.size()) < m_idleLimit)
        m_idle.push_back(std::move(connection));
    else
        --m_open;
    m_returned.notify_one();
}

void ConnectionPool::clear()
{
    std::vector<std::unique_ptr<PooledConnection>> idle;
    {
        std::lock_guard lock(m_mutex);
        idle.swap(m_idle);
        m_open -= int(idle.size());
    }
}

}  // namespace dserver
