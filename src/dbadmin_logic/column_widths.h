#pragma once
// Widening of the code and text columns of a company database (the console's maintenance page).
// Each group stands for one value (the item code, the customer number, ...) and covers every
// column of the database that holds that value, found in information_schema, so a table added
// later is never missed and a table the database lacks is simply not there. Widths only grow: a
// column already as wide or wider is left alone. Each table is changed by one ALTER TABLE that
// keeps the column's type, character set, nullability, default and comment.
#include "core/db/db_error.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace dbadmin {

enum class WidthGroup {
    VoucherNO,
    PartNumber,
    ItemName,
    Specification,
    Model,
    Memo,
    DepartmentNO,
    WorkingNO,
    ContractNO,
    SupplierNO,
    CorpName,
    CustomerNO,
    CategoryName,
    Address,
};
constexpr int kWidthGroupCount = 14;

struct WidthGroupInfo {
    WidthGroup group;
    const char* boxName;     // the width box of the page (edtPartNumberLen)
    const char* buttonName;  // its button
    const char* labelName;
    const char* caption;     // the label's design text
    int minimum;
    int maximum;
    int fallback;             // used when the box holds no number
    const char* table;        // the column whose width the box starts from
    const char* column;
    // Columns named so in any table of the database belong to the group ...
    QStringList anyTableColumns;
    // ... and these "table.column" pairs (values whose column name is too common to take all).
    QStringList tableColumns;
};
const QList<WidthGroupInfo>& WidthGroups();
const WidthGroupInfo& WidthGroupOf(WidthGroup group);

// One text column of the group as information_schema describes it.
struct TextColumn {
    QString table;
    QString column;
    QString dataType;     // char or varchar
    int width = 0;
    bool nullable = true;
    bool hasDefault = false;
    QString defaultExpr;  // as the server reports it: NULL, '' or 'abc'
    QString charset;
    QString collation;
    QString comment;
};

// The width of table.column of the connection's database; 0 when it cannot be read (logged).
int CurrentWidth(db::Connection& connection, const QString& table, const QString& column);
// The columns of the group in the connection's database, ordered by table and position.
QList<TextColumn> GroupColumns(db::Connection& connection, WidthGroup group);
// The statements that bring every column of the group to `width`: one ALTER TABLE per table with a
// column narrower than that. Empty when nothing is narrower.
QStringList WidenStatements(db::Connection& connection, WidthGroup group, int width);
// Checks that the indexes on the widened columns stay within each table's key length, then runs
// the statements, the group's reference table last. Throws DbError (1071 with the index named)
// before changing anything when an index would grow too long; when the server refuses a table
// midway (a table held open longer than `lockWaitSeconds` by a workstation), the DbError names
// the tables already widened. Returns the number of tables changed.
int WidenGroup(db::Connection& connection, WidthGroup group, int width, int lockWaitSeconds = 60);

}  // namespace dbadmin
