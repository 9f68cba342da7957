#pragma once
// The session settings of the console's structural changes (ALTER TABLE), put back afterwards:
// - A change waits for every workstation that has the table open; the server's own wait is a
//   year. It waits at most the given time instead and fails with the server's lock-wait error.
// - Strict mode, whatever the server's default: a value that does not fit the new column type
//   fails the change instead of being cut to the nearest value that fits.
#include "core/db/connection.h"

namespace dbadmin {

class ScopedAlterSession {
public:
    ScopedAlterSession(db::Connection& connection, int lockWaitSeconds);
    ~ScopedAlterSession();
    ScopedAlterSession(const ScopedAlterSession&) = delete;
    ScopedAlterSession& operator=(const ScopedAlterSession&) = delete;

private:
    db::Connection& m_connection;
    QString m_restore;
};

}  // namespace dbadmin
