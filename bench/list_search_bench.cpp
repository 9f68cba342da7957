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

namespace {

constexpr int kRuns = 20;
constexpr int kPageSize = 100;

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows = BenchItemRows();
    db::Connection c;
    if (!OpenBenchItems("list_search", rows, c))
        return 1;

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
        const double ms = MsSince(t);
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
        return cells > 0 ? MsSince(t) : -1;
    };

    double ours = 0, bare = 0;
    if (!RunAlternating(kRuns, openList, openBare, &ours, &bare))
        return 1;
    std::printf("median of %d runs over %lld items: list %.3f ms, bare first page %.3f ms\n", kRuns,
                static_cast<long long>(rows), ours, bare);
    std::printf("list_search: ratio=%.2f\n", ours / bare);
    return 0;
}
