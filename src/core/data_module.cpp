/*
 * Serves the application's database access through one data-module object, TDM, which owns the
 * connection dmglobal; SetDM and DM publish one instance process-wide. Most statements, counts and
 * lookups catch db::DbError, write a log line and return an empty, zero or false value, while
 * DataFrom and MissingStockTable let errors through. Dictionary caches are filled from
 * kCacheSources on first use, narrowed to the operator's own records where his rights say so, and
 * reset by ConnectDB. The validators consult a cache before its table, and ShowDbError turns any
 * error into operator text.
 */
#include "core/data_module.h"

#include "core/app_paths.h"
#include "core/backup.h"
#include "core/cipher.h"
#include "core/db/dumper.h"
#include "core/db/sql.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/resolve_host.h"
#include "core/settings.h"
#include "core/sql_text.h"
#include "core/json_text.h"
#include "core/texts.h"
#include "core/user_messages.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace {

// Set by SetDM and returned by DM; null until SetDM is first called.
TDM* instance = nullptr;

// The statement of each dictionary cache; the first column is `name`.
struct CacheSource {
    // LoadDictionary runs every entry whose `which` equals the requested dictionary.
    Dictionary which;
    // Column 0 becomes a cache name and an optional column 1 becomes `second`. Names are built as
    // "code - text…" so that findPrefix and part() can work on the " - " separators.
    const char* sql;
};
// Only the Customer, Supplier and Employee statements return a second column (region code or
// department number). The Customer and Supplier statements end in " order by ", where
// withOwnRecordsOnly inserts its owner condition.
const CacheSource kCacheSources[] = {
    {Dictionary::Customer, "select concat(customerno,\" - \",cropname) as name,RegionalCode from customer order by customerno"},
    {Dictionary::Supplier, "select concat(supplierno,\" - \",cropname) as name,RegionalCode from gfdw order by supplierno"},
    {Dictionary::Employee, "select concat(WorkingNO,\" - \",name,\" - \",departmentname) as name,person.DepartmentNO from person,bm "
                           "where person.departmentno=bm.departmentno order by workingno"},
    {Dictionary::Department, "select concat(DepartmentNO,\" - \",DepartmentName) as name from bm"},
    {Dictionary::Unit, "select unit as name from dw"},
    {Dictionary::TaxRate, "select format(taxrate,3) as name from taxrate order by taxrate"},
    {Dictionary::Currency, "select currency as name from currency"},
    {Dictionary::WayOfDispatch, "select WayOfDispatch as name from fyfs"},
    {Dictionary::WayOfSale, "select WayOfSale as name from xsfs"},
};

// Example: for the entry "E01 - Li - Sales", index 1 gives "Li", index 2 gives "Sales", and index
// 3 gives an empty text.
QString part(const QString& entry, int index)
{
    const QStringList parts = entry.split(QStringLiteral(" - "));
    return index < parts.size() ? parts.at(index) : QString();
}

}  // namespace

TDM* DM()
{
    return instance;
}

// Only replaces the pointer; the instance set before is neither deleted nor notified.
void SetDM(TDM* dm)
{
    instance = dm;
}

QString VoucherHeaderTable(int kind)
{
    // Only the delivery-note kind has tables here; every other kind gives an empty name.
    return kind == kDeliveryNote ? QStringLiteral("xsdhz") : QString();
}

QString VoucherLineTable(int kind)
{
    return kind == kDeliveryNote ? QStringLiteral("xsd") : QString();
}

int DictionaryCache::findPrefix(const QString& prefix) const
{
    // A linear search in list order that returns the first match. validateByCache passes "code - "
    // as the prefix, so "C1" does not match "C10 - …".
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.at(i).startsWith(prefix))
            return int(i);
    return -1;
}

TDM::TDM()
{
    // The workstation keeps one connection for hours; it must survive a server restart.
    dmglobal.setAutoReconnect(true);
}

// ---------------------------------------------------------------- connection and identity

bool TDM::ConnectDB(QString* error)
{
    // Closing first lets ConnectDB be called again to switch databases. The database settings are
    // read anew on every call.
    dmglobal.close();
    const DatabaseSettings s = ReadDatabaseSettings(ini::Database, QString());
    try {
        dmglobal.open(ToConnectParams(s));
        // Any error here, including one from this query after a successful open, goes to the catch
        // and closes the connection. A query that returns no row leaves m_databaseCharset empty.
        db::ResultSet create = dmglobal.queryRaw("SHOW CREATE DATABASE " + db::QuoteIdentifier(s.databaseName.toUtf8()));
        m_databaseCharset = create.next() ? CharsetFromCreateDatabase(create.text(1)) : QString();
        for (DictionaryCache& c : m_caches)
            c = DictionaryCache{};  // another database: nothing cached is valid any more
        return true;
    } catch (const db::DbError& e) {
        dmglobal.close();
        // The log line gets database, host, port and the server's message; the operator only gets
        // the CannotConnect text with the error code.
        const QString message = QStringLiteral("Cannot connect to database %1 on %2:%3: %4 (%5)")
                                    .arg(s.databaseName, s.host)
                                    .arg(s.port)
                                    .arg(e.message())
                                    .arg(e.code());
        WriteLog(message);
        if (error)
            *error = TextByKey(QStringLiteral("CannotConnect")) + QStringLiteral(" (ERROR %1)").arg(e.code());
        return false;
    }
}

