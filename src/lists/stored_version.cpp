#include "lists/stored_version.h"

#include "core/db/connection.h"
#include "core/db/result_set.h"
#include "core/db/sql.h"

namespace {

// "rows:sum" of one part. The sum is exact (decimal), whatever the number of rows.
QString partExpression(const StoredRows& part)
{
    QStringList quoted;
    for (const QString& column : part.columns)
        quoted.append(QStringLiteral("quote(%1)").arg(db::sql::identifier(column)));
    return QStringLiteral("concat(count(*),':',ifnull(sum(cast(conv(left(md5(concat_ws(char(31),%1)),15),16,10) "
                          "as decimal(20))),0))")
        .arg(quoted.join(u','));
}

QString partSelect(const StoredRows& part)
{
    return QStringLiteral("select %1 from %2 where %3")
        .arg(partExpression(part), db::sql::identifier(part.table), part.condition);
}

}  // namespace

QStringList StoredVersion(db::Connection& connection, const QList<StoredRows>& parts, bool lock)
{
    QStringList versions;
    if (parts.isEmpty())
        return versions;
    if (lock) {
        // A locking read cannot sit in a subquery: one statement a part.
        for (const StoredRows& part : parts)
            versions.append(connection.scalar(partSelect(part) + QStringLiteral(" for update")));
        return versions;
    }
    QStringList selects;
    for (const StoredRows& part : parts)
        selects.append(u'(' + partSelect(part) + u')');
    db::ResultSet rs = connection.query(QStringLiteral("select ") + selects.join(u','));
    if (rs.next())
        for (int i = 0; i < parts.size(); ++i)
            versions.append(rs.text(i));
    return versions;
}

QString StoredVersionText(const QStringList& parts)
{
    return parts.join(u'|');
}
