#include "sheets/xls_reader.h"

#include "sheets/read_support.h"

#include <QFile>

#include <freexl.h>

namespace sheets {

namespace {
// Closes the FreeXL handle on every road out, failure included (FreeXL asks for it).
struct Handle {
    const void* value = nullptr;
    ~Handle()
    {
        if (value)
            freexl_close(value);
    }
};

Cell toCell(const FreeXL_CellValue& v)
{
    const QString text = v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_DATE
                                 || v.type == FREEXL_CELL_DATETIME || v.type == FREEXL_CELL_TIME
                             ? QString::fromUtf8(v.value.text_value ? v.value.text_value : "")
                             : QString();
    switch (v.type) {
    case FREEXL_CELL_INT:
        return Cell::fromNumber(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return Cell::fromNumber(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return text.isEmpty() ? Cell() : Cell::fromText(text);
    case FREEXL_CELL_DATE: {
        const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? Cell::fromDate(d) : Cell::fromText(text);
    }
    case FREEXL_CELL_DATETIME: {
        const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.isValid() ? Cell::fromDateTime(dt) : Cell::fromText(text);
    }
    case FREEXL_CELL_TIME: {
        const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
        return t.isValid() ? Cell::fromTime(t) : Cell::fromText(text);
    }
    default:
        return {};
    }
}
}  // namespace

std::optional<QList<Sheet>> ReadXlsFile(const QString& path, const ReadLimits& limits, ReadError* error)
{
    if (!CheckFileSize(path, limits, error))
        return std::nullopt;
    Handle handle;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle.value);
    if (opened != FREEXL_OK) {
        *error = {ReadReason::xlsError(opened)};
        return std::nullopt;
    }
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle.value, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0) {
        *error = {ReadReason::partMissing(QStringLiteral("worksheet"))};
        return std::nullopt;
    }
    QList<Sheet> sheets;
    qint64 cells = 0;  // of the whole workbook, as the limit counts them
    for (unsigned int s = 0; s < sheetCount && s < 0xFFFF; ++s) {
        Sheet sheet;
        const char* name = nullptr;
        int rc = freexl_get_worksheet_name(handle.value, static_cast<unsigned short>(s), &name);
        if (rc == FREEXL_OK)
            rc = freexl_select_active_worksheet(handle.value, static_cast<unsigned short>(s));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(handle.value, &rows, &columns);
        if (rc != FREEXL_OK) {
            *error = {ReadReason::xlsError(rc)};
            return std::nullopt;
        }
        sheet.name = QString::fromUtf8(name ? name : "");
        if (qint64(rows) > limits.maxRows) {
            *error = {ReadReason::tooManyRows(limits.maxRows)};
            return std::nullopt;
        }
        if (columns > limits.maxColumns) {
            *error = {ReadReason::tooManyColumns(limits.maxColumns)};
            return std::nullopt;
        }
        cells += qint64(rows) * columns;
        if (cells > limits.maxCells) {
            *error = {ReadReason::tooManyCells(limits.maxCells)};
            return std::nullopt;
        }
        sheet.rows.reserve(rows);
        for (unsigned int r = 0; r < rows; ++r) {
            Row row;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                rc = freexl_get_cell_value(handle.value, r, c, &value);
                if (rc != FREEXL_OK) {
                    *error = {ReadReason::xlsError(rc)};
                    return std::nullopt;
                }
                row.append(toCell(value));
            }
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
            sheet.rows.append(std::move(row));
        }
        while (!sheet.rows.isEmpty() && sheet.rows.last().isEmpty())
            sheet.rows.removeLast();
        sheets.append(std::move(sheet));
    }
    return sheets;
}

}  // namespace sheets