QString TDM::MissingStockTable()
{
    return ::MissingStockTable(dmglobal);
}

QString MissingStockTable(db::Connection& connection, bool* databaseEmpty)
{
    // The required names come from the comma-separated "tablelist" text. Both sides are compared
    // trimmed and lower-cased, so the case of the server's table names does not matter. The first
    // missing name in list order is returned, or empty text when none is missing. Errors from SHOW
    // TABLES are not caught here.
    const QStringList required = TextByKey(QStringLiteral("tablelist")).split(u',', Qt::SkipEmptyParts);
    QSet<QString> present;
    db::ResultSet tables = connection.query(QStringLiteral("SHOW TABLES"));
    while (tables.next())
        present.insert(tables.text(0).toLower());
    // Tells a database with no tables at all apart from one that merely lacks some of the required
    // tables.
    if (databaseEmpty)
        *databaseEmpty = present.isEmpty();
    for (const QString& name : required)
        if (!present.contains(name.trimmed().toLower()))
            return name.trimmed();
    return QString();
}

bool TDM::IsStockDB()
{
    QString missing;
    try {
        missing = MissingStockTable();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.IsStockDB ") + e.message());
        return false;
    }
    // A query error counts as "not a stock database" and is only logged. A missing table is also
    // shown to the operator, naming that table.
    if (missing.isEmpty())
        return true;
    ShowUserMessage(MessageKind::Information, InformationTitle(),
                    TextByKey(QStringLiteral("InvalidDB")) + QStringLiteral(" (") + missing + u')');
    return false;
}

// ---------------------------------------------------------------- statements

bool TDM::ExecSQL(const QString& sql, QString* errorStr, bool transactionOutside)
{
    // A blank statement is refused with no query and no error text.
    if (sql.trimmed().isEmpty())
        return false;
    // Without transactionOutside the statement needs a transaction of its own. When one is already
    // open the call fails with the InTransaction text instead of running inside it.
    if (!transactionOutside && dmglobal.inTransaction()) {
        if (errorStr)
            *errorStr = TextByKey(QStringLiteral("InTransaction"));
        return false;
    }
    try {
        // transactionOutside: the statement runs in whatever the caller has open (or on its own).
        std::optional<db::Transaction> own;
        if (!transactionOutside)
            own.emplace(dmglobal);
        dmglobal.exec(sql);
        // Commit is reached only after exec succeeds; a throwing exec skips it.
        if (own)
            own->commit();
        return true;
    } catch (const db::DbError& e) {
        // The caller gets ShowDbError's translated text, while the log keeps the raw code and
        // server message.
        const QString text = ShowDbError(e);
        WriteLog(QStringLiteral("TDM.ExecSQL ") + QString::number(e.code()) + QStringLiteral(": ") + e.message());
        if (errorStr)
            *errorStr = text;
        return false;
    }
}

bool TDM::ExecSQL(const QString& sql, bool transactionOutside)
{
    return ExecSQL(sql, nullptr, transactionOutside);
}

db::ResultSet TDM::DataFrom(const QString& sql)
{
    return dmglobal.query(sql);
}

QString TDM::ToJsonAll(db::ResultSet& rows)
{
    // Builds {"meta":[{"name":…}],"data":[[…],…]} with lower-cased column names. Example: columns
    // Qty (integer) and Name with one row 5, "Bolt" give
    // {"meta":[{"name":"qty"},{"name":"name"}],"data":[[5,"Bolt"]]}. The loop consumes the result
    // set, so rows read before this call are not included.
    QString json = QStringLiteral("{\"meta\":[");
    for (int i = 0; i < rows.fieldCount(); ++i) {
        if (i > 0)
            json += u',';
        json += QStringLiteral("{\"name\":\"") + EscapeJSON(rows.fieldName(i).toLower()) + QStringLiteral("\"}");
    }
    json += QStringLiteral("],\"data\":[");
    bool firstRow = true;
    while (rows.next()) {
        if (!firstRow)
            json += u',';
        firstRow = false;
        json += u'[';
        for (int i = 0; i < rows.fieldCount(); ++i) {
            if (i > 0)
                json += u',';
            const db::FieldKind kind = rows.kind(i);
            // NULL numbers are written as 0, so a reader cannot tell NULL from zero. Every
            // non-numeric column, NULL included, becomes a quoted and escaped string.
            if (kind == db::FieldKind::Integer || kind == db::FieldKind::Decimal || kind == db::FieldKind::Float)
                json += rows.isNull(i) ? QStringLiteral("0") : JsonNumber(rows.raw(i));
            else
                json += u'"' + EscapeJSON(rows.text(i)) + u'"';
        }
        json += u']';
    }
    json += QStringLiteral("]}");
    return json;
}

