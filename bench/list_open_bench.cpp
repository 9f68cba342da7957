// Opening a list of 1,000,000 rows: the paged model of the data grid (setQuery, which loads the
// first page) against the bare client reading the same first page ("... LIMIT 0,100") on a plain
// connection, in the same run. Prints "list_open: ratio=R" (lower is better; 1 = no overhead).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them); BENCH_LIST_ROWS overrides the row count.
#include "bench_support.h"
#include "core/db/connection.h"
#include "shell/paged_query_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 20;
constexpr int kPageSize = 100;


// A table shaped like a master-data list: a key, a Chinese name, an amount, a date.
void prepare(db::Connection& c, qint64 rows)
{
    c.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS songda_bench_list CHARACTER SET utf8mb4"));
    c.exec(QStringLiteral("USE songda_bench_list"));
    const bool ready = c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                               "'songda_bench_list' AND TABLE_NAME = 'lst'")) == QLatin1String("1")
                       && c.scalar(QStringLiteral("SELECT COUNT(*) FROM lst")).toLongLong() == rows;
    if (ready)
        return;
    std::printf("preparing %lld rows...\n", static_cast<long long>(rows));
    std::fflush(stdout);
    c.exec(QStringLiteral("DROP TABLE IF EXISTS lst"));
    c.exec(QStringLiteral("CREATE TABLE lst (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL, amount DECIMAL(18,4),"
                          " d DATE) ENGINE=InnoDB"));
    c.exec(QStringLiteral("INSERT INTO lst SELECT seq, CONCAT('货品名称 ', seq), seq * 1.25, '2026-01-01' + INTERVAL (seq % 365) DAY"
                          " FROM seq_1_to_%1").arg(rows));
}


double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows = qEnvironmentVariableIsSet("BENCH_LIST_ROWS") ? qEnvironmentVariableIntValue("BENCH_LIST_ROWS") : 1000000;
    db::ConnectParams params = BenchServerParams();
    db::Connection c;
    try {
        c.open(params);
        prepare(c, rows);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "list_open: cannot prepare the database: %s\n", qPrintable(e.message()));
        return 1;
    }
    const QString sql = QStringLiteral("SELECT id, name, amount, d FROM lst ORDER BY id");

    // The grid's model: the query set, the first page loaded and converted for display.
    auto openModel = [&]() -> double {
        QElapsedTimer t;
        t.start();
        PagedQueryModel model(c);
        model.setPageSize(kPageSize);
        const bool ok = model.setQuery(sql);
        const double ms = msSince(t);
        if (!ok || model.rowCount() != kPageSize) {
            std::fprintf(stderr, "list_open: the model holds %d rows after opening, expected %d\n", model.rowCount(), kPageSize);
            return -1;
        }
        return ms;
    };
    // The bare client: the same first page, every cell read as text.
    auto openBare = [&]() -> double {
        QElapsedTimer t;
        t.start();
        qint64 cells = 0;
        try {
            db::ResultSet rs = c.query(QString(sql + QStringLiteral(" LIMIT 0,%1").arg(kPageSize)));
            while (rs.next())
                for (int i = 0; i < rs.fieldCount(); ++i)
                    cells += rs.text(i).size();
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "list_open: bare query failed: %s\n", qPrintable(e.message()));
            return -1;
        }
        return cells > 0 ? msSince(t) : -1;
    };

    std::vector<double> oursMs, bareMs, countMs;
    for (int run = 0; run < kRuns; ++run) {
        // Alternating which side goes first, so neither always meets the warmer server.
        const double a = run % 2 == 0 ? openModel() : openBare();
        const double b = run % 2 == 0 ? openBare() : openModel();
        const double ours = run % 2 == 0 ? a : b;
        const double bare = run % 2 == 0 ? b : a;
        if (ours < 0 || bare < 0)
            return 1;
        oursMs.push_back(ours);
        bareMs.push_back(bare);

        // What counting every row at opening would add (the model counts only when asked).
        PagedQueryModel model(c);
        model.setQuery(sql);
        QElapsedTimer t;
        t.start();
        const qint64 total = model.totalRows();
        countMs.push_back(msSince(t));
        if (total != rows) {
            std::fprintf(stderr, "list_open: counted %lld rows, expected %lld\n", static_cast<long long>(total),
                         static_cast<long long>(rows));
            return 1;
        }
    }
    const double ours = MedianOf(oursMs);
    const double bare = MedianOf(bareMs);
    std::printf("median of %d runs: songda model %.3f ms, bare first page %.3f ms, COUNT(*) of all rows %.3f ms\n", kRuns,
                ours, bare, MedianOf(countMs));
    std::printf("list_open: ratio=%.2f\n", ours / bare);
    return 0;
}
