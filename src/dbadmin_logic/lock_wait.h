#pragma once
// A structural change (ALTER TABLE) waits for every workstation that has the table open; the
// server's own wait is a year. The console's changes wait at most a given time instead and fail
// with the server's lock-wait error, which names the cause, and the session's waits are put back
// afterwards.
#include "core/db/connection.h"

namespace dbadmin {

class ScopedLockWait {
public:
    ScopedLockWait(db::Connection& connection, int seconds);
    ~ScopedLockWait();
    ScopedLockWait(const ScopedLockWait&) = delete;
    ScopedLockWait& operator=(const ScopedLockWait&) = delete;

private:
    db::Connection& m_connection;
    QString m_restore;
};

}  // namespace dbadmin
