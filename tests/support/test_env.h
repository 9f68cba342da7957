#pragma once
// Test fixtures on real parts: the private MariaDB server started by scripts/test, databases
// created from the shipped creation script and dropped afterwards, program folders in temporary
// directories.
#include "core/data_module.h"
#include "core/db/connection.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

namespace testenv {

// Connection settings of the test server (root), from SONGDA_TEST_DB_* set by scripts/test.
db::ConnectParams ServerParams();

// The database nodes the clients of a test are spread over: SONGDA_TEST_DB_NODES
// ("host:port,host:port,...", set by scripts/cluster-test for a Galera cluster), or the one test
// server.
QList<QPair<QString, unsigned int>> ServerNodes();

// `params` pointed at the node client number `client` of a test works on: node client % n. Client
// 0 is the fixture's own connection (the one that checks what the others stored), the workstations
// count from 1; on the single test server all of them are the same.
db::ConnectParams ClientParams(db::ConnectParams params, int client);

// The source tree's resources folder.
QString ResourcesDir();

// A database created for one test and dropped when the object goes. Created from
// resources/dbSQL/<language>/stock.sql unless `withSchema` is false.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& charset = QStringLiteral("utf8mb4"), bool withSchema = true,
                             const QString& language = QStringLiteral("CHINESE_SIMPLIFIED"));
    ~ScratchDatabase();
    const QString& name() const { return m_name; }
    db::ConnectParams params() const;
    // An open connection to the database.
    db::Connection& connection() { return m_connection; }

private:
    QString m_name;
    db::Connection m_admin;
    db::Connection m_connection;
};

// A temporary program folder holding a copy of the language files; the program's paths point
// into it while the object lives.
class ScratchProgramFolder {
public:
    ScratchProgramFolder();
    ~ScratchProgramFolder();
    QString path() const { return m_dir.path() + u'/'; }
    // Writes stock.ini [Database] for `params` (password enciphered).
    void writeStockIni(const db::ConnectParams& params) const;

private:
    QTemporaryDir m_dir;
};

// A company database from the creation script, a scratch program folder whose stock.ini points at
// it, and the data module connected through that stock.ini, as the program starts up. The data
// module stays installed until the object goes. A fixture that already derives from another test
// class adds it as a second base; the others use CompanyDatabaseTest.
class ConnectedCompany {
public:
    ConnectedCompany() = default;
    ConnectedCompany(const ConnectedCompany&) = delete;
    ConnectedCompany& operator=(const ConnectedCompany&) = delete;
    ~ConnectedCompany();

protected:
    // The demo company's master data and notes (resources/demo/demo_data.sql).
    void loadDemoData();
    // Writes stock.ini for the company, connects the data module through it and installs it.
    ::testing::AssertionResult connectCompany();

    ScratchProgramFolder folder;
    ScratchDatabase company;
    TDM dm;
};

class CompanyDatabaseTest : public ::testing::Test, public ConnectedCompany {};

// Chooses the interface language of the current program folder (Lang/Lang.ini) and loads it.
void UseLanguage(const QString& name);

// A fresh name for a scratch database.
QString UniqueName(const QString& prefix);

}  // namespace testenv
