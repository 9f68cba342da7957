/*
 * Writes one worksheet through libxlsxwriter. open() creates the workbook, a sheet with a cleaned
 * name, the bold header row and one cell format per column. writeRow() then writes each row below
 * it by the cell's kind, or as the display text for masked columns. close() sets each column's
 * width from the widest text noted and only then has libxlsxwriter write the file. note() and the
 * fixed date widths keep m_widths current as rows arrive, so no second pass is needed. Text passes
 * through WorkbookCellText, which escapes underscore sequences and cuts at the cell limit,
 * counting the cut cells.
 */
#include "sheets/xlsx_writer.h"

#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>

namespace sheets {

namespace {
// The last zero-based row index of a worksheet (1,048,576 rows). Row 0 holds the titles, so at
// most 1,048,575 data rows fit.
constexpr quint32 lastRow = 1'048'575;
// The most a cell holds; WorkbookCellText counts UTF-16 units against it.
constexpr int maxStringLength = 32'767;

QString errorText(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

lxw_datetime toLxw(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The milliseconds ride along as a fraction of the second, e.g. 8:30:15.250 gives seconds
    // 15.25, so they are not dropped.
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

// Only the Number case uses `storage`. The caller must keep it alive until format_set_num_format
// has taken the text; the other cases return string literals.
const char* formatCode(const ExportColumn& column, QByteArray* storage)
{
    switch (column.format) {
    case ColumnFormat::Number:
        *storage = NumberFormatCode(column.decimals).toLatin1();
        return storage->constData();
    case ColumnFormat::Date:
        return "yyyy-mm-dd;@";
    case ColumnFormat::Time:
        return "h:mm:ss;@";
    case ColumnFormat::DateTime:
        return "yyyy-mm-dd h:mm:ss;@";
    case ColumnFormat::Text:
        return "@";
    }
    return "@";
}

uint8_t alignment(Align a)
{
    // Any alignment other than Right or Center is written left-aligned.
    return a == Align::Right ? LXW_ALIGN_RIGHT : a == Align::Center ? LXW_ALIGN_CENTER : LXW_ALIGN_LEFT;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether an "_xHHHH_" starts at `at`: how the format writes a character XML cannot carry, so
// readers (Excel, the program's own) turn such text into that character.
bool startsEscape(const QString& text, qsizetype at)
{
    // The escape spans seven units, at to at+6, so at+6 must be a valid index. For "_x0041_" (size
    // 7) at 0, 6 < 7 passes; a trailing "_x004" fails.
    if (at + 6 >= text.size() || text[at] != u'_' || (text[at + 1] != u'x' && text[at + 1] != u'X') || text[at + 6] != u'_')
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i)
        if (!isHexDigit(text[i]))
            return false;
    return true;
}

// Writes a text cell as WorkbookCellText gives it, counting the cut ones in `shortened`.
lxw_error writeString(lxw_worksheet* sheet, quint32 row, int column, const QString& text, lxw_format* format, qint64* shortened)
{
    bool cut = false;
    const QByteArray bytes = WorkbookCellText(text, &cut).toUtf8();
    *shortened += cut ? 1 : 0;
    return worksheet_write_string(sheet, row, lxw_col_t(column), bytes.constData(), format);
}
}  // namespace

// A fast path returns the text unchanged when it is short enough and holds no "_x" in any case.
// Otherwise the text is copied piece by piece. A surrogate pair is one piece, so it is never
// split. At an escape start only the underscore becomes "_x005F_", and i moves one unit, so
// "x0041_" follows as it is: "_x0041_" becomes "_x005F_x0041_", 13 units.
QString WorkbookCellText(const QString& text, bool* cut)
{
    static const QString escapedUnderscore = QStringLiteral("_x005F_");
    *cut = false;
    if (text.size() <= maxStringLength && !text.contains(QLatin1StringView("_x"), Qt::CaseInsensitive))
        return text;  // the usual cell
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), maxStringLength));
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView piece = startsEscape(text, i) ? QStringView(escapedUnderscore) : QStringView(text).mid(i, pair ? 2 : 1);
        // The limit applies to the text as written, escapes included. A piece that does not fit
        // whole ends the copy, so no half pair or half escape is written, and nothing after it is
        // kept.
        if (out.size() + piece.size() > maxStringLength) {
            *cut = true;
            break;
        }
        out += piece;
        i += pair ? 2 : 1;
    }
    return out;
}

// Measures each line between '\n' and keeps the widest. For "ab\n漢字x" the lines give 2 and 5, so
// the result is 5. The ranges cover the Hangul, CJK and fullwidth blocks. A high surrogate counts
// two and its low half zero, so every character outside the BMP counts two.
int DisplayWidth(const QString& text)
{
    int width = 0, longest = 0;
    for (const QChar c : text) {
        if (c == u'\n') {
            longest = std::max(longest, width);
            width = 0;
            continue;
        }
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
                          || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
                          || (u >= 0xFFE0 && u <= 0xFFE6) || c.isHighSurrogate();
        width += c.isLowSurrogate() ? 0 : wide ? 2 : 1;
    }
    return std::max(longest, width);
}

XlsxWriter::~XlsxWriter()
{
    // Also reached when open() failed after workbook_new succeeded, since m_workbook stays set
    // until close().
    if (m_workbook) {
        // Abandoned without close(): libxlsxwriter only writes on close, so write and discard.
        workbook_close(m_workbook);
    }
}

