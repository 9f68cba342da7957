/*
 * Builds a text that stands for the stored rows of a record and its lists, and compares it with
 * the text an editor loaded. StoredVersion reads every part in one statement of subqueries and
 * joins the per-part "rows:sum" texts with '|'. CheckStoredVersion reads each part alone with a
 * locking clause and joins the results the same way, so the two texts are equal only when each
 * part's row count and sum match.
 */
#include "lists/stored_version.h"

#include "core/db/connection.h"
#include "core/db/result_set.h"
#include "core/db/sql.h"

namespace {

// "rows:sum" of one part. The sum is exact (decimal), whatever the number of rows.
QString partSelect(const StoredRows& part)
{
    QStringList quoted;
    for (const QString& column : part.columns)
        quoted.append(QStringLiteral("quote(%1)").arg(db::sql::identifier(column)));
    // Fifteen hex digits of the MD5 are 60 bits, turned from base 16 to base 10 and summed as
    // decimal(20); ifnull makes a part with no rows read "0:0" rather than NULL.
    return QStringLiteral("select concat(count(*),':',ifnull(sum(cast(conv(left(md5(concat_ws(char(31),%1)),15),16,10) "
                          "as decimal(20))),0)) from %2 where %3")
        .arg(quoted.join(u','), db::sql::identifier(part.table), part.condition);
}

QString versionText(const QStringList& parts)
{
    return parts.join(u'|');
}

}  // namespace

QString StoredVersion(db::Connection& connection, const QList<StoredRows>& parts)
{
    if (parts.isEmpty())
        return QString();
    QStringList selects;
    for (const StoredRows& part : parts)
        selects.append(u'(' + partSelect(part) + u')');
    QStringList versions;
    db::ResultSet rs = connection.query(QStringLiteral("select ") + selects.join(u','));
    // A statement that gives no row leaves versions empty, and the result is then an empty text.
    if (rs.next())
        for (int i = 0; i < parts.size(); ++i)
            versions.append(rs.text(i));
    return versionText(versions);
}

VersionCheck CheckStoredVersion(db::Connection& connection, const QList<StoredRows>& parts, const QString& loaded)
{
    // A locking read cannot sit in a subquery: one statement a part.
    QStringList versions;
    for (const StoredRows& part : parts)
        versions.append(connection.scalar(partSelect(part) + QStringLiteral(" for update")));
    // Only the first part, the record's own row, decides Gone: its text starting "0:" means a
    // count of zero rows.
    if (versions.value(0).startsWith(QLatin1String("0:")))
        return VersionCheck::Gone;
    return versionText(versions) == loaded ? VersionCheck::Unchanged : VersionCheck::Changed;
}