// ---------------------------------------------------------------- query utilities

bool TDM::IsTableExist(const QString& table)
{
    try {
        db::ResultSet rs = dmglobal.query(QStringLiteral("show tables like ") + db::sql::text(dmglobal, table));
        return rs.next();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.IsTableExist") + e.message());
        return false;
    }
}

qint64 TDM::GetRecCount(const QString& table, const QString& where)
{
    // Any failure, whether logged or a missing table, counts as 0 here. Only CountRows can tell an
    // error apart, through nullopt.
    return countRows(table, where, nullptr).value_or(0);
}

std::optional<qint64> TDM::CountRows(const QString& table, QString* error)
{
    return countRows(table, QString(), error);
}

std::optional<qint64> TDM::countRows(const QString& table, const QString& where, QString* error)
{
    // A missing table holds no rows; the server says so itself, no need to ask it first.
    constexpr unsigned kNoSuchTable = 1146;
    try {
        // The table name is quoted as an identifier, while `where` is appended as raw SQL on a new
        // line.
        QString sql = QStringLiteral("select count(*) from ") + db::sql::identifier(table);
        if (!where.isEmpty())
            sql += QStringLiteral("\nwhere ") + where;
        db::ResultSet rs = dmglobal.query(sql);
        // A result with no row also gives 0.
        return rs.next() ? rs.toInt64(0) : 0;
    } catch (const db::DbError& e) {
        // kNoSuchTable gives a count of 0 with no log line and no error text.
        if (e.code() == kNoSuchTable)
            return 0;
        WriteLog(QStringLiteral("TDM.CountRows ") + table + QStringLiteral(": ") + e.message());
        if (error)
            *error = ShowDbError(e);
        return std::nullopt;
    }
}

QVariant TDM::GetFieldValue(const QString& table, const QString& field, const QString& where)
{
    try {
        // Gives three different kinds of result. A QVariant holding nullptr means no row or a NULL
        // value. An invalid QVariant means a database error. Otherwise it is the first row's
        // value. `field` and `where` go in as raw SQL; only the table is put in backquotes.
        QString sql = QStringLiteral("select %1 from `%2`").arg(field, table);
        if (!where.isEmpty())
            sql += QStringLiteral("\nwhere ") + where;
        sql += QStringLiteral("\nlimit 0,1");
        db::ResultSet rs = dmglobal.query(sql);
        if (!rs.next() || rs.isNull(0))
            return QVariant::fromValue(nullptr);
        return rs.value(0);
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetFieldValue ") + e.message());
        return QVariant();
    }
}

QVariant TDM::GetFieldValueByKey(const QString& table, const QString& field, const QString& keyColumn, const QString& key)
{
    try {
        // The column names are quoted and the key becomes a quoted text; errors of the query
        // itself are caught and logged inside GetFieldValue.
        return GetFieldValue(table, db::sql::identifier(field),
                             db::sql::identifier(keyColumn) + u'=' + db::sql::text(dmglobal, key));
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetFieldValueByKey ") + e.message());
        return QVariant();
    }
}

int TDM::GetFieldLength(const QString& table, const QString& field)
{
    try {
        // Reads the length from the column type text. "varchar(20)" gives 20, "decimal(12,2)"
        // gives 12 because the digits stop at the comma, and "int", an unknown column or a query
        // error give 0.
        db::ResultSet rs = dmglobal.query(QStringLiteral("SHOW COLUMNS FROM `%1` where field=").arg(table) + db::sql::text(dmglobal, field));
        if (!rs.next())
            return 0;
        const QString type = rs.text(QStringLiteral("Type"));
        const qsizetype open = type.indexOf(u'(');
        const qsizetype close = type.indexOf(u')');
        if (open < 0 || close < open)
            return 0;
        QString digits;
        for (QChar c : type.mid(open + 1, close - open - 1)) {
            if (!c.isDigit())
                break;
            digits += c;
        }
        return digits.toInt();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetFieldLength ") + e.message());
        return 0;
    }
}

void TDM::GetFieldValueList(QStringList& values, const QString& table, const QString& field, const QString& where,
                            const QString& order)
{
    // All four parts go into the statement as raw SQL text. `values` is cleared first, so after an
    // error it holds only the rows read before it, or none when the query itself failed.
    values.clear();
    QString sql = QStringLiteral("select %1 from %2").arg(field, table);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    try {
        db::ResultSet rs = dmglobal.query(sql);
        while (rs.next())
            values.append(rs.text(0));
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetFieldValueList ") + e.message());
    }
}

void TDM::GetFieldCodeValueList(QStringList& values, const QString& table, const QString& codeField,
                                const QString& descField, const QString& where)
{
    values.clear();
    // Each entry is "code - description", the same shape as the cache names, so part() splits it;
    // the list is sorted by the code column.
    const QString sql = where.isEmpty()
                            ? QStringLiteral("select concat(%1,\" - \",%2) from %3 order by %1").arg(codeField, descField, table)
                            : QStringLiteral("select concat(%1,\" - \",%2) from %3 where %4 order by %1")
                                  .arg(codeField, descField, table, where);
    try {
        db::ResultSet rs = dmglobal.query(sql);
        while (rs.next())
            values.append(rs.text(0));
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetFieldCodeValueList ") + e.message());
    }
}

