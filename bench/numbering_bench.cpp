// Time to propose a date-serial delivery-note number (GetNewDJBH mode 1) in a database with
// 1,000,000 notes, against the same statement without the head's LIKE range condition, in the
// same run. Prints "numbering: ratio=R" (ours / without the range condition; lower is better).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them); BENCH_NUMBERING_ROWS overrides the row count.
#include "bench_support.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/script_runner.h"
#include "core/session.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The database is kept between runs; prepare only refills it when the row count differs.
const QString kDatabase = QStringLiteral("songda_bench_numbering");
// The notes are spread over this many consecutive days.
constexpr int kDays = 300;
constexpr int kRuns = 50;


// Notes numbered yyyyMMdd + 4-digit serial, evenly over kDays days from 2026-01-01, entered in order.
void prepare(db::Connection& c, const QString& schemaFile, qint64 rows)
{
    // The bench database is created if it is missing and selected for the rest of the preparation.
    c.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4").arg(kDatabase));
    c.exec(QStringLiteral("USE %1").arg(kDatabase));
    // The data counts as ready only if xsdhz exists and holds exactly `rows` rows. A changed
    // BENCH_NUMBERING_ROWS therefore triggers a fresh build.
    const bool ready = c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                               "'%1' AND TABLE_NAME = 'xsdhz'")
                                    .arg(kDatabase))
                           == QLatin1String("1")
                       && c.scalar(QStringLiteral("SELECT COUNT(*) FROM xsdhz")).toLongLong() == rows;
    if (ready)
        return;
    std::printf("preparing %lld xsdhz rows...\n", static_cast<long long>(rows));
    std::fflush(stdout);
    // The creation script runs before the fill, so xsdhz has the program's own columns and
    // indexes.
    db::ScriptRunner(c).runFile(schemaFile);
    // Rows per day, rounded up: 1,000,000 rows over 300 days gives 3334.
    const qint64 perDay = (rows + kDays - 1) / kDays;
    // Row seq lands on day (seq - 1) DIV perDay with serial (seq - 1) MOD perDay + 1, padded to 4
    // digits. With 3334 rows per day, seq 3335 is serial 0001 of the second day. OperatDate adds
    // one second per serial, so entry order follows the numbers.
    c.exec(QStringLiteral("INSERT INTO xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, TotalAmount, Memo) "
                          "SELECT CONCAT(DATE_FORMAT('2026-01-01' + INTERVAL ((seq - 1) DIV %2) DAY, '%Y%m%d'),"
                          " LPAD((seq - 1) MOD %2 + 1, 4, '0')),"
                          " '2026-01-01' + INTERVAL ((seq - 1) DIV %2) DAY,"
                          " '2026-01-01' + INTERVAL ((seq - 1) DIV %2) DAY + INTERVAL ((seq - 1) MOD %2) SECOND,"
                          " LPAD(seq MOD 500, 6, '0'), seq * 10.5, CONCAT('送货单备注 ', seq) FROM seq_1_to_%1")
               .arg(rows)
               .arg(perDay));
    // Refreshes the table statistics, so query plans see the filled table.
    c.exec(QStringLiteral("ANALYZE TABLE xsdhz"));
}


}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows =
        qEnvironmentVariableIsSet("BENCH_NUMBERING_ROWS") ? qEnvironmentVariableIntValue("BENCH_NUMBERING_ROWS") : 1000000;
    // The schema script is found relative to the bench executable's folder.
    const QString schema = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dbSQL/CHINESE_SIMPLIFIED/stock.sql");
    db::ConnectParams params = BenchServerParams();
    try {
        db::Connection setup;
        setup.open(params);
        prepare(setup, schema, rows);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "numbering: cannot prepare the database: %s\n", e.what());
        return 1;
    }
    // The setup connection had no database; from here on, the data module and the plain connection
    // use the bench database.
    params.database = kDatabase;

    // The data module connects through stock.ini in a program folder of its own, as the workstation does.
    QTemporaryDir folder;
    TDM dm;
    if (!ConnectBenchDataModule(dm, params, folder, "numbering"))
        return 1;
    // Selects numbering mode 1 for delivery notes, the date-serial mode that GetNewDJBH is timed
    // in.
    Options().AutoVoucherNO_XSCKD = 1;

    db::Connection plain;
    plain.open(params);

    // The busiest day is the last one: its full serial range is stored.
    const qint64 perDay = (rows + kDays - 1) / kDays;
    // Day index of the last row: (1,000,000 - 1) / 3334 = 299, the 300th day. It holds serials
    // 0001..3134, because 299 * 3334 = 996,866 rows come before it.
    const QDate lastDay = QDate(2026, 1, 1).addDays((rows - 1) / perDay);
    // The business date is set to that day, so GetNewDJBH builds its number from that day's head.
    BusinessDate() = QDateTime(lastDay, QTime(12, 0));
    const QString head = lastDay.toString(QStringLiteral("yyyyMMdd"));
    // Finds the highest serial among 12-character numbers whose first 8 characters are the head.
    // It applies functions to VoucherNO and has no range condition on it; for the default row
    // count it returns 3134.
    const QString withoutRange = QStringLiteral("select max(cast(substring(VoucherNO,9) as unsigned)) from xsdhz "
                                                "where left(VoucherNO,8)=\"%1\" and char_length(VoucherNO)=12")
                                     .arg(head);

    std::vector<double> oursMs, theirsMs;
    QString ours, theirs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        // Each run asks for a new number; both timed queries run in the same iteration, so they
        // see the same server state.
        ours = dm.GetNewDJBH(kDeliveryNote, -1);
        oursMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        try {
            theirs = plain.scalar(withoutRange);
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "numbering: %s\n", qPrintable(e.message()));
            return 1;
        }
        theirsMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    SetDM(nullptr);

    // The expected number is the head plus the highest serial + 1, padded to 4 digits (3134 gives
    // 3135). Both timings therefore count only when they agree on the answer.
    const QString expected = head + QString::number(theirs.toLongLong() + 1).rightJustified(4, u'0');
    std::printf("proposed number %s (without the range condition the highest serial is %s)\n", qPrintable(ours),
                qPrintable(theirs));
    if (ours != expected) {
        std::fprintf(stderr, "numbering: proposed %s, expected %s\n", qPrintable(ours), qPrintable(expected));
        return 1;
    }
    const double oursMedian = MedianOf(oursMs);
    const double theirsMedian = MedianOf(theirsMs);
    std::printf("median of %d runs over %lld notes: GetNewDJBH %.3f ms, without the range condition %.3f ms\n", kRuns,
                static_cast<long long>(rows), oursMedian, theirsMedian);
    // The ratio of the two medians; values below 1 mean GetNewDJBH is faster than the comparison
    // query.
    std::printf("numbering: ratio=%.4f\n", oursMedian / theirsMedian);
    return 0;
}
