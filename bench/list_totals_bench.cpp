// The totals row of a list over 1,000,000 items when not all rows are fetched: the count and sums
// taken on the server over the list statement (ListQuery::totalsStatement, QueryListTotals)
// against the bare "select count(*), sum(...) from wz" on the same connection, in the same run.
// Prints "list_totals: ratio=R" (lower is better; 1 = no overhead).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them); BENCH_LIST_ROWS overrides the row count.
#include "bench_support.h"
#include "core/db/connection.h"
#include "lists/list_query.h"
#include "list_bench_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 11;

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void PrintPlan(db::Connection& c, const QString& sql)
{
    db::ResultSet plan = c.query(QStringLiteral("explain ") + sql);
    while (plan.next())
        std::printf("  explain: table=%s type=%s key=%s rows=%s extra=%s\n", qPrintable(plan.text(QStringLiteral("table"))),
                    qPrintable(plan.text(QStringLiteral("type"))), qPrintable(plan.text(QStringLiteral("key"))),
                    qPrintable(plan.text(QStringLiteral("rows"))), qPrintable(plan.text(QStringLiteral("Extra"))));
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows = BenchItemRows();
    const std::optional<db::ConnectParams> params = PrepareBenchItems("list_totals", rows);
    if (!params)
        return 1;
    db::Connection c;
    try {
        c.open(*params);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "list_totals: %s\n", qPrintable(e.message()));
        return 1;
    }

    // The item list sorted by name, as a user leaves it: the totals ignore the order.
    ListQuery query;
    query.setBaseStatement(kBenchItemList);
    query.setSortKey(0, {QStringLiteral("Name"), false});
    const QStringList sums = {QStringLiteral("UnitPrice"), QStringLiteral("SellingPrice")};
    const QString bareSql = QStringLiteral("select count(*), sum(UnitPrice), sum(SellingPrice) from wz");
    std::printf("statement: %s\n", qPrintable(query.totalsStatement(sums)));
    PrintPlan(c, query.totalsStatement(sums));
    std::printf("bare: %s\n", qPrintable(bareSql));
    PrintPlan(c, bareSql);

    auto totalsOfList = [&]() -> double {
        QElapsedTimer t;
        t.start();
        ListTotals totals;
        QString error;
        if (!QueryListTotals(c, query, sums, &totals, &error) || totals.count != rows) {
            std::fprintf(stderr, "list_totals: %lld rows counted (%s)\n", static_cast<long long>(totals.count),
                         qPrintable(error));
            return -1;
        }
        return msSince(t);
    };
    auto totalsBare = [&]() -> double {
        QElapsedTimer t;
        t.start();
        try {
            db::ResultSet rs = c.query(bareSql);
            if (!rs.next() || rs.toInt64(0) != rows)
                return -1;
            volatile double sum = rs.toDouble(1) + rs.toDouble(2);
            (void)sum;
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "list_totals: bare query failed: %s\n", qPrintable(e.message()));
            return -1;
        }
        return msSince(t);
    };

    std::vector<double> oursMs, bareMs;
    for (int run = 0; run < kRuns; ++run) {
        const double a = run % 2 == 0 ? totalsOfList() : totalsBare();
        const double b = run % 2 == 0 ? totalsBare() : totalsOfList();
        if (a < 0 || b < 0)
            return 1;
        oursMs.push_back(run % 2 == 0 ? a : b);
        bareMs.push_back(run % 2 == 0 ? b : a);
    }
    const double ours = MedianOf(oursMs);
    const double bare = MedianOf(bareMs);
    std::printf("median of %d runs over %lld items: list totals %.3f ms, bare %.3f ms\n", kRuns,
                static_cast<long long>(rows), ours, bare);
    std::printf("list_totals: ratio=%.2f\n", ours / bare);
    return 0;
}