void TDM::GetDistinctFieldValueList(QStringList& values, const QString& table, const QString& field, const QString& where)
{
    values.clear();
    // Like GetFieldValueList with distinct and without ordering, so the row order is the server's.
    QString sql = QStringLiteral("select distinct %1 from %2").arg(field, table);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    try {
        db::ResultSet rs = dmglobal.query(sql);
        while (rs.next())
            values.append(rs.text(0));
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetDistinctFieldValueList ") + e.message());
    }
}

// ---------------------------------------------------------------- dictionary caches

namespace {

// An operator restricted to the customers (suppliers) he registered meets only those in the
// selectors and code validations, as in the lists: the condition on Owner, empty without the
// restriction.
QString ownRecordsCondition(const db::Connection& connection, Dictionary which)
{
    // The current user is read each time a statement is built, so the condition reflects whoever
    // is logged in at that moment.
    const RecUSER& user = CurrentUser();
    const bool restricted = (which == Dictionary::Customer && user.ViewSelfCustomer)
                            || (which == Dictionary::Supplier && user.ViewSelfSupplier);
    return restricted ? QStringLiteral("Owner=") + db::sql::text(connection, user.UserName) : QString();
}

// `sql` ("select … from customer order by …") with the condition before its ordering.
QString withOwnRecordsOnly(const db::Connection& connection, Dictionary which, const QString& sql)
{
    const QString condition = ownRecordsCondition(connection, which);
    if (condition.isEmpty())
        return sql;
    // Inserts the condition before the first " order by " and joins with " and " when the head
    // already has " where ". Example: "select … from customer order by customerno" becomes "select
    // … from customer where Owner=<quoted name> order by customerno".
    const qsizetype order = sql.indexOf(QLatin1String(" order by "));
    const QString head = order < 0 ? sql : sql.left(order), tail = order < 0 ? QString() : sql.mid(order);
    return head + (head.contains(QLatin1String(" where ")) ? QStringLiteral(" and ") : QStringLiteral(" where ")) + condition + tail;
}

}  // namespace

void TDM::LoadDictionary(Dictionary which, bool refresh)
{
    DictionaryCache& c = m_caches[int(which)];
    // A loaded cache is reused unless refresh is set.
    if (c.loaded && !refresh)
        return;
    // Clearing before the query means a failed query leaves the cache empty and not loaded, so the
    // next call queries again.
    c = DictionaryCache{};
    for (const CacheSource& source : kCacheSources) {
        if (source.which != which)
            continue;
        try {
            db::ResultSet rs = dmglobal.query(withOwnRecordsOnly(dmglobal, which, QString::fromUtf8(source.sql)));
            while (rs.next()) {
                c.names.append(rs.text(0));
                // `second` stays index-aligned with `names`, holding empty text for single-column
                // sources.
                c.second.append(rs.fieldCount() > 1 ? rs.text(1) : QString());
            }
            c.loaded = true;
        } catch (const db::DbError& e) {
            WriteLog(QStringLiteral("TDM.LoadDictionary ") + e.message());
        }
    }
}

// Thin wrappers that pick the dictionary; refresh = true forces a new query.
void TDM::LoadCustomer(bool refresh) { LoadDictionary(Dictionary::Customer, refresh); }
void TDM::LoadSupplier(bool refresh) { LoadDictionary(Dictionary::Supplier, refresh); }
void TDM::LoadEE(bool refresh) { LoadDictionary(Dictionary::Employee, refresh); }
void TDM::LoadDept(bool refresh) { LoadDictionary(Dictionary::Department, refresh); }
void TDM::LoadUnit(bool refresh) { LoadDictionary(Dictionary::Unit, refresh); }
void TDM::LoadTaxrate(bool refresh) { LoadDictionary(Dictionary::TaxRate, refresh); }
void TDM::LoadCurrency(bool refresh) { LoadDictionary(Dictionary::Currency, refresh); }
void TDM::LoadFyfs(bool refresh) { LoadDictionary(Dictionary::WayOfDispatch, refresh); }
void TDM::LoadXsfs(bool refresh) { LoadDictionary(Dictionary::WayOfSale, refresh); }

const DictionaryCache& TDM::cache(Dictionary which) const
{
    return m_caches[int(which)];
}

QStringList TDM::GetTaxRateList()
{
    LoadTaxrate(false);
    // Loads on first use. Entries are format(taxrate,3) texts, so a rate of 13 appears as
    // "13.000".
    return cache(Dictionary::TaxRate).names;
}

QStringList TDM::GetDepartmentList()
{
    // Queries the table on every call instead of using the Department cache. The entries have the
    // same "code - name" shape but are sorted by department number, which the cache statement does
    // not order by.
    QStringList list;
    GetFieldCodeValueList(list, QStringLiteral("bm"), QStringLiteral("DepartmentNO"), QStringLiteral("DepartmentName"));
    return list;
}

