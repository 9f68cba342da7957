#include "core/inbox.h"

#include "core/data_module.h"
#include "core/log.h"

#include <QMutex>
#include <QString>

namespace {

// ER_NO_SUCH_TABLE: the company database was made before the inbox existed.
constexpr unsigned int kNoSuchTable = 1146;

// The company databases found without an inbox, by data module and database: the count runs every
// minute, and such a database stays without one for the whole session.
struct MissingInbox {
    QMutex mutex;
    const TDM* dm = nullptr;
    QString where;  // host, port and database of the connection found without an inbox
};

MissingInbox& missingInbox()
{
    static MissingInbox missing;
    return missing;
}

QString whereOf(const TDM& dm)
{
    const db::ConnectParams& p = dm.dmglobal.params();
    return QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database);
}

}  // namespace

bool CountUnreadMessages(TDM& dm, int ownerId, qint64* count, QString* error)
{
    *count = 0;
    MissingInbox& missing = missingInbox();
    const QString where = whereOf(dm);
    {
        QMutexLocker lock(&missing.mutex);
        if (missing.dm == &dm && missing.where == where)
            return true;
    }
    try {
        db::ResultSet rs = dm.dmglobal.query(
            QStringLiteral("select count(*) from `inbox` where OwnerID=%1 and `read`=0").arg(ownerId));
        if (rs.next())
            *count = rs.toInt64(0);
        return true;
    } catch (const db::DbError& e) {
        if (e.code() == kNoSuchTable) {
            // Older company databases were made without the inbox; they simply have no messages.
            QMutexLocker lock(&missing.mutex);
            missing.dm = &dm;
            missing.where = where;
            return true;
        }
        WriteLog(QStringLiteral("The unread messages could not be counted: ") + e.message());
        if (error)
            *error = e.message();
        return false;
    }
}
