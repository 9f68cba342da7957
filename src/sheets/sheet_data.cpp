/*
 * Converts cells to text, and derives field names and a record count from a sheet whose first row
 * is its header.
 */
#include "sheets/sheet_data.h"

#include "core/number_text.h"

namespace sheets {

QString Cell::toText() const
{
    switch (kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Text:
        return text;
    case CellKind::Number:
        return ShortestNumberText(number);
    case CellKind::Date:
        return FormatSQLDate(dateTime.date());
    case CellKind::Time:
        // The hour has no leading zero: 08:05:00 is written "8:05:00".
        return dateTime.time().toString(QStringLiteral("H:mm:ss"));
    case CellKind::DateTime:
        return FormatSQLDateTime(dateTime);
    }
    // Reached only for a kind value outside the enumeration.
    return {};
}

QStringList FieldNames(const Sheet& sheet)
{
    QStringList names;
    if (sheet.rows.isEmpty())
        return names;
    const Row& header = sheet.rows.first();
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString name = header[i].toText().trimmed();
        // A header of "Id", "" and "  " gives Id, F2 and F3.
        names.append(name.isEmpty() ? QStringLiteral("F%1").arg(i + 1) : name);
    }
    return names;
}

qsizetype RecordCount(const Sheet& sheet)
{
    // The header is no record: five rows give 4, and no rows give 0.
    return sheet.rows.isEmpty() ? 0 : sheet.rows.size() - 1;
}

}  // namespace sheets
