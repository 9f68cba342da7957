#pragma once
// The table import of the wizard: source records become rows of a database table, inserted, or
// with overwrite and key fields updated where the key finds exactly one row. Every value reaches
// the statement through the statement API, written by the rule of the target column's type.
//
// Rows go to the server in multi-row inserts of a few hundred rows, each batch in a transaction.
// A batch the server refuses is rolled back and sent again row by row, so every bad row is reported
// with its line in the file and the good rows of the batch are kept: the counts and the report are
// those of sending every row on its own.
#include "sheets/import_mapping.h"
#include "sheets/sheet_data.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct RecUSER;

namespace db {
class Connection;
}

namespace sheets {

// How a target column's value is written.
enum class ValueRule {
    Text,         // char, varchar, text, enum, set: NULL for an empty value, else the quoted text
    Temporal,     // date, time, datetime, timestamp: as text
    Integer,      // integer types and year: the number, 0 for text that is none; a date or a
                  // time is refused by the server and reported
    Decimal,      // decimal, float, double: the number with the column's places (as Integer)
    Unsupported,  // boolean, bit, blob and binary, auto-increment and anything else: refused
};

struct ColumnRule {
    QString field;
    QString typeName;  // the column's type as the server shows it ("decimal(48,8)")
    ValueRule rule = ValueRule::Text;
    int decimals = 2;  // Decimal: the places written
};

// The rules of every column of `table` in the connection's database, keyed by lower-case name.
// The places of a decimal column are its scale, or the program's decimals for a field of that name
// when they are more; a float or double column has no scale and gets the program's decimals.
// Throws DbError.
QHash<QString, ColumnRule> ReadColumnRules(db::Connection& connection, const QString& table);

// The SQL literal of a source cell for a column of that rule. Unsupported gives NULL.
QString ValueLiteral(const db::Connection& connection, const ColumnRule& rule, const Cell& cell);

// Whether the operator may only change the customers (customer) or suppliers (gfdw) they entered.
bool RestrictedToOwnRecords(const QString& table, const RecUSER& user);

struct TableImportJob {
    QString table;
    QList<MappingRow> mapping;                            // grid order
    QList<std::pair<QString, QString>> fixedValues;       // added to every inserted row
    QStringList keyFields;                                // may be empty
    bool overwrite = false;                               // only with key fields
    // Own-records restriction: with `restrictToOwner`, an existing row whose `ownerField` names
    // another operator than `operatorName` is reported and left alone.
    bool restrictToOwner = false;
    QString ownerField = QStringLiteral("Owner");
    QString operatorName;
    int batchRows = 250;  // a batch takes about 50 ms on a local server: the window keeps repainting
};

// Mapped target columns the import cannot write (their type has no value rule, or the table lacks
// them): one message per column in the user's language; empty when the mapping can run.
QStringList MappingProblems(const TableImportJob& job, const QHash<QString, ColumnRule>& rules);
// The target fields of `mapping` the import cannot write (not in the table, such as a list's
// joined columns, or of a refused type), lower-cased, for AutoMap: a list exported and imported
// back maps everything it can without the operator unmapping the rest.
QSet<QString> RefusedFields(const QList<MappingRow>& mapping, const QHash<QString, ColumnRule>& rules);

struct ImportReport {
    qint64 sourceRows = 0;  // the source's records; those tried when the import was stopped
    qint64 inserted = 0;
    qint64 updated = 0;
    qint64 failed() const { return sourceRows - inserted - updated; }
    bool stopped = false;  // ended early: cancelled, or the connection failed
    QStringList lines;     // the report memo, in the user's language
};

// Called after each source row; returning false stops the import after the rows so far.
using ImportProgress = std::function<bool(qint64 done, qint64 total)>;

// Runs the import of `sheet` (header row first) into job.table. Never throws for a database
// failure: each failure becomes a report line.
ImportReport RunTableImport(db::Connection& connection, const Sheet& sheet, const TableImportJob& job,
                            const ImportProgress& progress = {});

}  // namespace sheets