QStringList TDM::GetAddressList(const QString& customerNo)
{
    QStringList list;
    // An empty customer number returns an empty list without querying.
    if (customerNo.isEmpty())
        return list;
    const QString sep = QStringLiteral(" - ");
    try {
        db::ResultSet c = dmglobal.query(QStringLiteral("select * from customer where customerno=") + db::sql::text(dmglobal, customerNo));
        // The customer row gives five parts: contact, address, contact phone, phone and email.
        // Each other_contact_customer row adds an entry of four parts, with mobile in place of
        // contact phone and no email. An unknown customer still lists its other contacts.
        if (c.next())
            list.append(c.text(QStringLiteral("Contact")) + sep + c.text(QStringLiteral("Address")) + sep
                        + c.text(QStringLiteral("Contact_Tel")) + sep + c.text(QStringLiteral("Tel")) + sep
                        + c.text(QStringLiteral("Email")));
        db::ResultSet o = dmglobal.query(QStringLiteral("select * from other_contact_customer where customerno=") + db::sql::text(dmglobal, customerNo));
        while (o.next())
            list.append(o.text(QStringLiteral("Contact")) + sep + o.text(QStringLiteral("Address")) + sep
                        + o.text(QStringLiteral("Mobile")) + sep + o.text(QStringLiteral("Tel")));
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetAddressList ") + e.message());
    }
    return list;
}

// ---------------------------------------------------------------- validation

// Looks the code up in the cache (the entry "code - ..." of exactly that code), then in the table;
// a code found only in the table reloads the cache.
bool TDM::validateByCache(Dictionary which, const QString& number, const QString& sql, QString* name, QString* third)
{
    // A blank number is never valid and queries nothing.
    if (number.trimmed().isEmpty())
        return false;
    LoadDictionary(which, false);
    const DictionaryCache& c = cache(which);
    const int at = c.findPrefix(number + QStringLiteral(" - "));
    if (at >= 0) {
        // The name is the entry's second part and `third` its third. Customer and supplier entries
        // have only two parts, so their `third` would be empty.
        if (name)
            *name = part(c.names.at(at), 1);
        if (third)
            *third = part(c.names.at(at), 2);
        return true;
    }
    try {
        // On a cache miss the record may be newer than the cache. The query's first column gives
        // the name, and its second (Owner for partners, department name for employees) gives
        // `third` when asked.
        db::ResultSet rs = dmglobal.query(sql);
        if (!rs.next())
            return false;
        if (name)
            *name = rs.text(0);
        if (third && rs.fieldCount() > 1)
            *third = rs.text(1);
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.IsValid ") + e.message());
        return false;
    }
    // After a table hit the cache is reloaded, so the next lookup of this code succeeds from the
    // cache.
    LoadDictionary(which, true);
    return true;
}

bool TDM::IsValidCustomer(const QString& number, QString* name)
{
    // The same owner condition as the cache applies, so a restricted operator finds another
    // operator's customer invalid in both lookups.
    return validateByCache(Dictionary::Customer, number,
                           withOwnRecordsOnly(dmglobal, Dictionary::Customer,
                                              QStringLiteral("select CropName,Owner from customer where CustomerNO=")
                                                  + db::sql::text(dmglobal, number)),
                           name, nullptr);
}

bool TDM::IsValidSupplier(const QString& number, QString* name)
{
    return validateByCache(Dictionary::Supplier, number,
                           withOwnRecordsOnly(dmglobal, Dictionary::Supplier,
                                              QStringLiteral("select CropName,Owner from gfdw where SupplierNO=")
                                                  + db::sql::text(dmglobal, number)),
                           name, nullptr);
}

bool TDM::IsValidDept(const QString& number, QString* deptName)
{
    return validateByCache(Dictionary::Department, number,
                           QStringLiteral("select DepartmentName from bm where DepartmentNO=") + db::sql::text(dmglobal, number),
                           deptName, nullptr);
}

bool TDM::IsValidEE(const QString& number, QString* eeName, QString* deptName)
{
    return validateByCache(Dictionary::Employee, number,
                           QStringLiteral("select name,departmentname from person,bm where person.departmentno=bm.departmentno"
                                          " and WorkingNO=")
                               + db::sql::text(dmglobal, number),
                           eeName, deptName);
}

