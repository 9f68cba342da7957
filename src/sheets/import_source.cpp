/*
 * Opens an import source from a connection string and hands out its tables. Strings with the
 * file-provider prefix and a Data Source key are read whole at open by ReadDataFile, which picks a
 * reader by extension. Any other string goes to an ODBC source, whose tables are read on first
 * request and kept in m_tables. Opening the same string again keeps what is open. close clears the
 * string, the tables and the ODBC handle together, so isOpen() follows the string.
 */
#include "sheets/import_source.h"

#include "core/log.h"
#include "core/texts.h"
#include "sheets/csv_reader.h"
#include "sheets/odbc_source.h"
#include "sheets/ods_reader.h"
#include "sheets/read_support.h"
#include "sheets/xls_reader.h"
#include "sheets/xlsx_reader.h"

#include <QFileInfo>

namespace sheets {

namespace {
// Searched case-insensitively in open; everything after it is taken as the file path.
const QString dataSourceKey = QStringLiteral("Data Source=");

// Maps an extension to the format word written into connection strings and dispatched on by
// ReadDataFile; empty for any other extension.
QString formatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm")
        return QStringLiteral("xlsx");
    if (suffix == u"xls" || suffix == u"et")
        return QStringLiteral("xls");
    if (suffix == u"ods")
        return QStringLiteral("ods");
    if (suffix == u"csv" || suffix == u"txt")
        return QStringLiteral("text");
    return {};
}
}  // namespace

QString ConnectionStringForFile(const QString& path)
{
    // Checked before formatOf, which has no entry for .mdb.
    if (QFileInfo(path).suffix().compare(QLatin1String("mdb"), Qt::CaseInsensitive) == 0)
        return OdbcSource::ConnectionStringForMdb(path);
    const QString format = formatOf(path);
    if (format.isEmpty())
        return {};
    // The file name comes last, so a ";" in it cannot be taken for a separator.
    return QStringLiteral("Provider=Songda.Sheets;Format=") + format + u';' + dataSourceKey + QFileInfo(path).absoluteFilePath();
}

std::optional<QList<Sheet>> ReadDataFile(const QString& path, const ReadLimits& limits, ReadError* error)
{
    const QString format = formatOf(path);
    if (format == u"xlsx")
        return ReadXlsxFile(path, limits, error);
    if (format == u"xls")
        return ReadXlsFile(path, limits, error);
    if (format == u"ods")
        return ReadOdsFile(path, limits, error);
    if (format == u"text") {
        auto sheet = ReadCsvFile(path, limits, error);
        if (!sheet)
            return std::nullopt;
        // A text file always gives exactly one sheet.
        return QList<Sheet>{std::move(*sheet)};
    }
    *error = {ReadReason::unknownKind(QFileInfo(path).fileName())};
    return std::nullopt;
}

ImportSource::ImportSource() = default;
ImportSource::~ImportSource() = default;

bool ImportSource::open(const QString& connectionString, ReadError* error)
{
    // Reset first so the early return for an unchanged string reports false.
    m_reopened = false;
    const QString text = connectionString.trimmed();
    // Compared after trimming, so surrounding spaces do not count as a different source.
    if (!text.isEmpty() && text == m_connectionString)
        return true;
    // Whatever was open is closed before reading, so a failure leaves nothing open.
    close();
    if (text.isEmpty()) {
        *error = {ReadReason::cannotOpen(QString())};
        return false;
    }
    const qsizetype at = text.indexOf(dataSourceKey, 0, Qt::CaseInsensitive);
    // Both the prefix and the key are needed, otherwise the whole string goes to ODBC; "...;Data
    // Source=/d/a;b.csv" gives path "/d/a;b.csv".
    if (text.startsWith(QStringLiteral("Provider=Songda.Sheets;"), Qt::CaseInsensitive) && at >= 0) {
        const QString path = text.mid(at + dataSourceKey.size());
        auto tables = ReadDataFile(path, limits, error);
        if (!tables) {
            WriteLog(QStringLiteral("Import source ") + path + QStringLiteral(": ") + error->reason);
            return false;
        }
        m_tables = std::move(*tables);
    } else {
        auto odbc = std::make_unique<OdbcSource>();
        if (!odbc->open(text, error))
            return false;
        m_odbc = std::move(odbc);
    }
    // Set only after success, so isOpen() stays false when opening fails.
    m_connectionString = text;
    m_reopened = true;
    return true;
}

void ImportSource::close()
{
    m_connectionString.clear();
    m_tables.clear();
    m_odbc.reset();
}

QStringList ImportSource::tableNames() const
{
    if (m_odbc)
        return m_odbc->tableNames();
    QStringList names;
    for (const Sheet& s : m_tables)
        names.append(s.name);
    return names;
}

const Sheet* ImportSource::openTable(const QString& name, ReadError* error)
{
    // Sheets already held are answered first; a file source holds all its sheets from open on.
    for (const Sheet& s : m_tables)
        if (s.name == name)
            return &s;
    if (m_odbc) {
        auto sheet = m_odbc->readTable(name, limits, error);
        if (!sheet)
            return nullptr;
        // Kept so a later request for the same name is answered by the loop above without reading
        // again.
        m_tables.append(std::move(*sheet));
        return &m_tables.last();
    }
    *error = {ReadReason::partMissing(name)};
    return nullptr;
}

QString OpenFailureText(const ReadError& error)
{
    QString text = TextByKey(QStringLiteral("failimportselfile"));
    if (text.endsWith(u':'))
        text += u' ';  // the language file keeps no trailing blank
    return text + error.reason;
}

}  // namespace sheets
