/*
 * Turns the advanced-search dialog's choices into the where- and having-parts of a list's
 * statement. MakeConditions sends the fuzzy page to the keyword search. For the condition page it
 * builds the two rows with one RowBuilder, which picks the column's name or its aggregate
 * expression and writes each value as a literal suited to the column's kind. A row bound to an
 * aggregate goes to the having-part and any other row to the where-part; when the two rows differ,
 * `parts` says how the two parts relate. A number column whose value is not a number stops the
 * whole search with a message key instead.
 */
#include "lists/advanced_search.h"

#include "core/db/db_error.h"
#include "core/db/sql.h"
#include "core/number_text.h"

#include <stdexcept>

namespace {

// Computed columns that have no column in the tables: a condition on them cannot run.
bool IsComputedOnly(const QString& fieldName)
{
    // The test looks for a substring and ignores case, so a name such as "qtydesc2" or
    // "BOMTotalPrice_x" also counts as computed.
    const QString upper = fieldName.toUpper();
    return upper.contains(QLatin1String("QTYDESC")) || upper.contains(QLatin1String("BOMTOTALPRICE"));
}

// The aggregate expression of a field the list computes by grouping; empty when it is a plain one.
QString AggregateOf(const QString& fieldName, const TFieldsEx& fieldsEx)
{
    // The first entry whose FieldNameEx equals the name, case ignored, wins. Its FieldValueEx then
    // stands in the condition and sends the row to the having-part.
    for (const TFieldEx& field : fieldsEx)
        if (field.FieldNameEx.compare(fieldName, Qt::CaseInsensitive) == 0)
            return field.FieldValueEx;
    return QString();
}

// One builder serves both rows of a search, so badNumber() holds the first unreadable value of
// either row.
class RowBuilder {
public:
    RowBuilder(const db::Connection* connection, bool caseSensitive) : m_connection(connection), m_caseSensitive(caseSensitive) {}

    // The value a number column could not read, when one could not.
    const QString& badNumber() const { return m_badNumber; }

    // The condition of one row; empty when the row makes none. `aggregated` tells where it goes.
    QString condition(const SearchRequest::Row& row, const QList<SearchColumn>& columns, const QList<int>& fieldColumns,
                      const TFieldsEx& fieldsEx, bool* aggregated)
    {
        *aggregated = false;
        // Row.field indexes the list from SearchFieldColumns, not the grid; -1 or a position
        // outside that list makes no condition.
        if (row.field < 0 || row.field >= fieldColumns.size())
            return QString();
        const SearchColumn& column = columns[fieldColumns[row.field]];
        // Masked and computed-only columns drop the row without an error, so the other row can
        // still search.
        if (column.masked || IsComputedOnly(column.fieldName))
            return QString();
        const auto op = SearchOperator(row.op);
        const QString value = row.value.trimmed();
        // Only IsEmpty and IsNull need no value. For every other operator, a value that is blank
        // after trimming (only spaces, say) leaves the row out.
        if (value.isEmpty() && op != SearchOperator::IsEmpty && op != SearchOperator::IsNull)
            return QString();

        QString field = AggregateOf(column.fieldName, fieldsEx);
        *aggregated = !field.isEmpty();
        if (field.isEmpty())
            field = nameOf(column);
        if (field.isEmpty())
            return QString();

        switch (op) {
        case SearchOperator::Equal:
        case SearchOperator::NotEqual:
        case SearchOperator::Greater:
        case SearchOperator::Less: {
            // The signs follow the enum order, so row.op indexes them directly: op 2 (Greater)
            // with value "12" gives the field, ">" and the number literal of 12.
            static const char* const signs[] = {"=", "<>", ">", "<"};
            const QString l = literal(column, value);
            return l.isEmpty() ? QString() : field + QLatin1String(signs[row.op]) + l;
        }
        case SearchOperator::IsEmpty:
            // Trimming makes a field of only spaces count as empty; a null field does not compare
            // equal here, which IsNull covers.
            return QStringLiteral("trim(") + field + QStringLiteral(")=\"\"");
        case SearchOperator::IsNull:
            return field + QStringLiteral(" is null");
        case SearchOperator::Contains: {
            const QString l = literal(column, value);
            // locate(needle, haystack) gives the 1-based position of the value in the field, or 0,
            // so >0 means the value occurs.
            return l.isEmpty() ? QString() : QStringLiteral("locate(") + l + u',' + field + QStringLiteral(")>0");
        }
        case SearchOperator::OneOf:
        case SearchOperator::Between: {
            QStringList literals;
            // Parts are split on commas without trimming, and one part with no literal drops the
            // whole row.
            for (const QString& part : value.split(u','))
                literals.append(literal(column, part));
            if (literals.contains(QString()))
                return QString();
            if (op == SearchOperator::OneOf)
                return field + QStringLiteral(" in (") + literals.join(u',') + u')';
            // Between uses at most the first two parts: "5" alone gives between 5 and 5, and
            // "1,5,9" ignores the 9.
            return field + QStringLiteral(" between ") + literals[0] + QStringLiteral(" and ")
                   + (literals.size() > 1 ? literals[1] : literals[0]);
        }
        }
        return QString();
    }

private:
    // The column as a condition names it: the list's qualified name, else its quoted field name.
    static QString nameOf(const SearchColumn& column)
    {
        if (!column.qualifiedName.isEmpty())
            return column.qualifiedName;
        try {
            return db::sql::identifier(column.fieldName);
        } catch (const db::DbError&) {
            return QString();  // no column of a table: nothing to compare
        }
    }