bool TDM::IsValidPartNumber(const QString& partNumber, RecWZ* goodsInfo)
{
    RecWZ rec;
    // The output is reset to an empty record before any check, so every false return leaves it
    // empty.
    if (goodsInfo)
        *goodsInfo = rec;
    if (partNumber.isEmpty())
        return false;
    try {
        db::ResultSet rs = dmglobal.query(
            QStringLiteral("select PartNumber,Name,Specification,description1,description2,description3,ProducingArea,"
                           "SupplierNO,Memo,PYCode,Unit,UnitPrice,SellingPrice,TaxRate,ClassificationCode,L,W,H,BL,BW,BH,"
                           "GrossWeight,NetWeight,CSize,BSize,encrypt from wz where PartNumber=")
            + db::sql::text(dmglobal, partNumber));
        if (!rs.next())
            return false;
        auto t = [&rs](const char* f) { return rs.text(QLatin1String(f)); };
        auto n = [&rs](const char* f) { return rs.toDouble(QLatin1String(f)); };
        rec.PartNumber = t("PartNumber");
        rec.Name = t("Name");
        rec.Specification = t("Specification");
        rec.description1 = t("description1");
        rec.description2 = t("description2");
        rec.description3 = t("description3");
        rec.ProducingArea = t("ProducingArea");
        rec.SupplierNO = t("SupplierNO");
        rec.Memo = t("Memo");
        rec.PYCode = t("PYCode");
        rec.sUnit = t("Unit");
        rec.UnitPrice = n("UnitPrice");
        rec.SellingPrice = n("SellingPrice");
        rec.TaxRate = n("TaxRate");
        rec.ClassificationCode = t("ClassificationCode");
        rec.L = n("L");
        rec.W = n("W");
        rec.H = n("H");
        rec.BL = n("BL");
        rec.BW = n("BW");
        rec.BH = n("BH");
        rec.GrossWeight = n("GrossWeight");
        rec.NetWeight = n("NetWeight");
        rec.CSize = n("CSize");
        rec.BSize = n("BSize");
        // For a user with HideEncryptGoods, items with a non-zero encrypt flag keep their prices,
        // measures and weights, but their texts read "***", supplier number included. PartNumber,
        // Unit and ClassificationCode stay readable.
        if (CurrentUser().HideEncryptGoods && rs.toInt64(QStringLiteral("encrypt")) != 0) {
            const QString mask = QStringLiteral("***");
            for (QString* s : {&rec.Name, &rec.Specification, &rec.description1, &rec.description2, &rec.description3,
                               &rec.ProducingArea, &rec.SupplierNO, &rec.Memo, &rec.PYCode})
                *s = mask;
        }
        if (goodsInfo)
            *goodsInfo = rec;
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.IsValidPartNumber ") + e.message());
        return false;
    }
}

bool TDM::isFlagSet(const QString& sql)
{
    try {
        db::ResultSet rs = dmglobal.query(sql);
        // True only when the first column of the first row is non-zero; no row, or a logged
        // database error, gives false.
        return rs.next() && rs.toInt64(0) != 0;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.IsBlocked ") + e.message());
        return false;
    }
}

bool TDM::IsItemBlocked(const QString& partNumber)
{
    if (partNumber.isEmpty())
        return false;
    QString supplier;
    try {
        db::ResultSet rs = dmglobal.query(QStringLiteral("select block,supplierno from wz where partnumber=") + db::sql::text(dmglobal, partNumber));
        // An unknown item is not blocked. An item is blocked by its own flag first, otherwise by
        // its supplier's.
        if (!rs.next())
            return false;
        if (rs.toInt64(0) != 0)
            return true;
        supplier = rs.text(1);
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.IsItemBlocked ") + e.message());
        return false;
    }
    // Runs outside the try, so errors in the supplier check are handled and logged by isFlagSet.
    return IsSupplierBlocked(supplier);
}

bool TDM::IsCustomerBlocked(const QString& customerNo)
{
    // An empty number is not blocked and runs no query.
    return !customerNo.isEmpty() && isFlagSet(QStringLiteral("select block from customer where customerno=") + db::sql::text(dmglobal, customerNo));
}

bool TDM::IsSupplierBlocked(const QString& supplierNo)
{
    return !supplierNo.isEmpty() && isFlagSet(QStringLiteral("select block from gfdw where SupplierNo=") + db::sql::text(dmglobal, supplierNo));
}

bool TDM::IsStaffBlocked(const QString& workingNo)
{
    return !workingNo.isEmpty() && isFlagSet(QStringLiteral("select block from person where WorkingNO=") + db::sql::text(dmglobal, workingNo));
}

// ---------------------------------------------------------------- record readers

namespace {

// Fills the contact fields shared by customers, suppliers and the own company.
template <typename Rec>
void fillContact(Rec& r, const db::ResultSet& rs, bool masked)
{
    // When masked, every field reads "***" whether or not its column exists. Otherwise a missing
    // column gives empty text, which lets one template fill customer, supplier and own-company
    // rows.
    auto t = [&](const char* f) {
        if (masked)
            return QStringLiteral("***");
        const int i = rs.fieldIndex(QLatin1String(f));
        return i < 0 ? QString() : rs.text(i);
    };
    r.CropName = t("CropName");
    r.Address = t("Address");
    r.ZIPCode = t("ZIPCode");
    r.Tel = t("Tel");
    r.Fax = t("Fax");
    r.TaxNo = t("TaxNo");
    r.BankOfDeposit = t("BankOfDeposit");
    r.Contact = t("Contact");
    r.Contact_Tel = t("Contact_Tel");
    r.QQSKYPE = t("QQ");
    r.Email = t("Email");
    r.Memo = t("Memo");
    // Customers carry AccountNO, while suppliers and the own company carry AccountNo; the choice
    // is made at compile time.
    if constexpr (std::is_same_v<Rec, RecCustomer>)
        r.AccountNO = t("AccountNO");
    else
        r.AccountNo = t("AccountNo");
}

}  // namespace

