#pragma once
// Sources reached through ODBC (Qt's ODBC driver on unixODBC): a configured data source or a typed
// connection string, and desktop database files (.mdb) through the mdbtools driver. The tables are
// listed without system tables; a table is read when it is chosen.
#include "sheets/sheet_data.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace sheets {

class OdbcSource {
public:
    OdbcSource();
    ~OdbcSource();
    OdbcSource(const OdbcSource&) = delete;
    OdbcSource& operator=(const OdbcSource&) = delete;

    bool open(const QString& connectionString, ReadError* error);
    void close();
    QStringList tableNames() const;
    // The table's rows, the field names first. Written "[name]", then bare, then "`name`", as
    // desktop database drivers differ in what they accept.
    std::optional<Sheet> readTable(const QString& name, const ReadLimits& limits, ReadError* error);

    // The configured data sources (the wizard's dialog lists them), "name - description".
    static QStringList DataSources();
    // "DSN=name;" for one of them.
    static QString ConnectionStringForDataSource(const QString& name);
    // The connection string of a desktop database file through the mdbtools driver.
    static QString ConnectionStringForMdb(const QString& path);

private:
    QString m_connectionName;
};

}  // namespace sheets
