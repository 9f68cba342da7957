#pragma once
// The source of an import as the wizard's first step chooses it: a connection string, built from a
// chosen file or typed by the operator, opened into its tables (sheets). Opening the same string
// again keeps what is open.
#include "sheets/sheet_data.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sheets {

// The connection string for a data file by its lower-cased extension: .xlsx/.xlsm, .xls/.et,
// .ods, .csv/.txt, and .mdb (an ODBC string for the mdbtools driver). Empty for any other kind of
// file (the wizard stays in its first step).
QString ConnectionStringForFile(const QString& path);

// All tables of a file of one of the kinds above; the failure's reason otherwise.
std::optional<QList<Sheet>> ReadDataFile(const QString& path, const ReadLimits& limits, ReadError* error);

class OdbcSource;

class ImportSource {
public:
    ImportSource();
    ~ImportSource();
    // Opens the source the string names. The same non-empty string as the open one: true at once,
    // nothing read again (reopened() is false then). On failure nothing stays open and the reason
    // is in `error` (the wizard shows failimportselfile followed by it).
    bool open(const QString& connectionString, ReadError* error);
    void close();
    bool isOpen() const { return !m_connectionString.isEmpty(); }
    bool reopened() const { return m_reopened; }
    const QString& connectionString() const { return m_connectionString; }

    QStringList tableNames() const;
    // The table of that name (read from an ODBC source when first asked for), or nullptr with the
    // reason.
    const Sheet* openTable(const QString& name, ReadError* error);

    ReadLimits limits;

private:
    QString m_connectionString;
    QList<Sheet> m_tables;
    std::unique_ptr<OdbcSource> m_odbc;
    bool m_reopened = false;
};

// The failure line the wizard shows: the text of failimportselfile followed by the reason.
QString OpenFailureText(const ReadError& error);

}  // namespace sheets