bool TDM::GetCustomer(const QString& customerNo, RecCustomer* customer)
{
    if (customerNo.isEmpty() || !customer)
        return false;
    try {
        db::ResultSet rs = dmglobal.query(QStringLiteral("select * from customer where customerno=") + db::sql::text(dmglobal, customerNo));
        if (!rs.next())
            return false;
        const RecUSER& user = CurrentUser();
        // Masked when the user may neither edit nor read customer data. Also masked when he is
        // limited to his own customers and SameOperatorName finds another Owner. The customer
        // number itself is never masked.
        const bool masked = !(user.CustomerInfo || user.CustomerInfoRead)
                            || (user.ViewSelfCustomer && !SameOperatorName(rs.text(QStringLiteral("Owner")), user.UserName));
        customer->CustomerNO = customerNo;
        fillContact(*customer, rs, masked);
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetCustomer ") + e.message());
        return false;
    }
}

bool TDM::GetSupplier(const QString& supplierNo, RecSupplier* supplier)
{
    if (supplierNo.isEmpty() || !supplier)
        return false;
    try {
        db::ResultSet rs = dmglobal.query(QStringLiteral("select * from gfdw where supplierno=") + db::sql::text(dmglobal, supplierNo));
        if (!rs.next())
            return false;
        const RecUSER& user = CurrentUser();
        // Uses the same rule as GetCustomer, with the supplier rights and the supplier
        // restriction.
        const bool masked = !(user.SupplierInfo || user.SupplierInfoRead)
                            || (user.ViewSelfSupplier && !SameOperatorName(rs.text(QStringLiteral("Owner")), user.UserName));
        supplier->SupplierNo = supplierNo;
        fillContact(*supplier, rs, masked);
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetSupplier ") + e.message());
        return false;
    }
}

bool TDM::GetOurCompany(RecSupplier* company)
{
    if (!company)
        return false;
    try {
        // Only the first row of ourcompany is read. The record is reset before filling and is
        // never masked.
        db::ResultSet rs = dmglobal.query(QStringLiteral("select * from ourcompany limit 0,1"));
        if (!rs.next())
            return false;
        *company = RecSupplier{};
        fillContact(*company, rs, false);
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetOurCompany ") + e.message());
        return false;
    }
}

// ---------------------------------------------------------------- category lists

bool TDM::initCategory(const QString& sql, const QString& codeField, const QString& nameField, bool skipRoot,
                       int firstPair, QStringList& mapDesc, QStringList& mapCodeIdx)
{
    try {
        db::ResultSet rs = dmglobal.query(sql);
        // Fills two parallel lists: mapDesc with names indented four spaces per depth, and
        // mapCodeIdx with the code at the same index. The lists are appended to, not cleared, and
        // after an error they keep the rows read so far.
        const int codeIndex = rs.fieldIndex(codeField);
        const int nameIndex = rs.fieldIndex(nameField);
        while (rs.next()) {
            const QString code = rs.text(codeIndex);
            // Item classes skip the root row; the region lists keep it.
            if (skipRoot && code == QLatin1String("0000000000"))
                continue;
            int depth = 0;
            // Depth counts the non-"00" pairs from firstPair to 5. For "0103000000", item classes
            // (firstPair 2) get depth 1, or 4 spaces, while regions (firstPair 1) get depth 2, or
            // 8 spaces.
            for (int pair = firstPair; pair <= 5; ++pair)
                if (code.mid((pair - 1) * 2, 2) != QLatin1String("00") && code.size() >= pair * 2)
                    ++depth;
            mapDesc.append(QString(depth * 4, u' ') + rs.text(nameIndex));
            mapCodeIdx.append(code);
        }
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.InitCategory ") + e.message());
        return false;
    }
}

bool TDM::InitItemsCategory(QStringList& mapDesc, QStringList& mapCodeIdx)
{
    return initCategory(QStringLiteral("select * from fl order by ClassificationCode"), QStringLiteral("ClassificationCode"),
                        QStringLiteral("ClassificationName"), true, 2, mapDesc, mapCodeIdx);
}

bool TDM::InitCustomerCategory(QStringList& mapDesc, QStringList& mapCodeIdx)
{
    return initCategory(QStringLiteral("select * from dqfl_cus order by RegionalCode"), QStringLiteral("RegionalCode"),
                        QStringLiteral("RegionName"), false, 1, mapDesc, mapCodeIdx);
}

bool TDM::InitSupplierCategory(QStringList& mapDesc, QStringList& mapCodeIdx)
{
    return initCategory(QStringLiteral("select * from dqfl order by RegionalCode"), QStringLiteral("RegionalCode"),
                        QStringLiteral("RegionName"), false, 1, mapDesc, mapCodeIdx);
}

