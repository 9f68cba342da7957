// The export of a 100,000-row list to .xlsx: the export routine (the list's rows fetched one by one,
// the masked column's display text, fitted widths, a temporary file renamed over the target, a
// progress call per row) against bare libxlsxwriter writing the same cells, the header bold and
// centred and each column's alignment and number format, straight from the same data. Also prints
// the longest pause between two progress calls. Prints "export: ratio=R" (lower is better).
// BENCH_EXPORT_ROWS overrides the row count.
#include "bench_support.h"
#include "sheets/export.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// The number of runs each side gets from RunAlternating, and the count printed with the medians.
constexpr int kRuns = 5;

// A list as the item list would hand it over: code, name, specification, unit, purchase price (masked for
// this operator), selling price, quantity, date.
QList<sheets::ExportRow> listRows(qint64 rows)
{
    QList<sheets::ExportRow> out;
    // Reserving avoids regrowing a list of 100,000 rows while it is built.
    out.reserve(rows);
    // A text cell whose stored value and display text are the same string.
    auto text = [](const QString& t) { return sheets::ExportCell{sheets::Cell::fromText(t), t}; };
    for (qint64 i = 0; i < rows; ++i) {
        // The values cycle with i. For i = 1234: price 234.25, selling price 1234 × 1.5 = 1851,
        // quantity 1234 % 37 = 13.
        const double price = (i % 1000) + 0.25, selling = (i % 2000) * 1.5, qty = i % 37;
        // Codes are padded to seven digits (i = 42 gives P0000042). Names contain a comma and
        // double quotes. The purchase price keeps its number but shows the mask "*****", and the
        // date cell has no display text.
        out.append({text(QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0'))),
                    text(QStringLiteral("螺丝 M%1 镀锌, \"粗\"").arg(i % 50)),
                    text(QStringLiteral("%1 x %2").arg(i % 7).arg(i % 13)),
                    text(QStringLiteral("个")),
                    {sheets::Cell::fromNumber(price), QStringLiteral("*****")},
                    {sheets::Cell::fromNumber(selling), QString::number(selling, 'f', 2)},
                    {sheets::Cell::fromNumber(qty), QString::number(qty, 'f', 2)},
                    {sheets::Cell::fromDate(QDate(2026, 1, 1).addDays(i % 365)), QString()}});
    }
    return out;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows = qEnvironmentVariableIsSet("BENCH_EXPORT_ROWS") ? qEnvironmentVariableIntValue("BENCH_EXPORT_ROWS") : 100000;
    // The data is built before any timing starts, so creating it is not measured on either side.
    const QList<sheets::ExportRow> data = listRows(rows);
    // The number after each format, 4 or 2, matches the decimals in the bare side's codes
    // "0.0000_)" and "0.00_)". The last flag is true only for the purchase-price column, whose
    // display is the mask.
    const QList<sheets::ExportColumn> columns = {
        {QStringLiteral("编号"), sheets::Align::Left, sheets::ColumnFormat::Text, 0, false},
        {QStringLiteral("名称"), sheets::Align::Left, sheets::ColumnFormat::Text, 0, false},
        {QStringLiteral("规格"), sheets::Align::Left, sheets::ColumnFormat::Text, 0, false},
        {QStringLiteral("单位"), sheets::Align::Center, sheets::ColumnFormat::Text, 0, false},
        {QStringLiteral("进价"), sheets::Align::Right, sheets::ColumnFormat::Number, 4, true},
        {QStringLiteral("售价"), sheets::Align::Right, sheets::ColumnFormat::Number, 2, false},
        {QStringLiteral("数量"), sheets::Align::Right, sheets::ColumnFormat::Number, 2, false},
        {QStringLiteral("日期"), sheets::Align::Left, sheets::ColumnFormat::Date, 0, false},
    };
    QTemporaryDir dir;

    // Returns the export time in milliseconds, or -1 when the export fails or writes fewer rows
    // than asked.
    auto ours = [&]() -> double {
        sheets::ExportJob job;
        job.path = dir.filePath(QStringLiteral("list.xlsx"));
        job.columns = columns;
        job.rowCount = rows;
        // Each row is copied out of `data` by index, as a list would hand its rows over one at a
        // time.
        job.fetchRow = [&data](qint64 i, sheets::ExportRow& row) { row = data[i]; };
        QElapsedTimer gap;
        qint64 longestGap = 0;
        // gap.restart() returns the time since the previous call and starts counting again. The
        // largest value is the longest pause the export left between two progress calls. The
        // callback returns true every time.
        job.progress = [&](qint64, qint64) {
            longestGap = std::max(longestGap, gap.restart());
            return true;
        };
        QElapsedTimer t;
        t.start();
        // Started together with `t`, so the first pause is counted from the start of the export.
        gap.start();
        const sheets::ExportResult result = sheets::ExportToFile(job);
        // nsecsElapsed()/1e6 keeps fractions of a millisecond.
        const double ms = t.nsecsElapsed() / 1e6;
        if (!result.ok || result.rowsWritten != rows) {
            std::fprintf(stderr, "export: %s\n", qPrintable(result.message));
            return -1;
        }
        std::printf("  export %.0f ms, longest pause between progress calls %lld ms\n", ms, static_cast<long long>(longestGap));
        return ms;
    };
    auto bare = [&]() -> double {
        // encodeName gives the local 8-bit form of the path, which the C library opens.
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("bare.xlsx")));
        QElapsedTimer t;
        t.start();
        lxw_workbook* book = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* header = workbook_add_format(book);
        format_set_bold(header);
        format_set_align(header, LXW_ALIGN_CENTER);
        std::vector<lxw_format*> formats;
        // Both tables are indexed by column, so each must have one entry for each of the eight
        // columns.
        const char* codes[] = {"@", "@", "@", "@", "0.0000_)", "0.00_)", "0.00_)", "yyyy-mm-dd;@"};
        const uint8_t aligns[] = {LXW_ALIGN_LEFT, LXW_ALIGN_LEFT, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER,
                                  LXW_ALIGN_RIGHT, LXW_ALIGN_RIGHT, LXW_ALIGN_RIGHT, LXW_ALIGN_LEFT};
        for (int c = 0; c < columns.size(); ++c) {
            lxw_format* f = workbook_add_format(book);
            format_set_num_format(f, codes[c]);
            format_set_align(f, aligns[c]);
            formats.push_back(f);
            // Every column gets a fixed width of 12, where the export routine fits widths to the
            // content.
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 12, f);
            // Titles go in row 0 with the bold, centred format, which is why data rows are written
            // at r + 1.
            worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), header);
        }
        for (qint64 r = 0; r < rows; ++r) {
            const sheets::ExportRow& row = data[r];
            for (int c = 0; c < row.size(); ++c) {
                // Column 4 is written as its display text, the mask, rather than the hidden
                // number, so both workbooks contain the same cells.
                const sheets::Cell& cell = c == 4 ? sheets::Cell::fromText(row[c].display) : row[c].value;
                lxw_format* f = formats[size_t(c)];
                if (cell.kind == sheets::CellKind::Number) {
                    worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.number, f);
                } else if (cell.kind == sheets::CellKind::Date) {
                    const QDate d = cell.dateTime.date();
                    // Dates are written with a time of midnight, in the column's yyyy-mm-dd
                    // format.
                    lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, lxw_row_t(r + 1), lxw_col_t(c), &dt, f);
                } else {
                    worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.text.toUtf8().constData(), f);
                }
            }
        }
        // workbook_close writes the file to disk. Its time is counted, and any error is only
        // checked after the timer is read.
        const lxw_error e = workbook_close(book);
        const double ms = t.nsecsElapsed() / 1e6;
        if (e != LXW_NO_ERROR) {
            std::fprintf(stderr, "export: bare libxlsxwriter: %s\n", lxw_strerror(e));
            return -1;
        }
        std::printf("  bare libxlsxwriter %.0f ms\n", ms);
        return ms;
    };

    double o = 0, b = 0;
    // When RunAlternating reports failure, the bench exits with 1 and prints no ratio.
    if (!RunAlternating(kRuns, ours, bare, &o, &b))
        return 1;
    std::printf("median of %d runs over %lld rows: export %.0f ms, bare libxlsxwriter %.0f ms\n", kRuns,
                static_cast<long long>(rows), o, b);
    // BENCH_EXPORT_KEEP=folder keeps both workbooks there to compare them.
    if (const QString keep = qEnvironmentVariable("BENCH_EXPORT_KEEP"); !keep.isEmpty()) {
        // QFile::copy does not overwrite a file that already exists, so an earlier copy in `keep`
        // stays in place.
        QFile::copy(dir.filePath(QStringLiteral("list.xlsx")), keep + QStringLiteral("/list.xlsx"));
        QFile::copy(dir.filePath(QStringLiteral("bare.xlsx")), keep + QStringLiteral("/bare.xlsx"));
    }
    // The export time is divided by the bare library's time. For example, 900 ms against 600 ms
    // prints ratio=1.50.
    std::printf("export: ratio=%.2f\n", o / b);
    return 0;
}
