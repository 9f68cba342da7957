#include "core/inbox.h"

#include "core/data_module.h"
#include "core/log.h"

#include <QString>

bool CountUnreadMessages(TDM& dm, int ownerId, qint64* count, QString* error)
{
    *count = 0;
    try {
        // Older company databases were made without the inbox; they simply have no messages.
        db::ResultSet tables = dm.dmglobal.query(QStringLiteral("show tables like \"inbox\""));
        if (!tables.next())
            return true;
        db::ResultSet rs = dm.dmglobal.query(
            QStringLiteral("select count(*) from `inbox` where OwnerID=%1 and `read`=0").arg(ownerId));
        if (rs.next())
            *count = rs.toInt64(0);
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("The unread messages could not be counted: ") + e.message());
        if (error)
            *error = e.message();
        return false;
    }
}
