/*
 * Reads the private test server's settings from the environment and builds the fixtures declared
 * in the header on top of them. ServerParams gives the root connection, and ServerNodes with
 * ClientParams spreads numbered clients over the database nodes. ScratchDatabase creates a
 * uniquely named database through its admin connection, then opens a second connection to it as
 * client 0. ConnectedCompany writes stock.ini for client 1 into the scratch program folder and
 * installs the connected data module until it goes.
 */
#include "support/test_env.h"

#include "core/app_paths.h"
#include "core/db/script_runner.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "language/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace testenv {

db::ConnectParams ServerParams()
{
    const QByteArray port = qgetenv("SONGDA_TEST_DB_PORT");
    if (port.isEmpty())
        throw std::runtime_error("SONGDA_TEST_DB_PORT is not set: run the tests through scripts/test");
    db::ConnectParams p;
    p.host = QString::fromLocal8Bit(qgetenv("SONGDA_TEST_DB_HOST"));
    if (p.host.isEmpty())
        p.host = QStringLiteral("127.0.0.1");
    p.port = port.toUInt();
    p.user = QStringLiteral("root");
    p.password = QString::fromLocal8Bit(qgetenv("SONGDA_TEST_DB_PASSWORD"));
    return p;
}

QList<QPair<QString, unsigned int>> ServerNodes()
{
    QList<QPair<QString, unsigned int>> nodes;
    const QString list = QString::fromLocal8Bit(qgetenv("SONGDA_TEST_DB_NODES")).trimmed();
    for (const QString& entry : list.split(u',', Qt::SkipEmptyParts)) {
        // The last colon splits host from port: "db1:3306" gives host "db1" and port 3306, while
        // ":3306" (colon at 0) and "db1" (no colon) both throw.
        const qsizetype colon = entry.lastIndexOf(u':');
        bool ok = false;
        const unsigned int port = colon > 0 ? entry.mid(colon + 1).toUInt(&ok) : 0;
        if (!ok || port == 0 || port > 65535)
            throw std::runtime_error("SONGDA_TEST_DB_NODES: not host:port: " + entry.toStdString());
        nodes.append({entry.left(colon).trimmed(), port});
    }
    // An unset or blank variable falls back to the single server, so this still throws when
    // SONGDA_TEST_DB_PORT is missing.
    if (nodes.isEmpty()) {
        const db::ConnectParams server = ServerParams();
        nodes.append({server.host, server.port});
    }
    return nodes;
}

db::ConnectParams ClientParams(db::ConnectParams params, int client)
{
    const QList<QPair<QString, unsigned int>> nodes = ServerNodes();
    // The list is never empty, so the modulo is defined; with three nodes, clients 0, 1 and 4 land
    // on nodes 0, 1 and 1.
    const auto& node = nodes.at(client % nodes.size());
    params.host = node.first;
    params.port = node.second;
    return params;
}

QString ResourcesDir()
{
    return QStringLiteral(SONGDA_SOURCE_DIR "/resources/");
}

QString UniqueName(const QString& prefix)
{
    // The static atomic counter keeps names distinct across threads of one process, and the pid
    // separates concurrent test processes, e.g. "songda_test_4242_3".
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++counter);
}

ScratchDatabase::ScratchDatabase(const QString& charset, bool withSchema, const QString& language)
    : m_name(UniqueName(QStringLiteral("songda_test")))
{
    m_admin.open(ServerParams());
    // Dropping first clears a leftover database of the same name, so each test starts from an
    // empty one.
    m_admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    m_admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET %2").arg(m_name, charset));
    // The admin connection stays on the ServerParams host, while this one goes to node 0.
    m_connection.open(ClientParams(params(), 0));
    if (withSchema) {
        db::ScriptRunner runner(m_connection);
        runner.runFile(ResourcesDir() + QStringLiteral("dbSQL/") + language + QStringLiteral("/stock.sql"));
    }
}

ScratchDatabase::~ScratchDatabase()
{
    m_connection.close();
    // A destructor must not throw, so a failed drop is swallowed and leaves the database behind.
    try {
        m_admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    } catch (const db::DbError&) {
    }
}

db::ConnectParams ScratchDatabase::params() const
{
    // This keeps the server's host and port; callers re-point it at a node with ClientParams.
    db::ConnectParams p = ServerParams();
    p.database = m_name;
    return p;
}

ScratchProgramFolder::ScratchProgramFolder()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    SetAppPath(m_dir.path());
    QDir().mkpath(m_dir.path() + QStringLiteral("/Lang"));
    for (const QString& file : QDir(ResourcesDir() + QStringLiteral("Lang")).entryList({QStringLiteral("*.ini")}))
        QFile::copy(ResourcesDir() + QStringLiteral("Lang/") + file, m_dir.path() + QStringLiteral("/Lang/") + file);
}

ScratchProgramFolder::~ScratchProgramFolder()
{
    SetAppPath(QString());
}

void ScratchProgramFolder::writeStockIni(const db::ConnectParams& params) const
{
    WriteDatabaseSettings(params);
}

void UseLanguage(const QString& name)
{
    // Written into the current program folder, so it lands in the scratch folder while one lives;
    // InitLanguage then loads the chosen language.
    IniWriteStringIfChanged(ProgramFile(QStringLiteral("Lang/Lang.ini"), FileRole::Written), "Default", "Language", name);
    InitLanguage();
}

ConnectedCompany::~ConnectedCompany()
{
    // Runs before the members are destroyed, so the program no longer points at dm when it goes.
    SetDM(nullptr);
}

void ConnectedCompany::loadDemoData()
{
    db::ScriptRunner(company.connection()).runFile(ResourcesDir() + QStringLiteral("demo/demo_data.sql"));
}

::testing::AssertionResult ConnectedCompany::connectCompany()
{
    // The program's own connection works on another node than the fixture's checking one.
    folder.writeStockIni(ClientParams(company.params(), 1));
    QString error;
    // On failure the data module is not installed, and the error text becomes the assertion
    // message.
    if (!dm.ConnectDB(&error))
        return ::testing::AssertionFailure() << error.toStdString();
    SetDM(&dm);
    return ::testing::AssertionSuccess();
}

}  // namespace testenv
