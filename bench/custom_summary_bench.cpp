// The custom summary grouped by customer and item over a year of 2,000,000 delivery lines, with
// the sums ticked when the dialog opens: the result view's statement read to the last row against
// the bare GROUP BY statement that returns the same rows. Prints the plans and
// "custom_summary: ratio=R" (lower is better).
//   SONGDA_DB_HOST/PORT/PASSWORD name the server.
#include "bench_support.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "dataviews/date_range.h"
#include "list_bench_data.h"
#include "lists/list_query.h"
#include "statistics/custom_summary.h"
#include "statistics_bench_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<db::ConnectParams> params = PrepareStatisticsLines("custom_summary");
    if (!params)
        return 1;
    db::Connection c;
    try {
        c.open(*params);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "custom_summary: %s\n", qPrintable(e.message()));
        return 1;
    }
    UseBenchOperator();
    const daterange::Range year = daterange::PresetRange(daterange::ThisYear, QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    salestats::Period period;
    period.from = year.from;
    period.to = year.to;
    const customsummary::Choice choice{{3, 11}, customsummary::DefaultSums()};
    ListQuery q;
    q.setBaseStatement(customsummary::Statement(&c, period, CurrentUser(), choice));
    q.setGroupBy(customsummary::GroupBy(choice));
    const QString ours = q.statement();
    // The same 40 columns: the grouped codes, the item's and customer's texts, NULL for the rest.
    const QString bare =
        QStringLiteral("select null,null,null,l.PartNumber,max(w.Name),max(w.Specification),max(w.description1),max(w.description2),"
                       "max(w.description3),max(w.ProducingArea),max(w.Unit),null,null,h.CustomerNO,max(c.CropName),"
                       "null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,0,sum(l.NoTaxAmount),"
                       "sum(l.Tax),sum(l.ActualAmount),sum(l.CostAmount),sum(l.NoTaxAmount-l.CostAmount),0,0,0,0"
                       " from xsd l join xsdhz h on l.VoucherNO=h.VoucherNO left join customer c on h.CustomerNO=c.CustomerNO"
                       " left join wz w on l.PartNumber=w.PartNumber where h.SaleDate between '%1' and '%2'"
                       " group by l.PartNumber,h.CustomerNO")
            .arg(daterange::SqlDateTime(period.from), daterange::SqlDateTime(period.to));
    std::printf("custom summary: %s\n", qPrintable(ours));
    PrintPlan(c, ours);
    std::printf("bare: %s\n", qPrintable(bare));
    PrintPlan(c, bare);
    qint64 ourRows = 0, bareRows = 0;
    double oursMs = 0, bareMs = 0;
    const bool ok = RunAlternating(
        5,
        [&] {
            QElapsedTimer t;
            t.start();
            ourRows = ReadAll(c, ours, "custom_summary");
            return ourRows < 0 ? -1.0 : MsSince(t);
        },
        [&] {
            QElapsedTimer t;
            t.start();
            bareRows = ReadAll(c, bare, "custom_summary");
            return bareRows < 0 ? -1.0 : MsSince(t);
        },
        &oursMs, &bareMs);
    if (!ok || ourRows != bareRows) {
        std::fprintf(stderr, "custom_summary: failed or differs (%lld against %lld rows)\n", static_cast<long long>(ourRows),
                     static_cast<long long>(bareRows));
        return 1;
    }
    std::printf("%lld rows: ours %.1f ms, bare %.1f ms\n", static_cast<long long>(ourRows), oursMs, bareMs);
    std::printf("custom_summary: ratio=%.2f\n", oursMs / bareMs);
    return 0;
}
