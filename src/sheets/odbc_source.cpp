/*
 * Reads tables from an ODBC connection into Sheets through Qt's QODBC driver. open registers a
 * named Qt connection, and close is where that connection is closed and unregistered; tableNames
 * and readTable look the connection up by that name, so they return nothing useful until open has
 * succeeded. readTable runs a select on a listed table, turning the field names into a header row
 * and each value into a typed Cell while checking the row and column limits. The static helpers
 * list the configured data sources and build connection strings to pass to open.
 */
#include "sheets/odbc_source.h"

#include "core/log.h"
#include "sheets/read_support.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sql.h>
#include <sqlext.h>

namespace sheets {

namespace {
// Shared by every OdbcSource, so each connection gets its own name in Qt's process-wide connection
// registry.
QAtomicInt sourceCounter;

// Integral, floating and boolean values become numbers (true is 1). A date-time becomes a date or
// a date-time, and anything else becomes its string form. A null or invalid value gives an empty
// cell.
Cell toCell(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return Cell::fromNumber(v.toDouble());
    case QMetaType::QDate:
        return Cell::fromDate(v.toDate());
    case QMetaType::QTime:
        return Cell::fromTime(v.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A value at exactly 00:00:00 becomes a Date cell; one at 00:00:01 stays a DateTime.
        return dt.time() == QTime(0, 0) ? Cell::fromDate(dt.date()) : Cell::fromDateTime(dt);
    }
    default:
        return Cell::fromText(v.toString());
    }
}
}  // namespace

OdbcSource::OdbcSource() = default;

OdbcSource::~OdbcSource()
{
    close();
}

bool OdbcSource::open(const QString& connectionString, ReadError* error)
{
    // Reopening drops any earlier connection first, so one source holds at most one registered
    // name.
    close();
    m_connectionName = QStringLiteral("sheets-odbc-%1").arg(sourceCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
    if (!db.isValid()) {
        *error = {ReadReason::cannotOpen(QStringLiteral("QODBC"))};
        db = QSqlDatabase();  // let go of it before it is removed
        // Unregisters the failed name, so the source is left unopened and a later open starts from
        // nothing.
        close();
        return false;
    }
    // Qt's driver passes a string holding DRIVER= or SERVER= on as it is and puts "DSN=" before
    // any other; a data source string is therefore handed over without its own "DSN=".
    QString name = connectionString.trimmed();
    // For example, "DSN=Sales;" becomes "Sales;", while "DSN=x;DRIVER={y}" is passed whole.
    if (name.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive) && !name.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
        && !name.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
        name = name.mid(4);
    db.setDatabaseName(name);
    // The connection is asked for read-only access and a 15-second login timeout.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY;SQL_ATTR_LOGIN_TIMEOUT=15"));
    if (!db.open()) {
        *error = {ReadReason::cannotOpen(db.lastError().text())};
        WriteLog(QStringLiteral("ODBC source: ") + db.lastError().text());
        db = QSqlDatabase();
        close();
        return false;
    }
    return true;
}

void OdbcSource::close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        // false keeps the lookup from opening the connection again. The inner scope ends this
        // handle before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

QStringList OdbcSource::tableNames() const
{
    if (m_connectionName.isEmpty())
        return {};
    // Tables and views; the driver's system tables are left out.
    return QSqlDatabase::database(m_connectionName, false).tables(QSql::Tables) + QSqlDatabase::database(m_connectionName, false).tables(QSql::Views);
}

std::optional<Sheet> OdbcSource::readTable(const QString& name, const ReadLimits& limits, ReadError* error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // The name must equal a listed table exactly, case included, and a source that is not open
    // fails here too. Both cases are reported as a missing part.
    if (!db.isOpen() || !tableNames().contains(name)) {
        // Only a name the source itself listed goes into a statement.
        *error = {ReadReason::partMissing(name)};
        return std::nullopt;
    }
    QSqlQuery query(db);
    // The rows are read once, in order, so the query need not keep earlier rows for going back.
    query.setForwardOnly(true);
    QString lastError;
    bool ran = false;
    // The null pair writes the name bare. A name such as "a]b" skips the brackets and is tried
    // bare, then as `a]b`.
    const QList<std::pair<QChar, QChar>> quotes = {{u'[', u']'}, {QChar(), QChar()}, {u'`', u'`'}};
    for (const auto& [open, close] : quotes) {
        if (!close.isNull() && name.contains(close))
            continue;  // the name would end its own quotes
        const QString written = open.isNull() ? name : open + name + close;
        if (query.exec(QStringLiteral("select * from ") + written)) {
            ran = true;
            break;
        }
        // Only the error of the last form tried reaches the reason.
        lastError = query.lastError().text();
    }
    if (!ran) {
        *error = {ReadReason::damagedPart(name, lastError)};
        return std::nullopt;
    }
    Sheet sheet;
    sheet.name = name;
    const QSqlRecord record = query.record();
    // The column limit is checked on the result's shape before any row is fetched.
    if (record.count() > limits.maxColumns) {
        *error = {ReadReason::tooManyColumns(limits.maxColumns)};
        return std::nullopt;
    }
    Row header;
    for (int i = 0; i < record.count(); ++i)
        header.append(Cell::fromText(record.fieldName(i)));
    sheet.rows.append(header);
    while (query.next()) {
        // The header row counts toward maxRows: with maxRows 3, the header and two records pass,
        // and a third record fails.
        if (sheet.rows.size() >= limits.maxRows) {
            *error = {ReadReason::tooManyRows(limits.maxRows)};
            return std::nullopt;
        }
        Row row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(toCell(query.value(i)));
        sheet.rows.append(std::move(row));
    }
    // next() ends on a failed fetch as at the end of the rows: a source that broke midway must
    // not pass for a complete table.
    if (query.lastError().isValid()) {
        *error = {ReadReason::damagedPart(name, query.lastError().text())};
        return std::nullopt;
    }
    return sheet;
}

namespace {
// A value of a connection string: one holding ";", "{" or "}" is written in braces with its
// closing braces doubled, as ODBC reads it; a ";" would otherwise end the value early.
QString attributeValue(const QString& value)
{
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}'))
        return value;
    QString braced = value;
    braced.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + braced + u'}';
}
}  // namespace

QStringList OdbcSource::DataSources()
{
    QStringList out;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return out;
    // Without ODBC 3 declared on the environment, the listing call below would not be accepted.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call asks for the first source and later calls for the next one, until no source
    // is left.
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nameLength, description, sizeof description, &descriptionLength))) {
        out.append(QString::fromUtf8(reinterpret_cast<const char*>(name)) + QStringLiteral(" - ")
                   + QString::fromUtf8(reinterpret_cast<const char*>(description)));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

QString OdbcSource::ConnectionStringForDataSource(const QString& name)
{
    // "Sales - Main data" gives "DSN=Sales;". Only the text before the first " - " is kept.
    return QStringLiteral("DSN=") + attributeValue(name.section(QStringLiteral(" - "), 0, 0)) + u';';
}

QString OdbcSource::ConnectionStringForMdb(const QString& path)
{
    // The path is made absolute and written in braces when it holds ";", "{" or "}".
    return QStringLiteral("Driver={MDBTools};DBQ=") + attributeValue(QFileInfo(path).absoluteFilePath()) + u';';
}

}  // namespace sheets
