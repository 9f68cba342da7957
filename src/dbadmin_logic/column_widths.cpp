/*
 * Widens every char and varchar column of a width group, found through information_schema.
 * GroupColumns lists the group's columns, and narrowerColumns keeps those below the target width.
 * Both checkKeyLengths and widenPlan work from that list: the first refuses before anything
 * changes if an index would grow too long, and the second builds one ALTER TABLE per table with
 * the reference table last. WidenStatements only returns the plan's text, while WidenGroup runs it
 * under a ScopedAlterSession. A failure after at least one table has changed is rethrown with the
 * changed tables named.
 */
#include "dbadmin_logic/column_widths.h"

#include "dbadmin_logic/alter_session.h"

#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/texts.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace dbadmin {

namespace {

// The longest index key a table allows: InnoDB's dynamic and compressed rows (the server's
// default) 3072 bytes, its older compact and redundant rows 767, MyISAM 1000, Aria 2000.
int maxKeyBytes(const QString& engine, const QString& rowFormat)
{
    // The engine is checked before the row format, so a MyISAM table gets 1000 whatever its
    // ROW_FORMAT. An unknown engine or an empty row format falls through to 3072.
    if (engine.compare(QLatin1String("MyISAM"), Qt::CaseInsensitive) == 0)
        return 1000;
    if (engine.compare(QLatin1String("Aria"), Qt::CaseInsensitive) == 0)
        return 2000;
    if (rowFormat.compare(QLatin1String("Compact"), Qt::CaseInsensitive) == 0
        || rowFormat.compare(QLatin1String("Redundant"), Qt::CaseInsensitive) == 0)
        return 767;
    return 3072;
}

// MODIFY replaces the whole column definition, so type, character set, collation, nullability,
// default and comment are all written out again with the new width.
QString columnDefinition(const TextColumn& c, int width)
{
    QString def = db::sql::identifier(c.column) + u' ' + c.dataType + u'(' + db::sql::number(width) + u')';
    if (!c.charset.isEmpty())
        def += QStringLiteral(" CHARACTER SET ") + db::sql::identifier(c.charset);
    if (!c.collation.isEmpty())
        def += QStringLiteral(" COLLATE ") + db::sql::identifier(c.collation);
    def += c.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (c.hasDefault) {
        // The server reports a literal quoted ('abc') and no default as NULL; anything else is
        // passed on as the server's own expression text would not be (a bare word), so quote it.
        const QString d = c.defaultExpr;
        // A NULL default is written only for a nullable column. A NOT NULL column gets no DEFAULT
        // clause at all.
        if (d.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
            if (c.nullable)
                def += QStringLiteral(" DEFAULT NULL");
        } else if (d.size() >= 2 && d.startsWith(u'\'') && d.endsWith(u'\'')) {
            // A quoted literal is unwrapped and its doubled quotes undone before it is quoted
            // again. For example, 'O''Brien' becomes O'Brien, which db::sql::text then quotes.
            QString inner = d.mid(1, d.size() - 2);
            inner.replace(QStringLiteral("''"), QStringLiteral("'"));
            def += QStringLiteral(" DEFAULT ") + db::sql::text(nullptr, inner);
        } else {
            def += QStringLiteral(" DEFAULT ") + db::sql::text(nullptr, d);
        }
    }
    if (!c.comment.isEmpty())
        def += QStringLiteral(" COMMENT ") + db::sql::text(nullptr, c.comment);
    return def;
}

// The columns of a group among information_schema.COLUMNS aliased as c.
QString groupCondition(db::Connection& connection, const WidthGroupInfo& info)
{
    // Each part matches one way of belonging to the group, and the parts are joined with OR.
    QStringList parts;
    if (!info.anyTableColumns.isEmpty())
        parts.append(QStringLiteral("c.COLUMN_NAME IN ") + db::sql::list(connection, info.anyTableColumns));
    for (const QString& tc : info.tableColumns) {
        // Each entry is written "table.column", as in "wz.Description1", so p[0] is the table and
        // p[1] is the column.
        const QStringList p = tc.split(u'.');
        parts.append(QStringLiteral("(c.TABLE_NAME = ") + db::sql::text(connection, p[0]) + QStringLiteral(" AND c.COLUMN_NAME = ")
                     + db::sql::text(connection, p[1]) + u')');
    }
    return u'(' + parts.join(QStringLiteral(" OR ")) + u')';
}

}  // namespace

