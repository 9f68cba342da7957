/*
 * Builds, once, a benchmark database of delivery notes and their lines, and counts the rows a
 * statement returns so that reading them can be timed. PrepareStatisticsLines first checks that
 * the database already holds the xsd table with exactly twice kNotes lines and, if it does,
 * returns connection parameters aimed at it. Otherwise it hands CreateBenchCompany a fill callback
 * that adds suppliers, customers, items, notes and lines with set-based inserts over the sequence
 * tables. ReadAll drains a result set and reports a failure as -1 rather than as a row count.
 */
#include "statistics_bench_data.h"

#include "bench_support.h"

#include <cstdio>

namespace {
const QString kDatabase = QStringLiteral("songda_bench_statistics");
constexpr qint64 kNotes = 1000000;
}  // namespace

std::optional<db::ConnectParams> PrepareStatisticsLines(const char* bench)
{
    db::ConnectParams params = BenchServerParams();
    try {
        db::Connection c;
        c.open(params);
        // The && short-circuits, so the count of xsd rows, which would raise on a missing table,
        // only runs once the table is known to exist.
        const bool ready = c.scalar(QStringLiteral("select count(*) from information_schema.TABLES where TABLE_SCHEMA = '%1'"
                                                   " and TABLE_NAME = 'xsd'")
                                        .arg(kDatabase))
                               == QLatin1String("1")
                           && c.scalar(QStringLiteral("select count(*) from %1.xsd").arg(kDatabase)).toLongLong() == kNotes * 2;
        // A table with any other line count, for example one left by an interrupted fill, falls
        // through to a rebuild.
        if (ready) {
            params.database = kDatabase;
            return params;
        }
    } catch (const db::DbError& e) {
        // A server that cannot be reached ends the preparation here; no rebuild is attempted.
        std::fprintf(stderr, "%s: cannot reach the server: %s\n", bench, qPrintable(e.message()));
        return std::nullopt;
    }
    std::printf("preparing %lld notes with %lld lines...\n", static_cast<long long>(kNotes), static_cast<long long>(kNotes * 2));
    std::fflush(stdout);
    // Integer division: 31536000 / 1000000 gives 31, so the last note lands 31,000,000 seconds
    // after the start of 2025, still inside the year.
    const qint64 spacing = 31536000 / kNotes;  // a year of seconds
    return CreateBenchCompany(bench, kDatabase, [spacing](db::Connection& c) {
        c.exec(QStringLiteral("insert into gfdw (SupplierNo, CropName, Owner) select lpad(seq, 4, '0'), concat('供方', seq), 'bench'"
                              " from seq_1_to_100"));
        c.exec(QStringLiteral("insert into customer (CustomerNO, CropName, Owner) select lpad(seq, 6, '0'), concat('客户', seq), 'bench'"
                              " from seq_1_to_2000"));
        // Each item points at one of the 100 suppliers; item 250 gets 1 + 250 % 100 = 51, so
        // "0051".
        c.exec(QStringLiteral("insert into wz (PartNumber, Name, Specification, Unit, CSize, BSize, GrossWeight, NetWeight, SupplierNo)"
                              " select lpad(seq, 8, '0'), concat('货品', seq), concat('规格', seq % 97), '个', (seq % 7) * 0.01,"
                              " (seq % 7) * 0.012, seq % 13, seq % 11, lpad(1 + seq % 100, 4, '0') from seq_1_to_10000"));
        // Note seq is dated seq × spacing seconds into 2025, and its customer is (seq × 7919) %
        // 2000 + 1, which lies in 1..2000. For seq 1 that is 1919 + 1 = 1920, so "001920".
        c.exec(QStringLiteral("insert into xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, Operator)"
                              " select concat('S', lpad(seq, 9, '0')), timestamp'2025-01-01 00:00:00' + interval seq * %1 second,"
                              " timestamp'2025-01-01 00:00:00' + interval seq * %1 second, lpad(1 + seq * 7919 % 2000, 6, '0'),"
                              " 'bench' from seq_1_to_%2")
                   .arg(spacing)
                   .arg(kNotes));
        // Line n belongs to note (n+1) div 2, whose customer is 1 + note*7919 % 2000; the item is
        // one of that customer's twenty.
        c.exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity, SalePrice, NoTaxSalePrice, TaxRate, DR,"
                              " NoTaxAmount, Tax, ActualAmount, CostAmount)"
                              " select concat('S', lpad((seq + 1) div 2, 9, '0')), 1 + seq % 2,"
                              " lpad(1 + ((1 + ((seq + 1) div 2) * 7919 % 2000) * 37 + seq % 20) % 10000, 8, '0'),"
                              " 1 + seq % 5, 10, 8.85, 0.13, 100, (1 + seq % 5) * 8.85, (1 + seq % 5) * 1.15, (1 + seq % 5) * 10,"
                              " (1 + seq % 5) * 6 from seq_1_to_%1")
                   .arg(kNotes * 2));
        // Refreshes the table statistics so that the planner, and the plans printed later, see the
        // new row counts.
        c.exec(QStringLiteral("analyze table xsdhz, xsd, wz, customer, gfdw"));
    });
}

// Steps through every row without reading any column, so a timing covers running the statement and
// transferring the whole result.
qint64 ReadAll(db::Connection& c, const QString& sql, const char* bench)
{
    try {
        db::ResultSet rows = c.query(sql);
        qint64 n = 0;
        while (rows.next())
            ++n;
        return n;
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s: %s\n%s\n", bench, qPrintable(e.message()), qPrintable(sql));
        // -1 keeps a failure apart from a statement that legitimately returns no rows.
        return -1;
    }
}
