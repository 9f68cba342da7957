#pragma once
// TDM: the workstation's one database connection and the operations several windows share.
#include "core/db/connection.h"

#include <QString>

class TDM {
public:
    // The connection of the whole workstation.
    db::Connection dmglobal;

    // Connects with the [Database] settings of stock.ini (read anew at every call). False, with the
    // reason in *error and the log, when it cannot.
    bool ConnectDB(QString* error = nullptr);
    // The character set of the company database, read at connect.
    const QString& databaseCharset() const { return databaseCharset_; }

    // True when every table named by the language key "tablelist" exists; otherwise tells the
    // user which one is missing (InvalidDB) and returns false.
    bool IsStockDB();
    // The first table of the list that the database lacks; empty when none is missing.
    QString MissingStockTable();

private:
    QString databaseCharset_;
};

// The one instance, created at start-up by the run modes that need it.
TDM* DM();
void SetDM(TDM* dm);
