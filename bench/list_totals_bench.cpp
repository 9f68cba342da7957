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

namespace {

constexpr int kRuns = 11;

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows = BenchItemRows();
    db::Connection c;
    if (!OpenBenchItems("list_totals", rows, c))
        return 1;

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
        return MsSince(t);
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
        return MsSince(t);
    };

    double ours = 0, bare = 0;
    if (!RunAlternating(kRuns, totalsOfList, totalsBare, &ours, &bare))
        return 1;
    std::printf("median of %d runs over %lld items: list totals %.3f ms, bare %.3f ms\n", kRuns,
                static_cast<long long>(rows), ours, bare);
    std::printf("list_totals: ratio=%.2f\n", ours / bare);
    return 0;
}
