// Dump time of a database with 1,000,000 delivery-note lines: Songda's dumper against mariadb-dump
// of the same database in the same run. Prints "dump: ratio=R" (lower is better).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them); BENCH_DUMP_ROWS overrides the row count.
#include "bench_support.h"
#include "core/db/connection.h"
#include "core/db/dumper.h"
#include "core/db/script_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {


void prepare(db::Connection& c, const QString& schemaFile, qint64 rows)
{
    // The database is created only when missing, and USE points the rest of this connection at it,
    // so the table check and the loads below run there.
    c.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS songda_bench_dump CHARACTER SET utf8mb4"));
    c.exec(QStringLiteral("USE songda_bench_dump"));
    // Both conditions must hold to skip the load: the xsd table exists and already has exactly
    // `rows` rows. The && stops after the first test, so COUNT(*) FROM xsd is never run on a table
    // that does not exist.
    const bool ready = c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                               "'songda_bench_dump' AND TABLE_NAME = 'xsd'")) == QLatin1String("1")
                       && c.scalar(QStringLiteral("SELECT COUNT(*) FROM xsd")).toLongLong() == rows;
    if (ready)
        return;
    std::printf("preparing %lld xsd rows...\n", static_cast<long long>(rows));
    std::fflush(stdout);
    // The schema script runs on songda_bench_dump before the inserts, which write into the xsdhz
    // and xsd tables.
    db::ScriptRunner(c).runFile(schemaFile);
    // Each note gets ten lines, so the default 1,000,000 lines come from 100,000 notes.
    const qint64 notes = rows / 10;
    // seq_1_to_N is a MariaDB Sequence-engine table. VoucherNO is seq padded to 12 digits, for
    // example 7 becomes 000000000007. The line insert pads n.seq the same way, so every line
    // matches a note. Sale dates cycle through 365 days and customer numbers through 500 values.
    c.exec(QStringLiteral("INSERT INTO xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, TotalAmount, Memo) "
                          "SELECT LPAD(seq, 12, '0'), '2026-12-01' + INTERVAL (seq % 365) DAY, NOW(), "
                          "LPAD(seq % 500, 6, '0'), seq * 10.5, CONCAT('送货单备注 ', seq) FROM seq_1_to_%1").arg(notes));
    c.exec(QStringLiteral("INSERT INTO xsd (VoucherNO, No, PartNumber, Quantity, FCNoTaxSalePrice, SalePrice, NoTaxSalePrice,"
                          " TaxRate, DR, DA, NoTaxAmount, Tax, ActualAmount, CostPrice, CostAmount, Promotioned, Memo)"
                          " SELECT LPAD(n.seq, 12, '0'), l.seq, LPAD((n.seq * 7 + l.seq) % 3000, 13, '0'), l.seq * 1.5,"
                          " 10.61946903, 12, 10.61946903, 0.13, 100, 0, l.seq * 15.92920354, l.seq * 2.07079646, l.seq * 18,"
                          " 8.5, l.seq * 12.75, IF(l.seq = 3, '*', ''), CONCAT('行备注 ', l.seq)"
                          " FROM seq_1_to_%1 n JOIN seq_1_to_10 l").arg(notes));
}


}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // If the variable is set but is not a number, qEnvironmentVariableIntValue returns 0 and the
    // table is filled with no rows.
    const qint64 rows = qEnvironmentVariableIsSet("BENCH_DUMP_ROWS") ? qEnvironmentVariableIntValue("BENCH_DUMP_ROWS") : 1000000;
    // The schema script is found relative to the executable's folder, not the working directory.
    const QString schema = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dbSQL/CHINESE_SIMPLIFIED/stock.sql");
    db::ConnectParams params = BenchServerParams();
    try {
        db::Connection setup;
        setup.open(params);
        prepare(setup, schema, rows);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "dump: cannot prepare the database: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Set only after preparation, so every timed connection and mariadb-dump work on the prepared
    // database.
    params.database = QStringLiteral("songda_bench_dump");

    // The temporary folder and both dump files are deleted when `dir` goes out of scope at the end
    // of main.
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("songda.sql"));
    const QString theirs = dir.filePath(QStringLiteral("mariadb-dump.sql"));
    std::vector<double> oursMs, theirsMs;
    // Each of the three rounds runs both tools one after the other, so neither side always runs
    // first on a cold or warm server.
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        try {
            // The connection is opened inside the timed span, just as mariadb-dump has to connect
            // inside its own.
            db::Connection c;
            c.open(params);
            db::Dumper(c).dumpToFile(ours);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "dump: songda failed: %s\n", e.what());
            return 1;
        }
        oursMs.push_back(double(t.elapsed()));

        // restart() zeroes the same timer, so mariadb-dump's time does not include the project's
        // dumper.
        t.restart();
        QProcess dump;
        // mariadb-dump writes the dump to standard output, which is sent to the file so both sides
        // end with a file of similar size.
        dump.setStandardOutputFile(theirs);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MYSQL_PWD"), params.password);  // not on the command line
        dump.setProcessEnvironment(environment);
        // The same work: one consistent snapshot, no table locks, extended inserts, blobs as hex.
        dump.start(QStringLiteral("mariadb-dump"),
                   {QStringLiteral("--no-defaults"), QStringLiteral("-h"), params.host, QStringLiteral("-P"),
                    QString::number(params.port), QStringLiteral("-uroot"),
                    QStringLiteral("--single-transaction"), QStringLiteral("--hex-blob"), QStringLiteral("--routines"),
                    QStringLiteral("--triggers"), params.database});
        // waitForFinished(-1) waits with no time limit. It returns false if the process could not
        // be started, and a non-zero exit code also counts as failure.
        if (!dump.waitForFinished(-1) || dump.exitCode() != 0) {
            std::fprintf(stderr, "dump: mariadb-dump failed: %s\n", dump.readAllStandardError().constData());
            return 1;
        }
        theirsMs.push_back(double(t.elapsed()));
        std::printf("round %d: songda %.0f ms (%lld bytes), mariadb-dump %.0f ms (%lld bytes)\n", round + 1, oursMs.back(),
                    static_cast<long long>(QFileInfo(ours).size()), theirsMs.back(),
                    static_cast<long long>(QFileInfo(theirs).size()));
        std::fflush(stdout);
    }
    // The result is the project's median divided by mariadb-dump's. For example, 1200 ms against
    // 1500 ms gives 0.80, and below 1 means the project's dumper was faster.
    const double ratio = MedianOf(oursMs) / MedianOf(theirsMs);
    std::printf("median: songda %.0f ms, mariadb-dump %.0f ms\n", MedianOf(oursMs), MedianOf(theirsMs));
    std::printf("dump: ratio=%.2f\n", ratio);
    return 0;
}
