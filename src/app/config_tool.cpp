// songda-config: writes the connection of stock.ini (the program folder, or ~/.config/songda when
// installed) from the command line,
// for set-up scripts. The password is taken from the environment variable SONGDA_PASSWORD so it
// never shows in a process list, and is stored enciphered.
//   songda-config database --host H --port P --user U --database D
#include "core/app_paths.h"
#include "core/settings.h"
#include "core/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    SetProgramIdentity();  // the same user folders as the program when installed
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("database"), QStringLiteral("Write the [Database] section of stock.ini"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server"), QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port"), QStringLiteral("port"), QStringLiteral("3306"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("user"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Company database"), QStringLiteral("name"));
    parser.addOptions({host, port, user, database});
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments() != QStringList{QStringLiteral("database")}) {
        std::fprintf(stderr, "usage: songda-config database --host H --port P --user U --database D\n");
        return 2;
    }

    db::ConnectParams params;
    params.host = parser.value(host);
    params.port = parser.value(port).toUInt();
    params.user = parser.value(user);
    params.password = qEnvironmentVariable("SONGDA_PASSWORD");
    params.database = parser.value(database);
    QString error;
    if (!WriteDatabaseSettings(params, &error)) {
        std::fprintf(stderr, "songda-config: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("songda-config: %s written\n", qPrintable(StockIniPath()));
    return 0;
}
