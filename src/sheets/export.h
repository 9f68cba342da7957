#pragma once
// Export of a grid to a file, without the grid: the window hands over its visible columns and a
// way to fetch each row's values; this writes an .xlsx workbook or RFC 4180 text and reports the
// outcome as data (messages already in the user's language).
//
// Both formats are written to a temporary file in the target folder and renamed over the chosen
// name only when complete, so a failed export leaves an existing file as it was. A cancelled
// export keeps the rows written so far and says so.
#include "sheets/sheet_data.h"

#include <QList>
#include <QString>

#include <functional>

namespace sheets {

enum class Align { Left, Right, Center };
enum class ColumnFormat { Text, Number, Date, Time, DateTime };

struct ExportColumn {
    QString title;
    Align align = Align::Left;
    ColumnFormat format = ColumnFormat::Text;
    int decimals = 2;     // Number: the places the number format shows
    // The grid shows a mask ("*****") in place of the value for this operator: the display text
    // is written, never the value behind it.
    bool masked = false;
};

struct ExportCell {
    Cell value;       // the field's value (Empty for NULL)
    QString display;  // what the grid shows
};
using ExportRow = QList<ExportCell>;

struct ExportJob {
    QString path;  // as the operator chose it
    QString sheetName = QStringLiteral("Sheet1");
    QList<ExportColumn> columns;
    qint64 rowCount = 0;
    // Fills `row` with the cells of record `index` (0-based), one per column.
    std::function<void(qint64 index, ExportRow& row)> fetchRow;
    // Called after each written row; returning false cancels (the rows so far are kept).
    std::function<bool(qint64 written, qint64 total)> progress;
};

enum class ExportFormat { Workbook, Text };

struct ExportResult {
    bool ok = false;
    bool cancelled = false;
    qint64 rowsWritten = 0;
    ExportFormat format = ExportFormat::Text;
    QString writtenPath;      // the file that now holds the export
    bool savedAsXlsx = false; // the operator chose ".xls"; the workbook went to the ".xlsx" name
    qint64 shortenedCells = 0; // workbook cells whose text was cut to the most a cell holds
    QString message;          // for the operator: the failure, the cancel, the changed name or the cut texts; empty otherwise
};

// ".xls" and ".xlsx" give a workbook, every other name comma-separated text.
ExportFormat FormatForPath(const QString& path);
// The name written: ".xls" becomes ".xlsx"; others stay.
QString WrittenPath(const QString& chosenPath);

ExportResult ExportToFile(const ExportJob& job);

// The number format's places for a number field by its name, as exported workbooks show them:
// QUANTITY or QTY → quantity decimals, PRICE → price decimals, AMOUNT or TAX → amount decimals,
// anything else 2.
int ExportDecimalsOfField(const QString& fieldName);
// "0.00_)"; 0 places gives one zero.
QString NumberFormatCode(int decimals);

// The number format of a right-aligned string-grid column from the text of its first data row:
// with thousands separators removed, a number gives Number with as many places as it shows after
// its decimal point (at least 1); anything else Text.
ColumnFormat FormatFromSample(const QString& text, int* decimals);

// A file name proposed from a window caption: \ / : * ? " < > | become "-", at most 220 characters.
QString ProposedFileName(const QString& caption);

// One line of RFC 4180 text (without the line end): a value holding a comma, a double quote, CR or
// LF is enclosed in double quotes with its double quotes doubled.
QString CsvLine(const QStringList& values);
// The text a cell contributes to the text export: the display text for a masked column, else the
// value as plain text.
QString TextExportValue(const ExportColumn& column, const ExportCell& cell);

}  // namespace sheets