    QString quoted(const QString& value) const { return db::sql::text(m_connection, value); }

    // The literal of `value` for the column's kind; empty when the kind has none or the value is
    // no number for a number column (then badNumber() names it).
    QString literal(const SearchColumn& column, const QString& value)
    {
        switch (column.kind) {
        case db::FieldKind::Text:
            // The binary cast makes the comparison byte-wise, which is what makes it
            // case-sensitive.
            return m_caseSensitive ? QStringLiteral("binary ") + quoted(value) : quoted(value);
        case db::FieldKind::Integer:
        case db::FieldKind::Decimal:
        case db::FieldKind::Float:
            try {
                return db::sql::number(TextToNumber(value));
            } catch (const std::invalid_argument&) {
                // Only the first bad value is kept, so the message names the earliest one met, row
                // 0 before row 1.
                if (m_badNumber.isEmpty())
                    m_badNumber = value;
                return QString();
            }
        case db::FieldKind::Date:
        case db::FieldKind::DateTime:
        case db::FieldKind::Time:
            return quoted(value);
        case db::FieldKind::Blob:
            break;
        }
        return QString();
    }

    const db::Connection* m_connection;
    bool m_caseSensitive;
    QString m_badNumber;
};

QString RowDescription(const SearchRequest::Row& row)
{
    return row.fieldText + u' ' + row.operatorText + u' ' + row.value;
}

}  // namespace

// The result maps a dialog position to a grid index. The dialog and MakeConditions must pass the
// same includeHidden, or Row.field points at another column.
QList<int> SearchFieldColumns(const QList<SearchColumn>& columns, bool includeHidden)
{
    QList<int> indexes;
    for (int i = 0; i < columns.size(); ++i)
        if (includeHidden || columns[i].visible)
            indexes.append(i);
    return indexes;
}

SearchOutcome MakeConditions(const SearchRequest& request, const QList<SearchColumn>& columns,
                             const TFieldsEx& fieldsEx, const db::Connection* connection)
{
    SearchOutcome outcome;
    TConditions& result = outcome.conditions;
    if (request.page == SearchRequest::FuzzyPage) {
        // A copy is widened so that the keyword search covers hidden columns without changing the
        // caller's list.
        QList<SearchColumn> searched = columns;
        if (request.searchHidden)
            for (SearchColumn& column : searched)
                column.visible = true;
        return MakeKeywordSearch(searched, request.fuzzyText, fieldsEx);
    }

    result.SearchDo = QStringLiteral("CONDITION");
    const QList<int> fieldColumns = SearchFieldColumns(columns, request.searchHidden);
    RowBuilder builder(connection, request.caseSensitive);
    bool aggregated1 = false, aggregated2 = false;
    const QString c1 = builder.condition(request.rows[0], columns, fieldColumns, fieldsEx, &aggregated1);
    const QString c2 = builder.condition(request.rows[1], columns, fieldColumns, fieldsEx, &aggregated2);
    // Both rows are built before this check, so a bad number in either row cancels the whole
    // search, even when the other row made a valid condition.
    if (!builder.badNumber().isEmpty()) {
        // The list keeps its rows and its search; the dialog names the value.
        outcome.errorKey = kSearchValueNotNumberKey;
        outcome.errorValue = builder.badNumber();
        result.WCondition.clear();
        result.HCondition.clear();
        return outcome;
    }
    if (c1.isEmpty() && c2.isEmpty())
        return outcome;
    // With only one row filled, the connector is ignored and the description names just that row.
    if (c2.isEmpty() || c1.isEmpty()) {
        const bool first = !c1.isEmpty();
        result.Desc = RowDescription(request.rows[first ? 0 : 1]);
        const bool aggregated = first ? aggregated1 : aggregated2;
        (aggregated ? result.HCondition : result.WCondition) = first ? c1 : c2;
        return outcome;
    }
    result.Desc = RowDescription(request.rows[0]) + u' ' + request.connectorText + u' ' + RowDescription(request.rows[1]);
    const QString joined = u'(' + c1 + (request.orConnector ? QLatin1String(" or ") : QLatin1String(" and ")) + c2 + u')';
    if (!aggregated1 && !aggregated2) {
        result.WCondition = joined;
    } else if (aggregated1 && aggregated2) {
        result.HCondition = joined;
    } else {
        // In the mixed case the plain row goes to the where-part and the aggregated row to the
        // having-part. `parts` follows the connector and tells ListQuery whether one or both must
        // hold.
        result.WCondition = aggregated1 ? c2 : c1;
        result.HCondition = aggregated1 ? c1 : c2;
        outcome.parts = request.orConnector ? SearchParts::EitherHolds : SearchParts::BothHold;
    }
    return outcome;
}

SearchOutcome MakeKeywordSearch(const QList<SearchColumn>& columns, const QString& text, const TFieldsEx& fieldsEx)
{
    SearchOutcome outcome;
    outcome.conditions = BuildKeywordSearch(columns, text, fieldsEx);
    // A keyword found in a plain column or in an aggregated one: either will do.
    outcome.parts = SearchParts::EitherHolds;
    return outcome;
}

void QualifyColumns(QList<SearchColumn>& columns, const QList<std::pair<QString, QString>>& qualifiedNames)
{
    // The first pair whose name matches, case ignored, sets the qualified name; later pairs naming
    // the same column are ignored.
    for (SearchColumn& column : columns)
        for (const auto& [name, qualified] : qualifiedNames)
            if (column.fieldName.compare(name, Qt::CaseInsensitive) == 0) {
                column.qualifiedName = qualified;
                break;
            }
}
