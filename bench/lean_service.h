#pragma once
// The leanest HTTP service over MariaDB this machine can run, as a yardstick for the dynamic
// server: one thread with epoll, a fixed set of database connections each driven by a fiber that
// gives the thread up while the database answers (MariaDB Connector/C's I/O wait hook), no HTTP
// parsing beyond finding a request's end, a fixed answer head and the rows as JSON. It runs the
// statement the bare side runs, for every request (not the token check the others make once a
// second). A reference point: what one thread reaches that spends nothing on parsing, checks,
// settings, logging or safety.
#include "core/db/connection.h"

#include <QByteArray>

#include <atomic>
#include <future>
#include <thread>

class LeanService {
public:
    // `prepared`: the statement has one placeholder, bound to `value`; else it is run as text.
    LeanService(const db::ConnectParams& params, QByteArray statement, bool prepared, QByteArray value, int connections);
    ~LeanService();
    // Connects and starts answering on a free loopback port; returns the port, or -1.
    int start();
    void stop();

private:
    void run(int listener, std::promise<bool>& ready);  // ready: connected or not

    db::ConnectParams m_params;
    QByteArray m_statement;
    bool m_prepared;
    QByteArray m_value;
    int m_connections;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