// The list is built once. WidthGroupOf indexes it by int(group), so its entries must stay in the
// order of the WidthGroup enumerators, all 14 of them.
const QList<WidthGroupInfo>& WidthGroups()
{
    static const QList<WidthGroupInfo> groups = {
        {WidthGroup::VoucherNO, "edtVoucherNOLen", "btnVoucherNOLen", "lblVoucherNOLen", "单据编号长度", 12, 254, 12, "xsdhz", "VoucherNO",
         {QStringLiteral("VoucherNO")}, {}},
        {WidthGroup::PartNumber, "edtPartNumberLen", "btnPartNumberLen", "lblPartNumberLen", "物品代码长度", 13, 254, 13, "wz", "PartNumber",
         {QStringLiteral("PartNumber")}, {}},
        {WidthGroup::ItemName, "edtNameLen", "btnNameLen", "lblNameLen", "物品名称长度", 10, 254, 50, "wz", "Name", {}, {QStringLiteral("wz.Name")}},
        {WidthGroup::Specification, "edtSpecificationLen", "btnSpecificationLen", "lblSpecificationLen", "物品规格长度", 10, 254, 50, "wz",
         "Specification", {}, {QStringLiteral("wz.Specification")}},
        {WidthGroup::Model, "edtDescriptionLen", "btnDescriptionLen", "lblDescriptionLen", "物品型号长度", 10, 254, 50, "wz", "Description1", {},
         {QStringLiteral("wz.Description1"), QStringLiteral("wz.Description2"), QStringLiteral("wz.Description3")}},
        {WidthGroup::Memo, "edtMemoLen", "btnMemoLen", "lblMemoLen", "备注长度", 50, 254, 50, "wz", "Memo", {QStringLiteral("Memo")}, {}},
        {WidthGroup::DepartmentNO, "edtDepNOLen", "btnDepNOLen", "lblDepNOLen", "部门编号长度", 2, 254, 2, "bm", "DepartmentNO",
         {QStringLiteral("DepartmentNO")}, {}},
        // The salesman of a note is an employee number too.
        {WidthGroup::WorkingNO, "edtWorkingNOLen", "btnWorkingNOLen", "lblWorkingNOLen", "员工编号长度", 4, 254, 4, "person", "WorkingNO",
         {QStringLiteral("WorkingNO"), QStringLiteral("Saler")}, {}},
        {WidthGroup::ContractNO, "edtContractNOLen", "btnContractNOLen", "lblContractNOLen", "合同号长度", 12, 254, 12, "xsdhz", "ContractNO",
         {QStringLiteral("ContractNO")}, {}},
        {WidthGroup::SupplierNO, "edtSupplierNOLen", "btnSupplierNOLen", "lblSupplierNOLen", "供应商编号长度", 6, 254, 6, "gfdw", "SupplierNo",
         {QStringLiteral("SupplierNo")}, {}},
        {WidthGroup::CorpName, "edtCorpNameLen", "btnCorpNameLen", "lblCorpNameLen", "供应商/客户 名称长度", 10, 254, 100, "gfdw", "CropName",
         {QStringLiteral("CropName")}, {}},
        {WidthGroup::CustomerNO, "edtCustomerNOLen", "btnCustomerNOLen", "lblCustomerNOLen", "客户编号长度", 6, 254, 6, "customer", "CustomerNO",
         {QStringLiteral("CustomerNO")}, {}},
        {WidthGroup::CategoryName, "edtCatgNameLen", "btnCatgNameLen", "lblCatgNameLen", "物品/地区 分类名长度", 20, 254, 20, "fl",
         "ClassificationName", {QStringLiteral("ClassificationName"), QStringLiteral("RegionName")}, {}},
        {WidthGroup::Address, "edtAddrLen", "btnAddrLen", "lblAddrLen", "到货地址长度", 255, 2048, 255, "gfdw", "Address",
         {QStringLiteral("Address"), QStringLiteral("ArrivalsAddr")}, {}},
    };
    return groups;
}

const WidthGroupInfo& WidthGroupOf(WidthGroup group)
{
    return WidthGroups()[int(group)];
}

int CurrentWidth(db::Connection& connection, const QString& table, const QString& column)
{
    try {
        // A result that is not a number, such as an empty one, gives 0 from toInt(). A query error
        // is logged and also gives 0.
        const QString width = connection.scalar(
            QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
                           " AND TABLE_NAME = ")
            + db::sql::text(connection, table) + QStringLiteral(" AND COLUMN_NAME = ") + db::sql::text(connection, column));
        return width.toInt();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetFieldLength ") + e.message());
        return 0;
    }
}

