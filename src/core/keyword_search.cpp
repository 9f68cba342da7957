#include "core/keyword_search.h"

#include "core/number_text.h"
#include "core/db/sql.h"
#include "core/sql_text.h"

namespace {

bool IsNumericKind(db::FieldKind kind)
{
    return kind == db::FieldKind::Integer || kind == db::FieldKind::Decimal || kind == db::FieldKind::Float;
}

// Columns that never take part: pictures and memos, and the computed quantity descriptions and
// bill-of-material totals that have no column in the tables.
bool IsSearchable(const SearchColumn& column)
{
    if (!column.visible || column.kind == db::FieldKind::Blob)
        return false;
    const QString upper = column.fieldName.toUpper();
    return !upper.contains(QLatin1String("QTYDESC")) && !upper.contains(QLatin1String("BOMTOTALPRICE"));
}

void CloseCondition(QString& condition)
{
    static const QLatin1String orTail(" or ");
    if (condition.endsWith(orTail))
        condition.chop(orTail.size());
    if (!condition.isEmpty())
        condition = u'(' + condition + u')';
}

}  // namespace

TConditions BuildKeywordSearch(const QList<SearchColumn>& columns, const QString& text, const TFieldsEx& fieldsEx)
{
    TConditions result;
    result.SearchDo = QStringLiteral("FULLTEXT");
    if (text.trimmed().isEmpty())
        return result;
    result.Desc = text;
    // Blanks a user typed around a number do not make it text.
    const bool numeric = IsNumberText(text.trimmed());
    const QString number = numeric ? db::sql::number(TextToNumber(text)) : QString();
    // "%" and "_" the operator types stay wildcards; a backslash is looked for as itself.
    const QString pattern = db::sql::like(OpenGlobalConnection(), text, db::sql::LikeShape::Contains, db::sql::Wildcards::Kept);

    for (const SearchColumn& column : columns) {
        if (!IsSearchable(column))
            continue;
        QString name = column.qualifiedName.isEmpty() ? column.fieldName : column.qualifiedName;
        QString* target = &result.WCondition;
        for (const TFieldEx& field : fieldsEx) {
            if (field.FieldNameEx.compare(column.fieldName, Qt::CaseInsensitive) == 0) {
                name = field.FieldValueEx;
                target = &result.HCondition;
                break;
            }
        }
        if (numeric && IsNumericKind(column.kind))
            *target += QString(u'(' + name + u'=' + number + QLatin1String(") or "));
        else
            *target += QString(u'(' + name + QLatin1String(" like ") + pattern + QLatin1String(") or "));
    }
    CloseCondition(result.WCondition);
    CloseCondition(result.HCondition);
    return result;
}
