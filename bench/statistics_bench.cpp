// The item summary and the customer-and-item summary over a year of 2,000,000 delivery lines:
// the statements of the statistics windows (with their masks, LEFT JOINs and grouping) read to
// the last row, against the bare GROUP BY statements written by hand that return the same rows:
// the lines summed per group first, then the item, supplier and customer joined once per group.
// The plain form that joins them to every line is timed once beside them, for comparison.
// Prints the plans and "statistics: ratio=R" (the worse of the two; lower is better).
//   SONGDA_DB_HOST/PORT/PASSWORD name the server.
#include "bench_support.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "dataviews/date_range.h"
#include "list_bench_data.h"
#include "lists/list_query.h"
#include "statistics/sale_statistics.h"
#include "statistics_bench_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 5;

// %1: the profit of the lines (l.NoTaxAmount-l.CostAmount for a line, l.Profit for summed lines).
const char* const kItemColumns =
    "max(w.Specification),max(w.description1),max(w.description2),max(w.description3),max(w.CSize),max(w.BSize),"
    "max(w.GrossWeight),max(w.NetWeight),max(w.ProducingArea),max(w.Unit),sum(l.Quantity),'',sum(l.DA),sum(l.NoTaxAmount),"
    "sum(l.Tax),sum(l.ActualAmount),sum(l.CostAmount),sum(%1),"
    "sum(%1)/nullif(sum(l.NoTaxAmount),0)*100,sum(w.CSize*l.Quantity),sum(w.BSize*l.Quantity),"
    "sum(w.GrossWeight*l.Quantity),sum(w.NetWeight*l.Quantity),max(w.QtyDescMode),max(w.encrypt),max(w.SupplierNo),"
    "max(g.CropName),max(g.Owner)";
const char* const kLineProfit = "l.NoTaxAmount-l.CostAmount";
// The lines summed per group; %1: the profit of a line.
const char* const kLineSums =
    "sum(l.Quantity) as Quantity,sum(l.DA) as DA,sum(l.NoTaxAmount) as NoTaxAmount,sum(l.Tax) as Tax,"
    "sum(l.ActualAmount) as ActualAmount,sum(l.CostAmount) as CostAmount,sum(%1) as Profit";

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<db::ConnectParams> params = PrepareStatisticsLines("statistics");
    if (!params)
        return 1;
    db::Connection c;
    try {
        c.open(*params);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "statistics: %s\n", qPrintable(e.message()));
        return 1;
    }
    UseBenchOperator();
    const daterange::Range year = daterange::PresetRange(daterange::ThisYear, QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    salestats::Period period;
    period.from = year.from;
    period.to = year.to;
    const QString inPeriod = QStringLiteral(" h.SaleDate between '%1' and '%2' ")
                                 .arg(daterange::SqlDateTime(period.from), daterange::SqlDateTime(period.to));
    const QString where = QStringLiteral(" from xsd l join xsdhz h on l.VoucherNO=h.VoucherNO left join wz w on"
                                         " l.PartNumber=w.PartNumber left join gfdw g on w.SupplierNo=g.SupplierNo where")
                          + inPeriod;
    const QString lineColumns = QString::fromLatin1(kItemColumns).arg(QLatin1String(kLineProfit));
    const QString summedColumns = QString::fromLatin1(kItemColumns).arg(QStringLiteral("l.Profit"));
    // The lines of the period summed per group, as "l" with the line's column names and h.CustomerNO.
    const auto summed = [&](const QString& groups) -> QString {
        return QStringLiteral(" from (select ") + groups + u',' + QString::fromLatin1(kLineSums).arg(QLatin1String(kLineProfit))
               + QStringLiteral(" from xsd l join xsdhz h on l.VoucherNO=h.VoucherNO where") + inPeriod + QStringLiteral("group by ")
               + groups + QStringLiteral(") as l left join wz w on l.PartNumber=w.PartNumber left join gfdw g on w.SupplierNo=g.SupplierNo ");
    };
    const struct {
        salestats::Report report;
        const char* name;
        QString bare;
        QString lineByLine;
    } cases[] = {
        {salestats::Report::ItemSummary, "item summary",
         QStringLiteral("select l.PartNumber,max(w.Name),") + summedColumns + summed(QStringLiteral("l.PartNumber"))
             + QStringLiteral("group by l.PartNumber"),
         QStringLiteral("select l.PartNumber,max(w.Name),") + lineColumns + where + QStringLiteral("group by l.PartNumber")},
        {salestats::Report::CustomerItemSummary, "customer-and-item summary",
         QStringLiteral("select l.CustomerNO,max(c.CropName),l.PartNumber,max(w.Name),") + summedColumns
             + QStringLiteral(",max(c.Owner)") + summed(QStringLiteral("h.CustomerNO,l.PartNumber"))
             + QStringLiteral("left join customer c on l.CustomerNO=c.CustomerNO group by l.CustomerNO,l.PartNumber"),
         QStringLiteral("select h.CustomerNO,max(c.CropName),l.PartNumber,max(w.Name),") + lineColumns
             + QStringLiteral(",max(c.Owner)")
             + QString(where).replace(QStringLiteral(" where"), QStringLiteral(" left join customer c on h.CustomerNO=c.CustomerNO where"))
             + QStringLiteral("group by h.CustomerNO,l.PartNumber")},
    };
    double worst = 0;
    for (const auto& k : cases) {
        ListQuery q;
        q.setBaseStatement(salestats::BaseStatement(k.report, &c, period, CurrentUser()));
        q.setGroupBy(salestats::GroupBy(k.report));
        const QString ours = q.statement();
        std::printf("%s: %s\n", k.name, qPrintable(ours));
        PrintPlan(c, ours);
        std::printf("bare: %s\n", qPrintable(k.bare));
        PrintPlan(c, k.bare);
        qint64 ourRows = 0, bareRows = 0;
        double oursMs = 0, bareMs = 0;
        const bool ok = RunAlternating(
            kRuns,
            [&] {
                QElapsedTimer t;
                t.start();
                ourRows = ReadAll(c, ours, "statistics");
                return ourRows < 0 ? -1.0 : MsSince(t);
            },
            [&] {
                QElapsedTimer t;
                t.start();
                bareRows = ReadAll(c, k.bare, "statistics");
                return bareRows < 0 ? -1.0 : MsSince(t);
            },
            &oursMs, &bareMs);
        if (!ok || ourRows != bareRows) {
            std::fprintf(stderr, "statistics: %s failed or differs (%lld against %lld rows)\n", k.name,
                         static_cast<long long>(ourRows), static_cast<long long>(bareRows));
            return 1;
        }
        std::printf("%s, %lld rows: ours %.1f ms, bare %.1f ms, ratio %.2f\n", k.name, static_cast<long long>(ourRows), oursMs,
                    bareMs, oursMs / bareMs);
        QElapsedTimer lineTimer;
        lineTimer.start();
        const qint64 lineRows = ReadAll(c, k.lineByLine, "statistics");
        if (lineRows != bareRows) {
            std::fprintf(stderr, "statistics: %s line by line failed or differs (%lld against %lld rows)\n", k.name,
                         static_cast<long long>(lineRows), static_cast<long long>(bareRows));
            return 1;
        }
        std::printf("  the items joined to every line instead (once): %.1f ms, %lld rows\n", MsSince(lineTimer),
                    static_cast<long long>(lineRows));
        worst = std::max(worst, oursMs / bareMs);
    }
    std::printf("statistics: ratio=%.2f\n", worst);
    return 0;
}