QList<TextColumn> GroupColumns(db::Connection& connection, WidthGroup group)
{
    const WidthGroupInfo& info = WidthGroupOf(group);
    // The join with TABLES on BASE TABLE leaves views out, and only char and varchar columns are
    // taken.
    db::ResultSet rows = connection.query(
        QStringLiteral("SELECT c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE, c.CHARACTER_MAXIMUM_LENGTH, c.IS_NULLABLE, c.COLUMN_DEFAULT,"
                       " c.CHARACTER_SET_NAME, c.COLLATION_NAME, c.COLUMN_COMMENT"
                       " FROM information_schema.COLUMNS c JOIN information_schema.TABLES t"
                       " ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME AND t.TABLE_TYPE = 'BASE TABLE'"
                       " WHERE c.TABLE_SCHEMA = DATABASE() AND c.DATA_TYPE IN ('char', 'varchar') AND ")
        + groupCondition(connection, info)
        + QStringLiteral(" ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION"));
    QList<TextColumn> columns;
    while (rows.next()) {
        TextColumn c;
        c.table = rows.text(0);
        c.column = rows.text(1);
        // The data type is lower-cased so that the comparisons with "char" below hold whatever
        // case the server reports.
        c.dataType = rows.text(2).toLower();
        c.width = int(rows.toInt64(3));
        c.nullable = rows.text(4) == QLatin1String("YES");
        // A NULL COLUMN_DEFAULT means the column has no default. Otherwise column 5 holds the
        // default as the server reports it.
        c.hasDefault = !rows.isNull(5);
        c.defaultExpr = rows.text(5);
        c.charset = rows.text(6);
        c.collation = rows.text(7);
        c.comment = rows.text(8);
        columns.append(c);
    }
    return columns;
}

namespace {

// The widest width of a char column: 255; a varchar goes on.
QList<TextColumn> narrowerColumns(db::Connection& connection, WidthGroup group, int width)
{
    QList<TextColumn> narrower;
    for (const TextColumn& c : GroupColumns(connection, group))
        if (c.width < width && !(c.dataType == QLatin1String("char") && c.width >= 255))
            narrower.append(c);
    return narrower;
}

int columnWidthFor(const TextColumn& c, int width)
{
    return c.dataType == QLatin1String("char") ? std::min(width, 255) : width;
}

// Refuses before any table changes when an index would exceed the key length.
void checkKeyLengths(db::Connection& connection, const QList<TextColumn>& widened, int width)
{
    // Widths are keyed by "table.column" in lower case so that they match the STATISTICS rows
    // whatever case the names come in.
    QSet<QString> tables;
    QHash<QString, int> newWidth;  // "table.column" (lower case) → width after the change
    for (const TextColumn& c : widened) {
        tables.insert(c.table);
        newWidth.insert((c.table + u'.' + c.column).toLower(), columnWidthFor(c, width));
    }
    QStringList names(tables.begin(), tables.end());
    // When nothing is to be widened, no query runs.
    if (names.isEmpty())
        return;
    QHash<QString, int> limits;  // by table (lower case)
    db::ResultSet formats = connection.query(
        QStringLiteral("SELECT TABLE_NAME, ENGINE, ROW_FORMAT FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN ")
        + db::sql::list(connection, names));
    while (formats.next())
        limits.insert(formats.text(0).toLower(), maxKeyBytes(formats.text(1), formats.text(2)));
    // This reads every part of every index of the affected tables. A column without a character
    // set, such as a number, gets a MAXLEN of 1 from IFNULL.
    db::ResultSet rows = connection.query(
        QStringLiteral("SELECT s.TABLE_NAME, s.INDEX_NAME, s.COLUMN_NAME, s.SUB_PART, c.CHARACTER_MAXIMUM_LENGTH, c.DATA_TYPE,"
                       " IFNULL(cs.MAXLEN, 1)"
                       " FROM information_schema.STATISTICS s JOIN information_schema.COLUMNS c"
                       " ON c.TABLE_SCHEMA = s.TABLE_SCHEMA AND c.TABLE_NAME = s.TABLE_NAME AND c.COLUMN_NAME = s.COLUMN_NAME"
                       " LEFT JOIN information_schema.CHARACTER_SETS cs ON cs.CHARACTER_SET_NAME = c.CHARACTER_SET_NAME"
                       " WHERE s.TABLE_SCHEMA = DATABASE() AND s.TABLE_NAME IN ")
        + db::sql::list(connection, names));
    QMap<QString, qint64> keyBytes;
    QHash<QString, int> keyLimit;
    QSet<QString> touched;
    while (rows.next()) {
        // One entry is kept per index, named "table (index)". Its limit comes from the table's
        // engine and row format, or 3072 if the table was not found.
        const QString key = rows.text(0) + QStringLiteral(" (") + rows.text(1) + u')';
        keyLimit.insert(key, limits.value(rows.text(0).toLower(), 3072));
        const QString column = (rows.text(0) + u'.' + rows.text(2)).toLower();
        const qint64 maxlen = rows.toInt64(6, 1);
        // A part's length is its column's current width, or the new width if the column is being
        // widened. A prefix index uses SUB_PART instead, either way.
        qint64 chars = rows.isNull(4) ? 0 : rows.toInt64(4);
        if (newWidth.contains(column)) {
            touched.insert(key);
            if (rows.isNull(3))
                chars = newWidth.value(column);
        }
        if (!rows.isNull(3))
            chars = rows.toInt64(3);  // a prefix index keeps its prefix
        // Bytes are characters times the character set's MAXLEN, and a part without a length
        // counts as 8. For example, a varchar widened to 300 in a set with MAXLEN 4 plus one int
        // gives 1208 bytes, which passes 3072 but exceeds 767.
        keyBytes[key] += chars > 0 ? chars * maxlen : 8;  // numbers and dates: a few bytes
    }
    // Only indexes that include a widened column are judged, so an index elsewhere in the table
    // cannot block the change.
    for (auto it = keyBytes.cbegin(); it != keyBytes.cend(); ++it)
        if (touched.contains(it.key()) && it.value() > keyLimit.value(it.key()))
            throw db::DbError(1071, FormatText(TextByKey(QStringLiteral("WidthKeyTooLong")), {it.key(), QString::number(keyLimit.value(it.key()))}));
}

}  // namespace

