// Time from process start to the login dialog on screen, against a bare Qt Widgets program
// showing one dialog, in the same run. Prints "startup: ratio=R" (lower is better).
// The program folder of the bench build gets a stock.ini for a database made from the creation script.
#include "bench_support.h"
#include "core/app_paths.h"
#include "core/db/connection.h"
#include "core/db/script_runner.h"
#include "core/ini_file.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double runMs(const QString& program, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    QElapsedTimer t;
    t.start();
    p.start();
    if (!p.waitForFinished(60000))
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}


}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString benchDir = QCoreApplication::applicationDirPath();
    const QString songda = QFileInfo(benchDir + QStringLiteral("/../bin/songda")).absoluteFilePath();
    const QString bare = benchDir + QStringLiteral("/baseline_bare_dialog");

    const db::ConnectParams p = BenchServerParams();
    try {
        db::Connection c;
        c.open(p);
        c.exec(QStringLiteral("DROP DATABASE IF EXISTS songda_bench_startup"));
        c.exec(QStringLiteral("CREATE DATABASE songda_bench_startup CHARACTER SET utf8mb4"));
        c.exec(QStringLiteral("USE songda_bench_startup"));
        db::ScriptRunner(c).runFile(QFileInfo(songda).absolutePath() + QStringLiteral("/dbSQL/CHINESE_SIMPLIFIED/stock.sql"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup: cannot prepare the database: %s\n", e.what());
        return 1;
    }
    SetAppPath(QFileInfo(songda).absolutePath());
    db::ConnectParams company = p;
    company.database = QStringLiteral("songda_bench_startup");
    WriteDatabaseSettings(company);
    IniWriteIntegerIfChanged(StockIniPath(), QStringLiteral("Database"), QStringLiteral("MoreConnections"), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SONGDA_STOP_AT_LOGIN"), QStringLiteral("1"));
    std::vector<double> ours, baseline;
    runMs(songda, env);  // warm the caches once for both
    runMs(bare, env);
    for (int i = 0; i < 15; ++i) {
        ours.push_back(runMs(songda, env));
        baseline.push_back(runMs(bare, env));
    }
    std::printf("median: songda to login dialog %.1f ms, bare Qt dialog %.1f ms\n", MedianOf(ours), MedianOf(baseline));
    std::printf("startup: ratio=%.2f\n", MedianOf(ours) / MedianOf(baseline));
    return 0;
}
