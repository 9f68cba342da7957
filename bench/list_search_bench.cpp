// The keyword search of a list over 1,000,000 items, first page shown: the list statement built
// by ListQuery from the keyword builder's conditions, opened by the grid's paged model, against the
// bare client reading the same statement's first 100 rows ("... limit 100") on the same
// connection, in the same run. Prints "list_search: ratio=R" (lower is better; 1 = no overhead).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them); BENCH_LIST_ROWS overrides the row count.
#include "bench_support.h"
#include "core/db/connection.h"
#include "lists/advanced_search.h"
#include "lists/list_query.h"
#include "list_bench_data.h"
#include "shell/paged_query_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 20;
constexpr int kPageSize = 100;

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
    const std::optional<db::ConnectParams> params = PrepareBenchItems("list_search", rows);
    if (!params)
        return 1;
    db::Connection c;
    try {
        c.open(*params);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "list_search: %s\n", qPrintable(e.message()));
        return 1;
    }

    // The item list's columns as its grid has them, searched for a word of one item in a thousand.
    QList<SearchColumn> columns;
    {
        db::ResultSet shape = c.query(kBenchItemList + QStringLiteral(" limit 0"));
        for (int i = 0; i < shape.fieldCount(); ++i)
            columns.append(SearchColumn(shape.fieldName(i), shape.kind(i)));
    }
    const QString keyword = QStringLiteral("special");
    const auto buildStatement = [&]() {
        ListQuery query;
        query.setBaseStatement(kBenchItemList);
        const SearchOutcome search = MakeKeywordSearch(columns, keyword, {});
        query.setSearch(search.conditions, search.parts);
        return query.statement();
    };
    const QString sql = buildStatement();
    const QString bareSql = sql + QStringLiteral(" limit %1").arg(kPageSize);
    std::printf("statement: %s\n", qPrintable(sql));
    PrintPlan(c, bareSql);

    // The list: the statement built from the keyword and opened by the grid's model.
    auto openList = [&]() -> double {
        QElapsedTimer t;
        t.start();
        PagedQueryModel model(c);
        model.setPageSize(kPageSize);
        const bool ok = model.setQuery(buildStatement());
        const double ms = msSince(t);
        if (!ok || model.rowCount() != kPageSize) {
            std::fprintf(stderr, "list_search: the model holds %d rows, expected %d\n", model.rowCount(), kPageSize);
            return -1;
        }
        return ms;
    };
    // The bare client: the first 100 rows of the same statement, every cell read as text.
    auto openBare = [&]() -> double {
        QElapsedTimer t;
        t.start();
        qint64 cells = 0;
        try {
            db::ResultSet rs = c.query(bareSql);
            while (rs.next())
                for (int i = 0; i < rs.fieldCount(); ++i)
                    cells += rs.text(i).size();
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "list_search: bare query failed: %s\n", qPrintable(e.message()));
            return -1;
        }
        return cells > 0 ? msSince(t) : -1;
    };

    std::vector<double> oursMs, bareMs;
    for (int run = 0; run < kRuns; ++run) {
        // Alternating which side goes first, so neither always meets the warmer server.
        const double a = run % 2 == 0 ? openList() : openBare();
        const double b = run % 2 == 0 ? openBare() : openList();
        if (a < 0 || b < 0)
            return 1;
        oursMs.push_back(run % 2 == 0 ? a : b);
        bareMs.push_back(run % 2 == 0 ? b : a);
    }
    const double ours = MedianOf(oursMs);
    const double bare = MedianOf(bareMs);
    std::printf("median of %d runs over %lld items: list %.3f ms, bare first page %.3f ms\n", kRuns,
                static_cast<long long>(rows), ours, bare);
    std::printf("list_search: ratio=%.2f\n", ours / bare);
    return 0;
}
