/*
 * Shared helpers for the benchmarks. They read the server parameters from the environment and
 * create and fill a fresh company database. They connect the process's data module through written
 * settings and fix an operator and a business date. They also time runs and reduce them to
 * medians.
 */
#include "bench_support.h"

#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/db/script_runner.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>

#include <algorithm>

db::ConnectParams BenchServerParams()
{
    db::ConnectParams p;
    p.host = qEnvironmentVariable("SONGDA_DB_HOST", QStringLiteral("127.0.0.1"));
    // An unset or non-numeric SONGDA_DB_PORT gives 0.
    p.port = static_cast<unsigned int>(qEnvironmentVariableIntValue("SONGDA_DB_PORT"));
    p.user = QStringLiteral("root");
    p.password = qEnvironmentVariable("SONGDA_DB_PASSWORD");
    p.compress = false;
    return p;
}

double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For even counts this takes the upper middle: {1,2,3,4} gives 3. The vector is a copy, so
    // sorting leaves the caller's data untouched.
    return values[values.size() / 2];
}

bool ConnectBenchDataModule(TDM& dm, const db::ConnectParams& params, const QTemporaryDir& folder, const char* bench)
{
    // The settings are written under the temporary folder after it becomes the app path, so
    // ConnectDB reads them from there. This order is required.
    SetAppPath(folder.path());
    WriteDatabaseSettings(params);
    QString error;
    if (!dm.ConnectDB(&error)) {
        std::fprintf(stderr, "%s: %s\n", bench, qPrintable(error));
        return false;
    }
    SetDM(&dm);
    return true;
}

std::optional<db::ConnectParams> CreateBenchCompany(const char* bench, const QString& database,
                                                    const std::function<void(db::Connection&)>& fill)
{
    db::ConnectParams params = BenchServerParams();
    try {
        db::Connection c;
        c.open(params);
        // Dropping first makes every run start from an empty database. Any existing database of
        // that name is lost.
        c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
        c.exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(database));
        c.exec(QStringLiteral("USE %1").arg(database));
        db::ScriptRunner(c).runFile(QCoreApplication::applicationDirPath()
                                    + QStringLiteral("/../bin/dbSQL/CHINESE_SIMPLIFIED/stock.sql"));
        // Exceptions derived from std::exception, from the script or the fill, reach the catch
        // below and give no parameters.
        fill(c);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: cannot prepare the database: %s\n", bench, e.what());
        return std::nullopt;
    }
    // The database name is set only after everything succeeded, so the returned parameters name
    // the filled company.
    params.database = database;
    return params;
}

void UseBenchOperator()
{
    CurrentUser().UserName = QStringLiteral("bench");
    CurrentUser().DraftSellingBill = CurrentUser().KeepingAccountsOfSBill = true;
    BusinessDate() = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
}

double MsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

bool RunAlternating(int runs, const std::function<double()>& ours, const std::function<double()>& bare,
                    double* oursMedian, double* bareMedian)
{
    std::vector<double> oursMs, bareMs;
    for (int run = 0; run < runs; ++run) {
        // Even runs start with ours and odd runs with bare, so with 9 runs ours goes first 5
        // times.
        const bool oursFirst = run % 2 == 0;
        const double a = oursFirst ? ours() : bare();
        const double b = oursFirst ? bare() : ours();
        // One failing side aborts the whole comparison, and the medians stay unwritten.
        if (a < 0 || b < 0)
            return false;
        oursMs.push_back(oursFirst ? a : b);
        bareMs.push_back(oursFirst ? b : a);
    }
    *oursMedian = MedianOf(oursMs);
    *bareMedian = MedianOf(bareMs);
    return true;
}
