/*
 * Pairs each target column with a source field name. Rows are built from the target columns,
 * filled by AutoMap or a .map file, and saved back as one line per row. For a grid import they are
 * turned into (row index, text) values for each source record. Rows are matched by position
 * throughout, so a .map file fits only a column list in the same order.
 */
#include "sheets/import_mapping.h"

#include "core/save_file.h"
#include "sheets/csv_reader.h"

#include <QFile>
#include <QSaveFile>

namespace sheets {

QString MappingRow::number(int index) const
{
    // Example: index 2 of an excluded column gives "*3".
    return (target.excluded ? QStringLiteral("*") : QString()) + QString::number(index + 1);
}

QList<MappingRow> BuildMappingRows(const QList<TargetColumn>& columns)
{
    QList<MappingRow> rows;
    for (const TargetColumn& c : columns)
        rows.append({c, QString()});
    return rows;
}

void AutoMap(QList<MappingRow>& rows, const QStringList& sourceFields, const QSet<QString>& refused)
{
    for (MappingRow& row : rows) {
        // The title must equal a source field exactly, case included, while the field is
        // lower-cased before the refused lookup.
        const bool matches = sourceFields.contains(row.target.title, Qt::CaseSensitive)
                             && !refused.contains(row.target.field.toLower());
        // Rows that do not match are cleared, so any earlier mapping, loaded or typed, is
        // discarded.
        row.source = matches ? row.target.title : QString();
    }
}

bool HasAnyMapping(const QList<MappingRow>& rows)
{
    for (const MappingRow& row : rows)
        if (!row.source.isEmpty())
            return true;
    return false;
}

bool SaveMapFile(const QString& path, const QList<MappingRow>& rows, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QByteArray text;
    for (const MappingRow& row : rows)
        text += row.source.toUtf8() + "\r\n";
    if (!SaveWhole(file, text)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool LoadMapFile(const QString& path, QList<MappingRow>& rows, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // At most 16 MiB is read; anything beyond it is ignored.
    const QByteArray bytes = file.read(16 << 20);
    QString text = DecodeText(bytes);
    // CRLF and then lone CR become LF, so files from any platform split the same way.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the end of the last line, not an empty line of its own
    for (qsizetype i = 0; i < lines.size() && i < rows.size(); ++i)
        rows[i].source = lines[i];
    return true;
}

QList<std::pair<int, QString>> GridImportValues(const QList<MappingRow>& rows, const QStringList& sourceFields,
                                                 const Row& record)
{
    QList<std::pair<int, QString>> values;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].target.excluded || rows[i].source.isEmpty())
            continue;
        // The field's position in sourceFields is the record's column; unknown names are skipped,
        // and a record too short for that column gives empty text.
        const qsizetype at = sourceFields.indexOf(rows[i].source);
        if (at < 0)
            continue;
        values.append({i, at < record.size() ? record[at].toText() : QString()});
    }
    return values;
}

}  // namespace sheets
