/*
 * Reads every worksheet of an .xls file through FreeXL into Sheet rows of Cells, stopping at the
 * first library error or exceeded limit with an XlsFailure kind and, for library errors, FreeXL's
 * code. Handle owns the FreeXL handle so each return closes it. toCell maps one FreeXL cell value,
 * parsing the date and time texts FreeXL gives into typed cells. XlsFailureReason turns a kind
 * into ReadReason words, using the limits the read was made with.
 */
#include "sheets/xls_workbook.h"

#include "sheets/read_support.h"

#include <QFile>

#include <freexl.h>

namespace sheets {

namespace {
// Closes the FreeXL handle on every road out, failure included (FreeXL asks for it).
struct Handle {
    // The handle freexl_open fills in; it stays null if opening never sets it, and then nothing is
    // closed.
    const void* value = nullptr;
    ~Handle()
    {
        if (value)
            freexl_close(value);
    }
};

Cell toCell(const FreeXL_CellValue& v)
{
    // Only the text, shared-string, date, datetime and time types carry text_value, and a null
    // pointer becomes empty text, so the other types never read that union member.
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
        // Empty text gives an empty cell, the same as a blank cell, so the trimming in
        // ReadXlsWorkbook can drop it.
        return text.isEmpty() ? Cell() : Cell::fromText(text);
    case FREEXL_CELL_DATE: {
        // A date text that does not parse as yyyy-MM-dd is kept as text rather than lost; the
        // datetime and time cases below do the same with their own patterns.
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
        // Blank cells and any other type give an empty Cell.
        return {};
    }
}

// Sets the failure and returns false, so each check can return its result; code stays 0 for kinds
// that have none.
bool fail(XlsFailure* failure, XlsFailure::Kind kind, qint64 code = 0)
{
    *failure = {kind, code};
    return false;
}
}  // namespace

bool ReadXlsWorkbook(const QString& path, const ReadLimits& limits, QList<Sheet>* sheets, XlsFailure* failure)
{
    // Sheets is cleared first, then filled as each sheet completes, so after a failure it can
    // still hold the sheets read before it.
    sheets->clear();
    Handle handle;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle.value);
    if (opened != FREEXL_OK)
        return fail(failure, XlsFailure::LibraryError, opened);
    unsigned int sheetCount = 0;
    // A failed info call and a workbook of zero sheets both count as NoWorksheet.
    if (freexl_get_info(handle.value, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0)
        return fail(failure, XlsFailure::NoWorksheet);
    qint64 cells = 0;  // of the whole workbook, as the limit counts them
    // Stops below 0xFFFF, so each index fits the unsigned short FreeXL takes, from 0 to 65534.
    for (unsigned int s = 0; s < sheetCount && s < 0xFFFF; ++s) {
        Sheet sheet;
        const char* name = nullptr;
        // Name, selection and dimensions are chained: the first non-OK code skips the remaining
        // calls and is the one reported.
        int rc = freexl_get_worksheet_name(handle.value, static_cast<unsigned short>(s), &name);
        if (rc == FREEXL_OK)
            rc = freexl_select_active_worksheet(handle.value, static_cast<unsigned short>(s));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(handle.value, &rows, &columns);
        if (rc != FREEXL_OK)
            return fail(failure, XlsFailure::LibraryError, rc);
        sheet.name = QString::fromUtf8(name ? name : "");
        if (qint64(rows) > limits.maxRows)
            return fail(failure, XlsFailure::TooManyRows);
        if (columns > limits.maxColumns)
            return fail(failure, XlsFailure::TooManyColumns);
        // Adds each sheet's full rows × columns, empty cells included, so two sheets of 1000 × 20
        // reach 40000 before maxCells is compared; the product is taken in qint64.
        cells += qint64(rows) * columns;
        if (cells > limits.maxCells)
            return fail(failure, XlsFailure::TooManyCells);
        // Rows already passed the maxRows check, so the reservation is bounded by the limit.
        sheet.rows.reserve(rows);
        for (unsigned int r = 0; r < rows; ++r) {
            Row row;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                // Reads from the worksheet made active above.
                rc = freexl_get_cell_value(handle.value, r, c, &value);
                if (rc != FREEXL_OK)
                    return fail(failure, XlsFailure::LibraryError, rc);
                row.append(toCell(value));
            }
            // Trailing empty cells are dropped from each row, while empty cells between values
            // stay to keep column positions.
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
            sheet.rows.append(std::move(row));
        }
        // Only trailing empty rows go; empty rows between values stay so that row numbers hold.
        while (!sheet.rows.isEmpty() && sheet.rows.last().isEmpty())
            sheet.rows.removeLast();
        sheets->append(std::move(sheet));
    }
    *failure = {};
    return true;
}

QString XlsFailureReason(const XlsFailure& failure, const QString& path, const ReadLimits& limits)
{
    // ReadXlsWorkbook itself never sets CannotOpen; an open failure there is LibraryError with
    // FreeXL's code.
    switch (failure.kind) {
    case XlsFailure::None:
        return {};
    case XlsFailure::CannotOpen:
        return ReadReason::cannotOpen(path);
    case XlsFailure::LibraryError:
        return ReadReason::xlsError(int(failure.code));
    case XlsFailure::NoWorksheet:
        return ReadReason::partMissing(QStringLiteral("worksheet"));
    case XlsFailure::TooManyRows:
        return ReadReason::tooManyRows(limits.maxRows);
    case XlsFailure::TooManyColumns:
        return ReadReason::tooManyColumns(limits.maxColumns);
    case XlsFailure::TooManyCells:
        return ReadReason::tooManyCells(limits.maxCells);
    }
    // Any value outside the listed kinds is worded as a damaged file.
    return ReadReason::xlsDamaged();
}

}  // namespace sheets
