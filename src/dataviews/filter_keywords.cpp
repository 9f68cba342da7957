/*
 * Turns a category code or a chosen key into an SQL condition on a column, each value quoted
 * through the connection; CategoryCondition also returns the code prefix its like-condition
 * matches.
 */
#include "dataviews/filter_keywords.h"

#include "core/class_codes.h"
#include "core/db/sql.h"

CategoryKeyword CategoryCondition(const db::Connection* connection, const QString& field, const QString& code)
{
    const int level = classcode::Level(code);
    // Text that is no valid code gives a condition that matches no row, never one built from that
    // text.
    if (level < 0)
        return {QStringLiteral("1=0"), QString()};
    if (level == 0)
        return {};
    if (level == classcode::kLevels)
        return {field + u'=' + db::sql::text(connection, code), QString()};
    const QString prefix = classcode::Prefix(code);
    return {field + QStringLiteral(" like ")
                + db::sql::like(connection, prefix, db::sql::LikeShape::StartsWith, db::sql::Wildcards::Literal),
            prefix};
}

QString KeyCondition(const db::Connection* connection, const QString& field, const QString& key)
{
    if (key.isEmpty())
        return QString();
    return field + u'=' + db::sql::text(connection, key);
}
