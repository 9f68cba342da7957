/*
 * Maps the first command-line argument to a run mode; only Backup reads a second argument, and any
 * further arguments are ignored.
 */
#include "core/run_mode.h"

RunMode ParseRunMode(const QStringList& arguments, QString* backupFile)
{
    if (backupFile)
        backupFile->clear();
    // No arguments is a normal workstation start; an unrecognised first argument gives Unknown.
    if (arguments.isEmpty())
        return RunMode::Workstation;
    const QString& first = arguments.first();
    if (first == QLatin1String("-dm"))
        return RunMode::Administration;
    if (first == QLatin1String("-dserver"))
        return RunMode::DynamicServer;
    if (first == QLatin1String("--version"))
        return RunMode::Version;
    if (first == QLatin1String("-bak")) {
        if (backupFile && arguments.size() > 1)
            *backupFile = arguments.at(1);
        return RunMode::Backup;
    }
    return RunMode::Unknown;
}
