// Restore time of the dump of a database with 1,000,000 delivery-note lines: the console's
// restore against the mariadb client reading the same file into an empty database, alternating.
// Prints "restore: ratio=R" (lower is better). BENCH_RESTORE_ROWS overrides the line count.
#include "admin_bench_data.h"
#include "bench_support.h"
#include "core/db/connection.h"
#include "dbadmin_logic/dump_restore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Drops `name` if it exists and creates it empty, so each restore starts from an empty database.
void recreate(db::Connection& server, const QString& name)
{
    server.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    server.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name));
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows = qEnvironmentVariableIsSet("BENCH_RESTORE_ROWS") ? qEnvironmentVariableIntValue("BENCH_RESTORE_ROWS") : 1000000;
    const db::ConnectParams server = BenchServerParams();
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("notes.sql"));
    db::Connection admin;
    try {
        admin.open(server);
        // The source database is rebuilt on every start, so the dump holds exactly `rows` lines.
        recreate(admin, QStringLiteral("songda_bench_restore_src"));
        db::ConnectParams source = server;
        source.database = QStringLiteral("songda_bench_restore_src");
        db::Connection c;
        c.open(source);
        std::printf("preparing %lld lines...\n", static_cast<long long>(rows));
        std::fflush(stdout);
        FillNoteDatabase(c, BenchSchemaFile(), rows);
        // The console's own backup writes the dump that both restore paths read.
        dbadmin::BackupDatabase(c, dump);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "restore: cannot prepare the dump: %s\n", e.what());
        return 1;
    }
    std::printf("dump of %lld bytes\n", static_cast<long long>(QFileInfo(dump).size()));

    const QString target = QStringLiteral("songda_bench_restore_dst");
    // Recreating the target and connecting happen before the timer starts; only RestoreDatabase is
    // timed. The progress callback returns true for every report, and any exception gives -1.
    const auto ours = [&]() -> double {
        try {
            recreate(admin, target);
            db::ConnectParams p = server;
            p.database = target;
            db::Connection c;
            c.open(p);
            QElapsedTimer t;
            t.start();
            dbadmin::RestoreDatabase(c, dump, [](qint64, qint64) { return true; });
            return MsSince(t);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "restore: songda failed: %s\n", e.what());
            return -1;
        }
    };
    // The target is recreated before timing, but the timer includes starting the mariadb process.
    const auto client = [&]() -> double {
        try {
            recreate(admin, target);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "restore: %s\n", e.what());
            return -1;
        }
        QElapsedTimer t;
        t.start();
        QProcess mariadb;
        mariadb.setStandardInputFile(dump);
        // The password through the environment, not the command line every user can list.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // MYSQL_PWD hands the password to the client through its environment.
        environment.insert(QStringLiteral("MYSQL_PWD"), server.password);
        mariadb.setProcessEnvironment(environment);
        // --no-defaults keeps the client from reading option files, so only the listed host, port,
        // user and database apply.
        mariadb.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h"), server.host, QStringLiteral("-P"),
                                                  QString::number(server.port), QStringLiteral("-uroot"), target});
        // waitForFinished(-1) waits without a time limit; a non-zero exit code counts as a failure
        // and gives -1.
        if (!mariadb.waitForFinished(-1) || mariadb.exitCode() != 0) {
            std::fprintf(stderr, "restore: mariadb failed: %s\n", mariadb.readAllStandardError().constData());
            return -1;
        }
        return MsSince(t);
    };
    double oursMs = 0, clientMs = 0;
    // A false result ends the bench with status 1; otherwise the two median times come back
    // through the pointers.
    if (!RunAlternating(3, ours, client, &oursMs, &clientMs))
        return 1;
    std::printf("median: songda %.0f ms, mariadb client %.0f ms\n", oursMs, clientMs);
    std::printf("restore: ratio=%.2f\n", oursMs / clientMs);
    // Both bench databases are dropped at the end; a failure here is ignored, since the result is
    // already printed.
    try {
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS songda_bench_restore_src"));
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS songda_bench_restore_dst"));
    } catch (const std::exception&) {
    }
    return 0;
}
