#pragma once
// The statement of a list window, built from the list's state without any widget: the base
// statement, the condition slots of the where- and having-part, the fixed grouping, having and
// ordering a list sets, and the user's three sort keys. The window only hands the statement to
// its model; everything here is tested by text and by the rows it returns.
#include "core/keyword_search.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace db {
class Connection;
}

// One sort key: a result column and its direction. (Named apart from the line grid's sort key of
// the note window, which orders grid rows by column index: both live in one program.)
struct ListSortKey {
    QString field;
    bool descending = false;

    bool isEmpty() const { return field.isEmpty(); }
    // "`field` asc" / "`field` desc"; empty for an empty key.
    QString text() const;
    bool operator==(const ListSortKey&) const = default;
};

// How the where-part and the having-part of the current search are related. A search whose two
// parts must both hold (one condition on a plain column "and" one on an aggregated column) is one
// statement; only alternatives (the "or" connector, the keyword search over plain and aggregated
// columns) show the rows of the where-part followed by the groups of the having-part.
enum class SearchParts { BothHold, EitherHolds };

// A list's base statement with the columns that tell its rows apart: its table's key, named as
// the statement names it ("wz.PartNumber"). The list query ends every order with them.
struct ListStatement {
    QString sql;
    QString key;
};

class ListQuery {
public:
    static constexpr int kConditionSlots = 13;
    static constexpr int kHavingSlots = 10;
    // Slot 0 of the where-part holds the classification tree's filter, slot 9 of both parts the
    // current search; the others belong to the lists.
    static constexpr int kTreeSlot = 0;
    static constexpr int kSearchSlot = 9;
    static constexpr int kSortKeys = 3;

    void setBaseStatement(const QString& sql) { m_base = sql; }
    // The statement with its key columns (setKeyColumns).
    void setBaseStatement(const ListStatement& statement)
    {
        m_base = statement.sql;
        m_key = statement.key;
    }
    const QString& baseStatement() const { return m_base; }
    // A base statement with the same columns and filters, shaped for summing the whole list
    // rather than for reading one page of it; the totals use it when set.
    void setTotalsBaseStatement(const QString& sql) { m_totalsBase = sql; }

    // Out-of-range slots are ignored (read as empty).
    void setCondition(int slot, const QString& condition);
    QString condition(int slot) const;
    void setHavingCondition(int slot, const QString& condition);
    QString havingCondition(int slot) const;

    // Fixed texts with their keywords: "group by t.PartNumber", "having sum(x)>0", "order by a".
    void setGroupBy(const QString& text) { m_groupBy = text; }
    const QString& groupBy() const { return m_groupBy; }
    void setHaving(const QString& text) { m_having = text; }
    const QString& having() const { return m_having; }
    void setOrderBy(const QString& text) { m_orderBy = text; }
    const QString& orderBy() const { return m_orderBy; }

    // Columns the statement only holds a place for (filled per page by the list's model): a sort
    // on one orders by its expression instead (field -> expression). A search that unites a
    // where-part and a having-part orders by the result's columns all the same.
    void setSortExpressions(const QHash<QString, QString>& expressions);
    // The columns that tell the rows apart ("wz.PartNumber"): every order ends with them (a
    // column a sort key already names is not repeated), and without a fixed ordering or a sort
    // key they are the order. Pages read with LIMIT then never repeat or skip a row, however many
    // rows share the values sorted by and whatever plan the server picks.
    void setKeyColumns(const QString& columns) { m_key = columns; }
    const QString& keyColumns() const { return m_key; }
    // The order when neither a fixed ordering nor a sort key is set, in place of the key columns
    // alone; it ends with them ("t.SaleDate,t.VoucherNO" over the key "t.VoucherNO").
    void setStableOrder(const QString& columns, const QString& keyColumns)
    {
        m_defaultOrder = columns;
        m_key = keyColumns;
    }

    void setSortKey(int index, const ListSortKey& key);
    ListSortKey sortKey(int index) const;

    // The current search: its where-part and having-part into slot 9, and how they relate.
    void setSearch(const TConditions& conditions, SearchParts parts);
    void clearSearch();
    bool hasSearch() const { return !condition(kSearchSlot).isEmpty() || !havingCondition(kSearchSlot).isEmpty(); }
    SearchParts searchParts() const { return m_searchParts; }

    // The joined where-slots ("a and b"), the joined having-slots; empty when none is set.
    QString wherePart() const;
    QString havingPart() const;

    // The one statement of the list (see list_query.cpp for its shape). Sort keys are quoted as
    // names; one that cannot be a column name (a fault of the program, never the operator's text)
    // throws db::DbError, as every statement that cannot run does.
    QString statement() const;
    // The same without the ordering: what totals and counts are taken over.
    QString unorderedStatement() const;
    // "select count(*),sum(`A`),sum(`B`) from (<unordered statement>) as t".
    QString totalsStatement(const QStringList& sumColumns) const;

private:
    QString build(bool withOrder, const QString& base) const;
    QString orderPart(bool sortExpressions) const;  // false: sort keys name result columns
    QString tieBreaker() const;                      // the key columns no sort key names

    QString m_base, m_totalsBase;
    std::array<QString, kConditionSlots> m_where;
    std::array<QString, kHavingSlots> m_havingSlots;
    QString m_groupBy, m_having, m_orderBy;
    QString m_defaultOrder, m_key;
    QHash<QString, QString> m_sortExpressions;  // by the field's lower-case name
    std::array<ListSortKey, kSortKeys> m_sortKeys;
    SearchParts m_searchParts = SearchParts::BothHold;
};

// The totals of a list taken on the server.
struct ListTotals {
    qint64 count = 0;
    QList<double> sums;  // one per sum column, in their order
};

// Runs `query.totalsStatement(sumColumns)`. False with the user's text of the error in *error
// (and the statement in the log) when it fails.
bool QueryListTotals(db::Connection& connection, const ListQuery& query, const QStringList& sumColumns,
                     ListTotals* totals, QString* error = nullptr);

// --- Sorting by the title of a column

// The first sort key as the list's band shows it: a column index (-1 = none) and the direction.
struct SortChoice {
    int column = -1;
    bool descending = false;
    bool operator==(const SortChoice&) const = default;
};

// A click on the title of `column`: another column becomes the ascending key; the current
// ascending key turns descending; the descending one is dropped (unsorted, ascending preset).
SortChoice NextSortOnTitleClick(const SortChoice& current, int column);

// A sort key as stored in ColWidth.ini: column index (-1 = none) and type (0 ascending,
// 1 descending, -1 none).
struct StoredSortKey {
    int index = -1;
    int type = -1;
    bool operator==(const StoredSortKey&) const = default;
};
StoredSortKey ToStoredSortKey(const SortChoice& choice);
// The column choice of a stored key; none for an index outside `columnCount` columns or a type
// other than 0 or 1.
SortChoice FromStoredSortKey(const StoredSortKey& stored, int columnCount);
// The sort key of a choice over the list's result columns (field names in grid order); empty
// when the choice names no column.
ListSortKey SortKeyOf(const SortChoice& choice, const QStringList& columnFields);