QString TDM::GetItemClassInfo(const QString& partNumber)
{
    try {
        db::ResultSet rs = dmglobal.query(
            QStringLiteral("select ClassificationName from fl where ClassificationCode in "
                           "(select ClassificationCode from wz where partnumber=")
            + db::sql::text(dmglobal, partNumber) + u')');
        // Gives the first matching class name, or empty text when the item or its class does not
        // exist.
        return rs.next() ? rs.text(0) : QString();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetItemClassInfo ") + e.message());
        return QString();
    }
}

// ---------------------------------------------------------------- error texts

namespace {

// The caption under which the user knows a column: the key columns by their list windows,
// other columns through the layout of the first list that shows them.
QString columnDisplayName(const QString& column)
{
    // VoucherNo takes its caption from the text resources. Key columns take the first-column
    // caption of their list form's layout. Any other column uses the caption at its OriginalIndex
    // in the first column-width section that records it. Failing all of these, the column name
    // itself is used, which is also passed to FormValue as the fallback.
    if (column.compare(QLatin1String("VoucherNo"), Qt::CaseInsensitive) == 0)
        return TextByKey(QStringLiteral("VoucherNO"));
    static const struct {
        const char* column;
        const char* form;
    } keyColumns[] = {
        {"SupplierNo", "FrmGfdw"}, {"CustomerNo", "FrmCustomer"}, {"WorkingNO", "FrmBmYg"},
        {"Partnumber", "Frmwz"},   {"AccNO", "FrmAccount"},
    };
    const QString title0 = QStringLiteral("DBGrid1.Columns[0].Title.Caption");
    for (const auto& k : keyColumns)
        if (column.compare(QLatin1String(k.column), Qt::CaseInsensitive) == 0)
            return FormValue(QLatin1String(k.form), title0, column);

    const IniFile layouts(ColWidthIniPath());
    const QString indexKey = QStringLiteral("DBGrid1.") + column + QStringLiteral(".OriginalIndex");
    // Sections are tried in the order sections() returns them, and the first one holding the index
    // key decides.
    for (const QString& section : layouts.sections()) {
        if (!layouts.valueExists(section, indexKey))
            continue;
        const int index = layouts.readInteger(section, indexKey, 0);
        return FormValue(section, QStringLiteral("DBGrid1.Columns[%1].Title.Caption").arg(index), column);
    }
    return column;
}

// The column named in a server message, between the quotes after `marker`.
QString quotedColumn(const QString& message, const QString& before, const QString& after)
{
    // Example: "Data too long for column 'Name' at row 1", with before "Data too long for column "
    // and after " at row", yields "Name". One quote or backquote is stripped from each end.
    const qsizetype start = message.indexOf(before);
    if (start < 0)
        return QString();
    const qsizetype open = start + before.size();
    const qsizetype end = message.indexOf(after, open);
    if (end < 0)
        return QString();
    QString name = message.mid(open, end - open);
    if (name.startsWith(u'\'') || name.startsWith(u'`'))
        name.remove(0, 1);
    if (name.endsWith(u'\'') || name.endsWith(u'`'))
        name.chop(1);
    return name;
}

}  // namespace

QString TDM::ShowDbError(const std::exception& error)
{
    // Other exceptions give their own text, except any that mention division by zero, which give
    // empty text.
    const auto* dbError = dynamic_cast<const db::DbError*>(&error);
    if (!dbError) {
        const QString message = QString::fromUtf8(error.what());
        return message.contains(QLatin1String("division by zero"), Qt::CaseInsensitive) ? QString() : message;
    }
    // Database errors are checked in this order: outcome unknown, connection lost, then English,
    // which keeps this raw "ERROR code: message" form.
    const QString plain = QStringLiteral("ERROR ") + QString::number(dbError->code()) + QStringLiteral(": ") + dbError->message();
    // The operator needs to know the work was not done and can simply be tried again (the
    // connection is reopened by the next statement); the server's wording follows for support.
    // When the loss left open whether a change was stored, repeating it could store it twice.
    if (dbError->outcomeUnknown())
        return FormatText(TextByKey(QStringLiteral("DbOutcomeUnknown")), {plain});
    if (dbError->isConnectionLost())
        return FormatText(TextByKey(QStringLiteral("DbConnectionLost")), {plain});
    if (CurrentLanguage() == QLatin1String("ENGLISH"))
        return plain;
    const QString& message = dbError->message();
    // Example: "Data too long for column 'CropName' at row 1" shows the toolong text with the
    // caption the operator knows for CropName. Any message matching neither pattern stays raw.
    QString column = quotedColumn(message, QStringLiteral("Data too long for column "), QStringLiteral(" at row"));
    if (!column.isEmpty())
        return FormatText(TextByKey(QStringLiteral("toolong")), {columnDisplayName(column)});
    column = quotedColumn(message, QStringLiteral("Column "), QStringLiteral(" cannot be null"));
    if (!column.isEmpty())
        return FormatText(TextByKey(QStringLiteral("cannotbenull")), {columnDisplayName(column)});
    return plain;
}
