#include "statistics/chart_data.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"
#include "core/db/result_set.h"
#include "core/db/sql.h"
#include "core/log.h"

#include <algorithm>

namespace salestats {

ChartPlan ChartPlanOf(Report report, const RecUSER& user)
{
    ChartPlan plan;
    plan.valueColumn = user.HideSellingPrice ? QStringLiteral("Quantity") : QStringLiteral("ActualAmount");
    switch (report) {
    case Report::Detail:
        plan.keyColumn = QStringLiteral("SaleDate");
        plan.byDate = true;
        break;
    case Report::ItemSummary:
        plan.keyColumn = QStringLiteral("PartNumber");
        plan.nameColumn = QStringLiteral("Name");
        break;
    case Report::CustomerItemSummary:
        plan.keyColumn = QStringLiteral("CustomerNO");
        plan.nameColumn = QStringLiteral("CustomerName");
        break;
    }
    return plan;
}

QString ChartLabel(const QString& code, const QString& name)
{
    // The name first: a long label is cut at its end on the axis, and the name is what a reader
    // looks for; the code keeps same-named (and masked) groups apart.
    return name.isEmpty() || name == code ? code : name + QStringLiteral(" (") + code + u')';
}

QString ChartStatement(const QString& rowsStatement, const ChartPlan& plan, int maxBars)
{
    const QString key = QStringLiteral("t.") + db::sql::identifier(plan.keyColumn);
    const QString keyOf = plan.byDate ? QStringLiteral("date(") + key + u')' : key;
    const QString name = plan.nameColumn.isEmpty() ? QStringLiteral("NULL")
                                                   : QStringLiteral("max(t.") + db::sql::identifier(plan.nameColumn) + u')';
    // The groups with their sums, then (over the grouped rows) how many groups there are, so the
    // chart can say what it left out; the bars are the largest sums, ties in code order.
    const QString groups = QStringLiteral("select ") + keyOf + QStringLiteral(" as k,") + name + QStringLiteral(" as n,sum(t.")
                           + db::sql::identifier(plan.valueColumn) + QStringLiteral(") as v from (") + rowsStatement
                           + QStringLiteral(") as t group by ") + keyOf;
    QString sql = QStringLiteral("select k,n,v,count(*) over () as g from (") + groups + QStringLiteral(") as s ");
    if (plan.byDate)
        return sql + QStringLiteral("order by k");
    return sql + QStringLiteral("order by v desc,k limit ") + db::sql::number(std::max(1, maxBars));
}

bool QueryChart(db::Connection& connection, const QString& rowsStatement, const ChartPlan& plan, int maxBars,
                ChartData* data, QString* error)
{
    ChartData result;
    if (plan.keyColumn.isEmpty() || plan.valueColumn.isEmpty()) {
        if (data)
            *data = result;
        return true;
    }
    QString sql;
    try {
        sql = ChartStatement(rowsStatement, plan, maxBars);
        db::ResultSet rows = connection.query(sql);
        while (rows.next()) {
            result.groups = rows.toInt64(3);
            const QString code = rows.isNull(0) ? QString() : rows.text(0);
            result.points.append({plan.byDate ? code : ChartLabel(code, rows.isNull(1) ? QString() : rows.text(1)),
                                  rows.toDouble(2)});
        }
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("Chart ") + QString::number(e.code()) + QStringLiteral(": ") + e.message() + u'\n' + sql);
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
    if (data)
        *data = result;
    return true;
}

}  // namespace salestats
