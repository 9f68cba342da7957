#include "bench_support.h"

#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/settings.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>

#include <algorithm>

db::ConnectParams BenchServerParams()
{
    db::ConnectParams p;
    p.host = qEnvironmentVariable("SONGDA_DB_HOST", QStringLiteral("127.0.0.1"));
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
    return values[values.size() / 2];
}

bool ConnectBenchDataModule(TDM& dm, const db::ConnectParams& params, const QTemporaryDir& folder, const char* bench)
{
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
