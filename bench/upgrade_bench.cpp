// The decimal upgrade of an old-layout database (the numeric columns of the notes as double, some
// of them NULL) with 1,000,000 delivery-note lines, against the bare ALTER TABLE statements that
// convert the same columns (one per table, nothing else), each on a fresh copy, alternating.
// Prints "upgrade: ratio=R" (lower is better). BENCH_UPGRADE_ROWS overrides the line count.
#include "admin_bench_data.h"
#include "bench_support.h"
#include "core/db/connection.h"
#include "dbadmin_logic/decimal_upgrade.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// The template holds the old-layout data and is built once per run. Each timed attempt copies it
// into kWork, so both sides start from identical tables.
const QString kTemplate = QStringLiteral("songda_bench_upgrade_old");
const QString kWork = QStringLiteral("songda_bench_upgrade_work");

// Turns the notes' decimal columns back into the old floating-point ones.
void makeOldLayout(db::Connection& c)
{
    // For each table, every column whose type is decimal in the current database is turned back
    // into a nullable DOUBLE with a single ALTER TABLE.
    for (const char* table : {"xsdhz", "xsd"}) {
        QStringList modifies;
        db::ResultSet rs = c.query(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
                                                  " AND TABLE_NAME = '%1' AND DATA_TYPE = 'decimal'").arg(QLatin1String(table)));
        while (rs.next())
            modifies.append(QStringLiteral("MODIFY `%1` DOUBLE NULL").arg(rs.text(0)));
        c.exec(QStringLiteral("ALTER TABLE `%1` ").arg(QLatin1String(table)) + modifies.join(QStringLiteral(", ")));
    }
    // Leaves NULLs in two of the converted columns for the fourth line of each note, so the
    // upgrade meets NULL values as well as numbers.
    c.exec(QStringLiteral("UPDATE xsd SET Tax = NULL, CostPrice = NULL WHERE No = 4"));
}

// A fresh copy of the old-layout database.
void copyTemplate(db::Connection& server)
{
    // Drops and recreates the work database. Each table is then copied with CREATE TABLE LIKE,
    // which takes the structure and indexes, followed by INSERT … SELECT for the rows. %3 is used
    // twice, for the same table name on both sides.
    server.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(kWork));
    server.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(kWork));
    db::ResultSet rs = server.query(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'").arg(kTemplate));
    QStringList tables;
    while (rs.next())
        tables.append(rs.text(0));
    for (const QString& t : tables) {
        server.exec(QStringLiteral("CREATE TABLE `%1`.`%3` LIKE `%2`.`%3`").arg(kWork, kTemplate, t));
        server.exec(QStringLiteral("INSERT INTO `%1`.`%3` SELECT * FROM `%2`.`%3`").arg(kWork, kTemplate, t));
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // qEnvironmentVariableIntValue yields 0 for text that is not an integer, so a malformed value
    // fills no lines.
    const qint64 rows = qEnvironmentVariableIsSet("BENCH_UPGRADE_ROWS") ? qEnvironmentVariableIntValue("BENCH_UPGRADE_ROWS") : 1000000;
    const db::ConnectParams server = BenchServerParams();
    db::ConnectParams work = server;
    work.database = kWork;
    db::Connection admin;
    try {
        admin.open(server);
        // Unlike the statistics data, the template is dropped and refilled on every run.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(kTemplate));
        admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(kTemplate));
        db::ConnectParams old = server;
        old.database = kTemplate;
        db::Connection c;
        c.open(old);
        std::printf("preparing %lld lines...\n", static_cast<long long>(rows));
        std::fflush(stdout);
        // The fill must come before makeOldLayout, because makeOldLayout finds the columns to
        // change by their current decimal type.
        FillNoteDatabase(c, BenchSchemaFile(), rows);
        makeOldLayout(c);
        // Shows how many columns await conversion before anything is timed.
        std::printf("%d columns to convert\n", dbadmin::GetColCount(c));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "upgrade: cannot prepare the database: %s\n", e.what());
        return 1;
    }

    // The copy and the connection are made before the clock starts, so only the upgrade itself is
    // timed. Every progress report is answered with true, and the check that no column is left
    // runs after the time has been taken.
    const auto ours = [&]() -> double {
        try {
            copyTemplate(admin);
            db::Connection c;
            c.open(work);
            QElapsedTimer t;
            t.start();
            dbadmin::DecimalUpgrade upgrade(c);
            upgrade.onProgress = [](int, int) { return true; };
            upgrade.run();
            const double ms = MsSince(t);
            if (dbadmin::GetColCount(c) != 0)
                throw std::runtime_error("columns left over");
            return ms;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "upgrade: songda failed: %s\n", e.what());
            return -1;
        }
    };
    // The ALTER statements are built from the same list of tables and columns that awaits upgrade.
    // Each column becomes decimal(48,8) DEFAULT 0, with one statement per table, and only
    // executing them is timed.
    const auto bare = [&]() -> double {
        try {
            copyTemplate(admin);
            db::Connection c;
            c.open(work);
            // The statements alone, made before the clock starts.
            QStringList alters;
            for (const dbadmin::UpgradeTable& t : dbadmin::TablesAwaitingUpgrade(c)) {
                QStringList modifies;
                for (const dbadmin::UpgradeColumn& col : t.columns)
                    modifies.append(QStringLiteral("MODIFY `%1` decimal(48,8) DEFAULT 0").arg(col.column));
                alters.append(QStringLiteral("ALTER TABLE `%1` ").arg(t.table) + modifies.join(QStringLiteral(", ")));
            }
            QElapsedTimer t;
            t.start();
            for (const QString& a : alters)
                c.exec(a);
            return MsSince(t);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "upgrade: bare ALTER failed: %s\n", e.what());
            return -1;
        }
    };
    double oursMs = 0, bareMs = 0;
    // Two attempts per side, alternating. The printed figures are the medians written to oursMs
    // and bareMs.
    if (!RunAlternating(2, ours, bare, &oursMs, &bareMs))
        return 1;
    std::printf("median: songda %.0f ms, bare ALTER TABLE %.0f ms\n", oursMs, bareMs);
    std::printf("upgrade: ratio=%.2f\n", oursMs / bareMs);
    // Errors while dropping the two databases are ignored, so the ratio already printed stands and
    // the exit code stays 0.
    try {
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(kTemplate));
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(kWork));
    } catch (const std::exception&) {
    }
    return 0;
}