bool XlsxWriter::open(const QString& path, const QString& sheetName, const QList<ExportColumn>& columns, QString* error)
{
    // libxlsxwriter keeps the name's pointer until it writes the file in workbook_close().
    m_fileName = QFile::encodeName(path);
    m_workbook = workbook_new(m_fileName.constData());
    if (!m_workbook) {
        *error = QStringLiteral("cannot create the workbook");
        return false;
    }
    // A sheet name may not hold []:*?/\ and has at most 31 characters.
    QString name = sheetName;
    // Each forbidden character becomes '-', e.g. "a/b:c" becomes "a-b-c"; the cut to 31 follows
    // the replacement.
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        name.replace(c, u'-');
    name = name.left(31);
    m_sheetName = name.toUtf8();
    // With no name, libxlsxwriter picks its default sheet name.
    m_sheet = workbook_add_worksheet(m_workbook, name.isEmpty() ? nullptr : m_sheetName.constData());
    // If the cleaned name is refused, the sheet is added under the default name instead.
    if (!m_sheet)
        m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    m_header = workbook_add_format(m_workbook);
    format_set_bold(m_header);
    format_set_align(m_header, LXW_ALIGN_CENTER);
    m_columns = columns;
    // Column formats, zero widths and header cells are built in the same order, so index c matches
    // across m_columns, m_formats and m_widths. Titles count toward shortenedCells too.
    for (int c = 0; c < columns.size(); ++c) {
        lxw_format* f = workbook_add_format(m_workbook);
        QByteArray storage;
        format_set_num_format(f, formatCode(columns[c], &storage));
        format_set_align(f, alignment(columns[c].align));
        m_formats.append(f);
        m_widths.append(0);
        const lxw_error e = writeString(m_sheet, 0, c, columns[c].title, m_header, &m_shortenedCells);
        if (e != LXW_NO_ERROR) {
            *error = errorText(e);
            return false;
        }
        note(c, columns[c].title);
    }
    return true;
}

void XlsxWriter::note(int column, const QString& text)
{
    // DisplayWidth gives at most two per UTF-16 unit. So when size*2 does not exceed the width so
    // far, the text cannot widen the column and the scan is skipped: width 20 skips any 10-unit
    // text.
    if (text.size() * 2 > m_widths[column])  // a cheap bound first: most cells are short
        m_widths[column] = std::max(m_widths[column], DisplayWidth(text));
}

bool XlsxWriter::writeRow(const ExportRow& row, QString* error)
{
    if (m_row >= lastRow) {
        *error = QStringLiteral("more than %1 rows").arg(lastRow);
        return false;
    }
    // Incremented before writing, so the first data row is 1, below the titles in row 0.
    ++m_row;
    // Cells past the shorter of the column list and the row are ignored; a short row leaves its
    // last cells blank.
    for (int c = 0; c < m_columns.size() && c < row.size(); ++c) {
        const ExportColumn& column = m_columns[c];
        const ExportCell& cell = row[c];
        lxw_format* f = m_formats[c];
        lxw_error e = LXW_NO_ERROR;
        // A masked column writes only the display text, never the value behind it. An empty
        // display writes nothing.
        if (column.masked) {
            if (!cell.display.isEmpty())
                e = writeString(m_sheet, m_row, c, cell.display, f, &m_shortenedCells);
            note(c, cell.display);
        } else {
            switch (cell.value.kind) {
            case CellKind::Empty:
                // An empty cell writes nothing and leaves the width as it is.
                break;
            case CellKind::Number:
                e = worksheet_write_number(m_sheet, m_row, lxw_col_t(c), cell.value.number, f);
                note(c, cell.display);  // what the grid shows is what the column must fit
                break;
            case CellKind::Date:
            case CellKind::Time:
            case CellKind::DateTime: {
                lxw_datetime dt = toLxw(cell.value.dateTime);
                if (cell.value.kind == CellKind::Time)
                    dt.year = dt.month = dt.day = 0;  // libxlsxwriter's time of day without a date
                e = worksheet_write_datetime(m_sheet, m_row, lxw_col_t(c), &dt, f);
                // "2026-05-01", "8:30:00", "2026-05-01 8:30:00": a fixed width, no text needed
                m_widths[c] = std::max(m_widths[c], cell.value.kind == CellKind::Date ? 10 : cell.value.kind == CellKind::Time ? 8 : 19);
                break;
            }
            case CellKind::Text:
                e = writeString(m_sheet, m_row, c, cell.value.text, f, &m_shortenedCells);
                note(c, cell.value.text);
                break;
            }
        }
        if (e != LXW_NO_ERROR) {
            *error = errorText(e);
            return false;
        }
    }
    return true;
}

bool XlsxWriter::close(QString* error)
{
    // Returns false without setting `error` when there is no workbook: never opened, or already
    // closed.
    if (!m_workbook)
        return false;
    for (int c = 0; c < m_columns.size(); ++c)
        worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(m_widths[c] + 2, 8, 80), m_formats[c]);
    const lxw_error e = workbook_close(m_workbook);
    // Cleared before the result is checked, so the destructor never closes the workbook a second
    // time, even after a failure.
    m_workbook = nullptr;
    if (e != LXW_NO_ERROR) {
        *error = errorText(e);
        return false;
    }
    return true;
}

}  // namespace sheets
