// Songda: dispatch on the first command-line argument.
#include "app/headless_server.h"
#include "app/run_modes.h"
#include "core/backup.h"
#include "core/run_mode.h"
#include "core/version.h"

#include "shell/application.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    SetProgramIdentity();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QString backupFile;
    switch (ParseRunMode(arguments, &backupFile)) {
    case RunMode::Unknown:
        return 2;
    case RunMode::Version:
        std::printf("songda %s\n", SongdaVersion().toUtf8().constData());
        return 0;
    case RunMode::Backup: {
        // An empty backup file name ends the run with success before any application object is
        // made.
        if (backupFile.isEmpty())
            return 0;
        // An unattended backup runs from schedulers without a display: no GUI objects.
        QCoreApplication app(argc, argv);
        return RunUnattendedBackup(backupFile);
    }
    case RunMode::Administration: {
        SongdaApplication app(argc, argv);
        return RunAdministration();
    }
    case RunMode::DynamicServer: {
        // Without a window the server gets a core application and RunHeadlessServer's
        // signal-driven loop; with a display it gets the full application and its window.
        if (DynamicServerIsHeadless(arguments)) {
            QCoreApplication app(argc, argv);
            return RunHeadlessServer();
        }
        SongdaApplication app(argc, argv);
        return RunDynamicServer();
    }
    // Workstation leaves the switch to reach the shared start below, which is also where any mode
    // not handled above ends up.
    case RunMode::Workstation:
        break;
    }
    SongdaApplication app(argc, argv);
    return RunWorkstation();
}
