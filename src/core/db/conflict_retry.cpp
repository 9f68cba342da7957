#include "core/db/conflict_retry.h"

#include "core/db/connection.h"
#include "core/log.h"

#include <QRandomGenerator>
#include <QThread>

namespace db {

bool IsRetryableConflict(const DbError& e)
{
    return e.code() == 1213 || e.code() == 1047;
}

ConflictRetry::ConflictRetry(const Connection& connection, const QString& operation)
    : m_operation(operation), m_own(!connection.inTransaction())
{
}

bool ConflictRetry::again(const DbError& e)
{
    if (!IsRetryableConflict(e))
        return false;
    ++m_conflicts;
    if (!m_own || m_conflicts > kConflictRetries) {
        WriteLog(QStringLiteral("%1 gave up after %2 conflicts: %3 %4")
                     .arg(m_operation)
                     .arg(m_conflicts)
                     .arg(e.code())
                     .arg(e.message()));
        return false;
    }
    WriteLog(QStringLiteral("%1 runs again after conflict %2: %3 %4").arg(m_operation).arg(m_conflicts).arg(e.code()).arg(e.message()));
    // Two workstations that met once would meet again if both started over at once; a short pause
    // of a random length, growing with each conflict, lets one of them finish first. A node that is
    // not ready yet gets a little longer to catch up.
    const int base = e.code() == 1047 ? 200 : 10;
    QThread::msleep(unsigned(base * m_conflicts + int(QRandomGenerator::global()->bounded(20 * m_conflicts))));
    return true;
}

}  // namespace db