namespace {

struct TableChange {
    QString table;
    QString statement;
};

QList<TableChange> widenPlan(db::Connection& connection, WidthGroup group, int width)
{
    // The QMap groups the MODIFY clauses by table, while `order` keeps the order in which tables
    // were first seen, which is GroupColumns' table-name order.
    QMap<QString, QStringList> modifies;  // by table, in table order
    QStringList order;
    for (const TextColumn& c : narrowerColumns(connection, group, width)) {
        if (!modifies.contains(c.table))
            order.append(c.table);
        // Every narrower column of one table goes into the same ALTER TABLE.
        modifies[c.table].append(QStringLiteral("MODIFY ") + columnDefinition(c, columnWidthFor(c, width)));
    }
    // The table the console reads the width from goes last: should the server refuse a table
    // midway, the width shown and the codes the editors accept stay as they were.
    const QString reference = QLatin1String(WidthGroupOf(group).table);
    // The stable partition keeps the other tables in their order and moves the reference table,
    // compared case-insensitively, to the end. For example, [bm, wz, xsdhz] with reference wz
    // becomes [bm, xsdhz, wz].
    std::stable_partition(order.begin(), order.end(), [&reference](const QString& t) { return t.compare(reference, Qt::CaseInsensitive) != 0; });
    QList<TableChange> plan;
    for (const QString& table : order)
        plan.append({table, QStringLiteral("ALTER TABLE ") + db::sql::identifier(table) + u' ' + modifies.value(table).join(QStringLiteral(", "))});
    return plan;
}

}  // namespace

// This builds the same plan as WidenGroup but runs nothing.
QStringList WidenStatements(db::Connection& connection, WidthGroup group, int width)
{
    QStringList statements;
    for (const TableChange& change : widenPlan(connection, group, width))
        statements.append(change.statement);
    return statements;
}

int WidenGroup(db::Connection& connection, WidthGroup group, int width, int lockWaitSeconds)
{
    // The key check runs before the plan and before the session settings, so a refusal leaves both
    // the tables and the session untouched.
    checkKeyLengths(connection, narrowerColumns(connection, group, width), width);
    const QList<TableChange> plan = widenPlan(connection, group, width);
    // The session lives until the function returns or throws, and restores the settings either
    // way.
    const ScopedAlterSession session(connection, lockWaitSeconds);
    QStringList changed;
    for (const auto& [table, statement] : plan) {
        try {
            connection.exec(statement);
        } catch (const db::DbError& e) {
            // If the first table fails, nothing has changed yet, so the server's error passes on
            // unchanged.
            if (changed.isEmpty())
                throw;
            WriteLog(QStringLiteral("Column width of %1 stopped at %2 after %3: %4")
                         .arg(QLatin1String(WidthGroupOf(group).column), table, changed.join(QStringLiteral(", ")), e.message()));
            // A later failure keeps the server's code and SQL state but names the failed table,
            // the server's message and the tables already widened.
            db::DbError partly(e.code(), FormatText(TextByKey(QStringLiteral("WidthPartlyChanged")), {table, e.message(), changed.join(QStringLiteral(", "))}),
                               e.sqlState());
            throw partly;
        }
        changed.append(table);
    }
    // Nothing is logged when no column was narrower. In that case the function returns 0.
    if (!plan.isEmpty())
        WriteLog(QStringLiteral("Column width of %1 set to %2 in %3 tables").arg(QLatin1String(WidthGroupOf(group).column)).arg(width).arg(plan.size()));
    return int(plan.size());
}

}  // namespace dbadmin
