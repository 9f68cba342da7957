#pragma once
// Running a transaction again after a conflict with another one. The server resolves a deadlock by
// rolling one of the transactions back; a Galera cluster does the same to a transaction whose rows
// a transaction committed on another node changed meanwhile (certification failure, reported as a
// deadlock). Either way nothing of the transaction is left and the same work, started again from
// its first statement, usually goes through.
#include "core/db/db_error.h"

#include <QString>

namespace db {

class Connection;

// The failures after which the whole transaction may be run again: 1213 (deadlock, also a
// cluster's certification failure or an abort by a replicated write) and 1047 (a cluster node that
// is not ready for work yet, "WSREP has not yet prepared node for application use"). Not a lock
// wait timeout (1205): the other transaction still holds the lock and waiting again would keep the
// user waiting many times as long.
bool IsRetryableConflict(const DbError& e);

// How often a transaction is run again after such a failure before it is reported.
constexpr int kConflictRetries = 3;

// Counts the runs of one operation. Constructed before its transaction begins: only a transaction
// of the operation's own is run again; one that joined the caller's (the connection is already in a
// transaction) took the caller's earlier work down with it, which only the caller can redo.
//
//   db::ConflictRetry retry(c, "TDM.Save");
//   for (;;) {
//       db::Transaction tx(c);
//       try { ...; tx.commit(); return true; }
//       catch (const db::DbError& e) { tx.rollback(); if (retry.again(e)) continue; report(e); return false; }
//   }
class ConflictRetry {
public:
    ConflictRetry(const Connection& connection, const QString& operation);
    // After the attempt failed with `e` and was rolled back: true (after logging and a short pause)
    // when it is to be run again, false when `e` is to be reported.
    bool again(const DbError& e);
    // The runs that failed with a retryable conflict so far.
    int conflicts() const { return m_conflicts; }

private:
    QString m_operation;
    bool m_own;
    int m_conflicts = 0;
};

}  // namespace db
