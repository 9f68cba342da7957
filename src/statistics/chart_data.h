#pragma once
// The numbers of the statistics charts, summed on the server over every row of a view's
// statement (the grid loads its rows a page at a time, so its loaded rows are not the whole
// result): bars by a code with its name beside it, the largest first, or a line by day.
#include "core/rec_user.h"
#include "statistics/sale_statistics.h"

#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace salestats {

// What a chart sums: `valueColumn` of the rows by `keyColumn` (a code; a date for a line), the
// label being the code with `nameColumn` beside it. No value column: nothing to draw.
struct ChartPlan {
    QString keyColumn;
    QString nameColumn;
    QString valueColumn;
    bool byDate = false;
};

struct ChartData {
    QList<ChartPoint> points;
    qint64 groups = 0;  // groups in all: more than the points when only the largest are drawn
};

// The chart of a statistics window: the amount with tax (the quantity for an operator who may not
// see it) by the item, by the customer, or by day for the detail.
ChartPlan ChartPlanOf(Report report, const RecUSER& user);

// "code name"; the code alone without a name or when the name is the code.
QString ChartLabel(const QString& code, const QString& name);

// The grouped statement over `rowsStatement` (a view's statement without its ordering): for bars
// the `maxBars` largest groups, each with the number of groups in all; for a line every day in
// date order.
QString ChartStatement(const QString& rowsStatement, const ChartPlan& plan, int maxBars);

// Runs ChartStatement. False with the user's text of the error (and the statement in the log).
bool QueryChart(db::Connection& connection, const QString& rowsStatement, const ChartPlan& plan, int maxBars,
                ChartData* data, QString* error = nullptr);

}  // namespace salestats
