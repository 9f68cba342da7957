#include "lists/list_query.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/log.h"

#include <QRegularExpression>

namespace {

// The non-empty slots joined by " and ", leaving out `skip` (-1: none).
template <size_t N>
QString JoinSlots(const std::array<QString, N>& slots, int skip = -1)
{
    QString joined;
    for (size_t i = 0; i < N; ++i) {
        if (int(i) == skip || slots[i].isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += QLatin1String(" and ");
        joined += slots[i];
    }
    return joined;
}

// Parts of a statement joined by single blanks; empty parts leave no double blank.
QString JoinParts(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u' ';
        out += trimmed;
    }
    return out;
}

}  // namespace

QString ListSortKey::text() const
{
    if (field.isEmpty())
        return QString();
    return db::sql::identifier(field) + (descending ? QLatin1String(" desc") : QLatin1String(" asc"));
}

void ListQuery::setCondition(int slot, const QString& condition)
{
    if (slot >= 0 && slot < kConditionSlots)
        m_where[size_t(slot)] = condition.trimmed();
}

QString ListQuery::condition(int slot) const
{
    return slot >= 0 && slot < kConditionSlots ? m_where[size_t(slot)] : QString();
}

void ListQuery::setHavingCondition(int slot, const QString& condition)
{
    if (slot >= 0 && slot < kHavingSlots)
        m_havingSlots[size_t(slot)] = condition.trimmed();
}

QString ListQuery::havingCondition(int slot) const
{
    return slot >= 0 && slot < kHavingSlots ? m_havingSlots[size_t(slot)] : QString();
}

void ListQuery::setSortExpressions(const QHash<QString, QString>& expressions)
{
    m_sortExpressions.clear();
    for (auto it = expressions.cbegin(); it != expressions.cend(); ++it)
        m_sortExpressions.insert(it.key().toLower(), it.value());
}

void ListQuery::setSortKey(int index, const ListSortKey& key)
{
    if (index >= 0 && index < kSortKeys)
        m_sortKeys[size_t(index)] = key;
}

ListSortKey ListQuery::sortKey(int index) const
{
    return index >= 0 && index < kSortKeys ? m_sortKeys[size_t(index)] : ListSortKey();
}

void ListQuery::setSearch(const TConditions& conditions, SearchParts parts)
{
    setCondition(kSearchSlot, conditions.WCondition);
    setHavingCondition(kSearchSlot, conditions.HCondition);
    m_searchParts = parts;
}

void ListQuery::clearSearch()
{
    setSearch(TConditions(), SearchParts::BothHold);
}

QString ListQuery::wherePart() const
{
    return JoinSlots(m_where);
}

QString ListQuery::havingPart() const
{
    return JoinSlots(m_havingSlots);
}

QString ListQuery::orderPart(bool sortExpressions) const
{
    // Each key continues the list's fixed ordering with a comma; without one the keys make it.
    QString keys;
    for (const ListSortKey& key : m_sortKeys) {
        if (key.isEmpty())
            continue;
        const QString expression = sortExpressions ? m_sortExpressions.value(key.field.toLower()) : QString();
        keys += u',' + (expression.isEmpty() ? key.text() : expression + (key.descending ? QLatin1String(" desc") : QLatin1String(" asc")));
    }
    if (keys.isEmpty() && m_orderBy.trimmed().isEmpty()) {
        // The key alone is the order of an index the server reads without sorting.
        const QString order = m_defaultOrder.isEmpty() ? m_key : m_defaultOrder;
        return order.isEmpty() ? QString() : QStringLiteral("order by ") + order;
    }
    QString order;
    if (keys.isEmpty())
        order = m_orderBy.trimmed();
    else if (m_orderBy.trimmed().isEmpty())
        order = QStringLiteral("order by ") + keys.mid(1);
    else
        order = m_orderBy.trimmed() + u' ' + keys;
    if (const QString tie = tieBreaker(); !tie.isEmpty())
        order += u',' + tie;
    return order;
}

QString ListQuery::tieBreaker() const
{
    // "wz.PartNumber", "`dw`.`Unit`" → "partnumber", "unit": the name a result column has.
    const auto bareName = [](QString column) {
        column = column.trimmed();
        column = column.mid(column.lastIndexOf(u'.') + 1);
        column.remove(u'`');
        return column.toLower();
    };
    QStringList named;
    for (const ListSortKey& key : m_sortKeys)
        if (!key.isEmpty())
            named.append(bareName(key.field));
    QStringList rest;
    for (const QString& column : m_key.split(u',', Qt::SkipEmptyParts))
        if (!named.contains(bareName(column)))
            rest.append(column.trimmed());
    return rest.join(u',');
}

