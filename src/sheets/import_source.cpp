#include "sheets/import_source.h"

#include "core/log.h"
#include "core/texts.h"
#include "sheets/csv_reader.h"
#include "sheets/ods_reader.h"
#include "sheets/read_support.h"
#include "sheets/xls_reader.h"
#include "sheets/xlsx_reader.h"

#include <QFileInfo>

namespace sheets {

namespace {
const QString dataSourceKey = QStringLiteral("Data Source=");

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
        return QList<Sheet>{std::move(*sheet)};
    }
    *error = {ReadReason::unknownKind(QFileInfo(path).fileName())};
    return std::nullopt;
}

bool ImportSource::open(const QString& connectionString, ReadError* error)
{
    m_reopened = false;
    const QString text = connectionString.trimmed();
    if (!text.isEmpty() && text == m_connectionString)
        return true;
    close();
    const qsizetype at = text.indexOf(dataSourceKey, 0, Qt::CaseInsensitive);
    if (!text.startsWith(QStringLiteral("Provider=Songda.Sheets;"), Qt::CaseInsensitive) || at < 0) {
        // ODBC data sources and typed connection strings need a database driver this build lacks.
        *error = {FormatText(TextByKey(QStringLiteral("sheetnodriver")), {text})};
        return false;
    }
    const QString path = text.mid(at + dataSourceKey.size());
    auto tables = ReadDataFile(path, limits, error);
    if (!tables) {
        WriteLog(QStringLiteral("Import source ") + path + QStringLiteral(": ") + error->reason);
        return false;
    }
    m_tables = std::move(*tables);
    m_connectionString = text;
    m_reopened = true;
    return true;
}

void ImportSource::close()
{
    m_connectionString.clear();
    m_tables.clear();
}

QStringList ImportSource::tableNames() const
{
    QStringList names;
    for (const Sheet& s : m_tables)
        names.append(s.name);
    return names;
}

const Sheet* ImportSource::table(const QString& name) const
{
    for (const Sheet& s : m_tables)
        if (s.name == name)
            return &s;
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
