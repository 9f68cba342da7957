/*
 * Gives the list benchmarks a company database whose wz table holds a chosen number of items.
 * PrepareBenchItems checks on a plain connection whether wz exists with exactly that count and
 * reuses it; otherwise it fills a new company through CreateBenchCompany. OpenBenchItems then
 * opens the caller's connection on the resulting parameters, and PrintPlan shows how the server
 * would run a statement.
 */
#include "list_bench_data.h"

#include "bench_support.h"

#include <cstdio>
#include <vector>

namespace {
const QString kDatabase = QStringLiteral("songda_bench_lists");
}

qint64 BenchItemRows()
{
    // qEnvironmentVariableIntValue yields 0 for a value that is not a number, so such a setting
    // asks for zero items.
    return qEnvironmentVariableIsSet("BENCH_LIST_ROWS") ? qEnvironmentVariableIntValue("BENCH_LIST_ROWS") : 1000000;
}

std::optional<db::ConnectParams> PrepareBenchItems(const char* bench, qint64 rows)
{
    db::ConnectParams params = BenchServerParams();
    try {
        db::Connection c;
        c.open(params);
        // Reuse needs both the table and an exact row count; a wz holding any other number of rows
        // falls through to building the data again.
        const bool ready =
            c.scalar(QStringLiteral("select count(*) from information_schema.TABLES where TABLE_SCHEMA = '%1' and "
                                    "TABLE_NAME = 'wz'")
                         .arg(kDatabase))
                == QLatin1String("1")
            && c.scalar(QStringLiteral("select count(*) from %1.wz").arg(kDatabase)).toLongLong() == rows;
        if (ready) {
            params.database = kDatabase;
            return params;
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s: cannot reach the server: %s\n", bench, qPrintable(e.message()));
        return std::nullopt;
    }
    std::printf("preparing %lld items...\n", static_cast<long long>(rows));
    std::fflush(stdout);
    // One statement from the sequence engine: a thousand names repeated, one item in a thousand
    // carrying the memo the keyword search looks for.
    return CreateBenchCompany(bench, kDatabase, [rows](db::Connection& c) {
        c.exec(QStringLiteral(
                   "insert into wz (PartNumber, Name, Specification, Unit, UnitPrice, SellingPrice, ProducingArea,"
                   " ClassificationCode, PYCode, Memo)"
                   " select lpad(seq, 10, '0'), concat('货品', seq % 1000, ' 型号', seq), concat('规格', seq % 97),"
                   " elt(1 + seq % 4, '个', '箱', '只', '套'), (seq % 1000) * 1.25, (seq % 1000) * 1.5, '本地',"
                   " '0101000000', concat('HP', seq), if(seq % 1000 = 7, 'special offer', 'regular')"
                   " from seq_1_to_%1")
                   .arg(rows));
        // Refreshes the table's statistics after the bulk insert, so the plans PrintPlan shows
        // reflect the full table.
        c.exec(QStringLiteral("analyze table wz"));
    });
}

bool OpenBenchItems(const char* bench, qint64 rows, db::Connection& connection)
{
    const std::optional<db::ConnectParams> params = PrepareBenchItems(bench, rows);
    if (!params)
        return false;
    try {
        connection.open(*params);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s: %s\n", bench, qPrintable(e.message()));
        return false;
    }
    return true;
}

void PrintPlan(db::Connection& connection, const QString& sql)
{
    // EXPLAIN returns one row per table in the plan, and its columns are read by the names the
    // server gives them.
    db::ResultSet plan = connection.query(QStringLiteral("explain ") + sql);
    while (plan.next())
        std::printf("  explain: table=%s type=%s key=%s rows=%s extra=%s\n", qPrintable(plan.text(QStringLiteral("table"))),
                    qPrintable(plan.text(QStringLiteral("type"))), qPrintable(plan.text(QStringLiteral("key"))),
                    qPrintable(plan.text(QStringLiteral("rows"))), qPrintable(plan.text(QStringLiteral("Extra"))));
}