// `order` with the table part of each qualified name dropped ("xsd.PartNumber", "`xsd`.`No`"),
// leaving quoted texts alone.
static QString WithoutTableNames(const QString& order)
{
    static const QRegularExpression qualifier(QStringLiteral(R"((?:`[^`]+`|\b[A-Za-z_][A-Za-z0-9_]*)\.(?=[`A-Za-z_]))"));
    QString out;
    qsizetype i = 0;
    while (i < order.size()) {
        const QChar c = order.at(i);
        if (c == u'"' || c == u'\'') {
            qsizetype end = i + 1;
            while (end < order.size() && order.at(end) != c)
                end += order.at(end) == u'\\' ? 2 : 1;
            out += order.mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        qsizetype next = i;
        while (next < order.size() && order.at(next) != u'"' && order.at(next) != u'\'')
            ++next;
        out += order.mid(i, next - i).remove(qualifier);
        i = next;
    }
    return out;
}

// base [where|and W] [group by …] [having …] [and|having H] [order by …]
//
// A search whose where-part and having-part are alternatives (SearchParts::EitherHolds, both set)
// shows the rows matching the where-part followed by the groups matching the having-part: two
// selects joined by "union all", each keeping the list's other slots (tree, date range …), the
// first without the search's having-part, the second without its where-part. When both parts must
// hold, they simply go into one statement: the groups of the matching rows that also match the
// having-part.
QString ListQuery::build(bool withOrder, const QString& base) const
{
    // A base that filters already continues its where-clause; the test is the list's own lower-case
    // keyword (base statements are the program's text).
    const bool baseFilters = base.contains(QLatin1String("where"));
    const auto wherePrefix = [&](const QString& where) {
        return where.isEmpty() ? QString() : (baseFilters ? QStringLiteral("and ") : QStringLiteral("where ")) + where;
    };
    const auto havingPrefix = [&](const QString& having) {
        return having.isEmpty() ? QString()
                                : (m_having.trimmed().isEmpty() ? QStringLiteral("having ") : QStringLiteral("and ")) + having;
    };
    const bool unite = m_searchParts == SearchParts::EitherHolds && !m_where[kSearchSlot].isEmpty()
                       && !m_havingSlots[kSearchSlot].isEmpty();
    // After a union the order can only name the result's columns: sort keys name them too.
    const QString order = withOrder ? orderPart(!unite) : QString();

    if (!unite) {
        return JoinParts({base, wherePrefix(wherePart()), m_groupBy, m_having, havingPrefix(havingPart()), order});
    }
    const QString rowsOfWhere = JoinParts(
        {base, wherePrefix(wherePart()), m_groupBy, m_having, havingPrefix(JoinSlots(m_havingSlots, kSearchSlot))});
    const QString groupsOfHaving = JoinParts(
        {base, wherePrefix(JoinSlots(m_where, kSearchSlot)), m_groupBy, m_having, havingPrefix(havingPart())});
    // After a union the server orders by the result's columns only: "xsd.PartNumber" there is an
    // error (1250), "PartNumber" the column the list shows.
    return JoinParts({rowsOfWhere, QStringLiteral("union all"), groupsOfHaving, WithoutTableNames(order)});
}

QString ListQuery::statement() const
{
    return build(true, m_base);
}

QString ListQuery::unorderedStatement() const
{
    return build(false, m_base);
}

QString ListQuery::totalsStatement(const QStringList& sumColumns) const
{
    QString sql = QStringLiteral("select count(*)");
    for (const QString& column : sumColumns)
        sql += QStringLiteral(",sum(") + db::sql::identifier(column) + u')';
    return sql + QStringLiteral(" from (") + build(false, m_totalsBase.isEmpty() ? m_base : m_totalsBase) + QStringLiteral(") as t");
}

bool QueryListTotals(db::Connection& connection, const ListQuery& query, const QStringList& sumColumns,
                     ListTotals* totals, QString* error)
{
    QString sql;
    try {
        sql = query.totalsStatement(sumColumns);
        db::ResultSet rows = connection.query(sql);
        ListTotals result;
        if (rows.next()) {
            result.count = rows.toInt64(0);
            for (int i = 0; i < sumColumns.size(); ++i)
                result.sums.append(rows.toDouble(i + 1));
        }
        if (totals)
            *totals = result;
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("ListTotals ") + QString::number(e.code()) + QStringLiteral(": ") + e.message()
                 + QStringLiteral("\n") + sql);
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

SortChoice NextSortOnTitleClick(const SortChoice& current, int column)
{
    if (column != current.column)
        return SortChoice{column, false};
    if (!current.descending)
        return SortChoice{column, true};
    return SortChoice{-1, false};
}

StoredSortKey ToStoredSortKey(const SortChoice& choice)
{
    if (choice.column < 0)
        return StoredSortKey{-1, -1};
    return StoredSortKey{choice.column, choice.descending ? 1 : 0};
}

SortChoice FromStoredSortKey(const StoredSortKey& stored, int columnCount)
{
    if (stored.index < 0 || stored.index >= columnCount || (stored.type != 0 && stored.type != 1))
        return SortChoice{};
    return SortChoice{stored.index, stored.type == 1};
}

ListSortKey SortKeyOf(const SortChoice& choice, const QStringList& columnFields)
{
    if (choice.column < 0 || choice.column >= columnFields.size())
        return ListSortKey{};
    return ListSortKey{columnFields[choice.column], choice.descending};
}
