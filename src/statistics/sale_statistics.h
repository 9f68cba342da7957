#pragma once
// The delivery statistics without windows: the detail of the delivered lines, the summary by item
// and the summary by customer and item. For each: its statement by period, audit state and the
// operator's own notes, its grouping, the expressions a search over a summed column compares,
// the names a condition gives the plain columns, the totals row and the columns hidden by the
// operator's rights. Columns hidden by a price right are read as NULL, so the numbers never leave
// the server; texts hidden by the item and owner rights are read as "***".
#include "core/keyword_search.h"
#include "core/rec_user.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace db {
class Connection;
}

namespace salestats {

enum class Report { Detail, ItemSummary, CustomerItemSummary };

// What the date frame contributes.
struct Period {
    int dateType = 0;  // 0 sale date, 1 keep-account date
    QDateTime from, to;
    int auditState = 0;  // 0 all, 1 kept, 2 not kept
};

// The condition on the note headers (table "xsdhz") for the period, the audit state and, with
// `viewself`, the operator's own notes. Every value quoted.
QString PeriodCondition(const db::Connection* connection, const Period& period, const RecUSER& user);

// The base statement; ends in "where 1=1" so that the condition slots follow with "and". The item
// and everything else are joined with LEFT JOIN: a line whose item, customer or salesman is gone
// still counts in every sum.
QString BaseStatement(Report report, const db::Connection* connection, const Period& period, const RecUSER& user);
// "group by …" of the summaries, empty for the detail.
QString GroupBy(Report report);
// The columns that tell a report's rows apart (a line by its note and number, a summary row by
// its grouped codes) and the order its rows are read in when the operator sorts by nothing (the
// detail by the period's date, then note and line). The list query ends every order with the key
// columns: the grid reads its rows a page at a time, and an order that leaves rows tied (many
// lines of one quantity sorted by quantity) lets the server hand out the tied rows differently
// from one page to the next, so rows repeat and others are never shown.
QString KeyColumns(Report report);
QString StableOrder(Report report, int dateType);
// The result columns in grid order (the language files title them by name).
QStringList Columns(Report report);
// Summed columns of a summary and the expression a search compares in the having part.
TFieldsEx AggregateExpressions(Report report);
// The plain columns and what a condition names them by (the same expression the statement reads,
// so a search finds what the operator sees).
QList<std::pair<QString, QString>> QualifiedColumns(Report report, const RecUSER& user);
// The totals row: the label column and the summed columns.
QString TotalsLabelColumn(Report report);
QStringList TotalsColumns(Report report);
// Number columns `user` may not see: the grid shows "*****" for them.
QStringList MaskedNumberFields(Report report, const RecUSER& user);

// The condition slots the filter frames and the drill-down fill.
namespace slots {
inline constexpr int Supplier = 3;
inline constexpr int Department = 4;
inline constexpr int Employee = 5;
inline constexpr int Customer = 6;
inline constexpr int SupplierCategory = 7;
inline constexpr int CustomerCategory = 8;
inline constexpr int DrillDownItem = 10;
inline constexpr int Promotion = 11;
}  // namespace slots
inline const char* const kSupplierCategoryField = "gfdw.RegionalCode";
inline const char* const kSupplierField = "wz.SupplierNo";
inline const char* const kCustomerCategoryField = "customer.RegionalCode";
inline const char* const kCustomerField = "tmpxsd.CustomerNO";
inline const char* const kDepartmentField = "person.DepartmentNO";
inline const char* const kEmployeeField = "tmpxsd.Saler";
// The promotion check box's condition.
QString PromotionCondition();
// The drill-down's item condition: tmpxsd.PartNumber="<part>".
QString ItemCondition(const db::Connection* connection, const QString& partNumber);
// The drill-down's customer condition: the row's customer, whoever owns it; a row without a
// customer keeps to the lines without one.
QString CustomerCondition(const db::Connection* connection, const QString& customerNo);

// Databases created before the statistics read a period's notes with the date index alone: the
// customer-and-item summary then walks the customer index over all notes and reads the lines out
// of order (a year of lines took minutes). The date index carries the customer too, so the
// period's notes come from it alone, in date order. Adds the customer once; false with the
// server's text after a failure (logged); the statistics work without it, only slower.
bool EnsureStatisticsIndexes(db::Connection& connection, QString* error = nullptr);

// The points of a chart: a label and the summed amount, in the order of first appearance; rows
// with the same label add up. Used for the bars by the first grouping and the line by date.
struct ChartPoint {
    QString label;
    double value = 0;
    bool operator==(const ChartPoint&) const = default;
};
QList<ChartPoint> ChartPoints(const QList<std::pair<QString, double>>& rows);

}  // namespace salestats
