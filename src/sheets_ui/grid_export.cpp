/*
 * Turns the program's grids into export jobs and runs them. Each entry checks the NoExporting
 * right and asks for a file, then runExport opens the progress window with a prepare step that
 * builds a GridSnapshot and hands it to fillJob. SnapshotOf reads a list grid's model, fetching
 * the rows not loaded yet in large pages, or a string grid's cells, into typed values plus display
 * texts. It marks a column masked when a display is all asterisks or a password character is set.
 * The job's fetchRow keeps the snapshot alive through a shared pointer.
 */
#include "sheets_ui/grid_export.h"

#include "core/db/result_set.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "sheets_ui/export_progress.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/paged_query_model.h"
#include "shell/ui_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

#include <memory>

namespace {

sheets::Align alignOf(Qt::Alignment alignment)
{
    // Right is checked first, so flags with both right and centre give Right.
    if (alignment & Qt::AlignRight)
        return sheets::Align::Right;
    if (alignment & Qt::AlignHCenter)
        return sheets::Align::Center;
    return sheets::Align::Left;
}

sheets::Cell cellOf(const QVariant& value)
{
    // Null or invalid values become empty cells. Types not listed, e.g. bool, become their
    // toString() text.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return sheets::Cell::fromNumber(value.toDouble());
    case QMetaType::QDate:
        return sheets::Cell::fromDate(value.toDate());
    case QMetaType::QTime:
        return sheets::Cell::fromTime(value.toTime());
    case QMetaType::QDateTime:
        return sheets::Cell::fromDateTime(value.toDateTime());
    default:
        return sheets::Cell::fromText(value.toString());
    }
}

// A display text made only of asterisks over a value that is not: the grid masks the column.
bool isMask(const QString& display, const sheets::Cell& value)
{
    // "***" over the number 12.5 is a mask. "***" over the text "***" is not, since that is the
    // real value. An empty display never is.
    if (display.isEmpty() || display.count(u'*') != display.size())
        return false;
    return !(value.kind == sheets::CellKind::Text && value.text == display);
}

sheets::ColumnFormat formatOfKind(int kind)
{
    switch (db::FieldKind(kind)) {
    case db::FieldKind::Integer:
    case db::FieldKind::Decimal:
    case db::FieldKind::Float:
        return sheets::ColumnFormat::Number;
    case db::FieldKind::Date:
        return sheets::ColumnFormat::Date;
    case db::FieldKind::DateTime:
        return sheets::ColumnFormat::DateTime;
    case db::FieldKind::Time:
        return sheets::ColumnFormat::Time;
    // Every other field kind is exported as text.
    default:
        return sheets::ColumnFormat::Text;
    }
}

QString askFile(QWidget* parent)
{
    // The caption of the window the grid is in: inside the main window's tabs that is the list's
    // own form, not the main window.
    QString caption;
    // Takes the first non-empty title going up from `parent`.
    for (QWidget* w = parent; w && caption.isEmpty(); w = w->parentWidget())
        caption = w->windowTitle();
    const QString proposed = sheets::ProposedFileName(caption) + QStringLiteral(".xlsx");
    const QString chosen = ui::SaveFileName(QString(), proposed,
                                            QStringLiteral("Excel File (*.xlsx);;Excel 97-2003 File (*.xls);;CSV File (*.csv);;Text File (*.txt)"), parent);
    // A name ending in .xls is written as .xlsx: the dialog asked about the .xls file only, so an
    // existing workbook under the other name is not replaced without asking.
    const QString written = sheets::WrittenPath(chosen);
    if (!chosen.isEmpty() && written != chosen && !ui::MayReplaceFile(written, parent))
        return QString();
    // Returns the name the dialog gave, not the written one, and empty when the operator declined
    // to replace the other file.
    return chosen;
}

void tellResult(const sheets::ExportResult& result, QWidget* parent)
{
    // A failure with no message shows nothing; a success shows its message only when there is one.
    if (!result.ok) {
        if (!result.message.isEmpty())
            ui::Message(MessageKind::Error, ErrorTitle(), result.message, parent);
        return;
    }
    if (!result.message.isEmpty())
        ui::Message(MessageKind::Information, InformationTitle(), result.message, parent);
}

bool mayExport(QWidget* parent)
{
    if (!CurrentUser().NoExporting)
        return true;
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), parent);
    return false;
}

void runExport(QWidget* parent, const QString& path, TFrmExportToExcelProc::Prepare prepare)
{
    // The window runs modally on the stack; exec() returns once run() has accepted it.
    TFrmExportToExcelProc window(parent);
    sheets::ExportJob job;
    job.path = path;
    window.setJob(job);
    window.setPrepare(std::move(prepare));
    window.exec();
    // No message when the prepare step ended the export before writing.
    if (!window.endedBeforeWriting())
        tellResult(window.result(), parent);
}

// The job reads its rows from a snapshot the job itself keeps alive.
void fillJob(sheets::ExportJob& job, GridSnapshot snapshot)
{
    auto data = std::make_shared<GridSnapshot>(std::move(snapshot));
    job.columns = data->columns;
    job.rowCount = data->rows.size();
    // Copies the row at `index`; rowCount is the snapshot's size unless the caller sets it
    // afterwards.
    job.fetchRow = [data](qint64 index, sheets::ExportRow& row) { row = data->rows.at(index); };
}

// The file to export to, when the operator may export and chose one; empty otherwise.
QString chosenExportFile(QWidget* parent)
{
    return mayExport(parent) ? askFile(parent) : QString();
}

}  // namespace

// 5,000 rows a page: 100,000 rows take 20 fetches.
constexpr int kExportPageRows = 5000;

GridSnapshot SnapshotOf(TDBGridH* grid, const std::function<bool()>& keepGoing)
{
    GridSnapshot out;
    // A grid without a query model gives an empty snapshot.
    PagedQueryModel* model = grid->queryModel();
    if (!model)
        return out;
    // The rows not fetched yet come in large pages: a list's own pages (a hundred rows) would take
    // a thousand statements for 100,000 rows, each skipping more rows than the one before. Between
    // two pages the window repaints and Cancel is looked at.
    const int pageSize = model->pageSize();
    model->setPageSize(kExportPageRows);
    while (model->canFetchMore(QModelIndex())) {
        const int before = model->rowCount();
        model->fetchMore(QModelIndex());
        // Also stops when a fetch adds no rows, so a model that keeps claiming more cannot loop
        // forever.
        if (model->rowCount() == before || (keepGoing && !keepGoing()))
            break;
    }
    // The list's own page size is restored before the columns are read, whether or not the loop
    // ended early.
    model->setPageSize(pageSize);
    QList<int> cols;
    const QHeaderView* header = grid->horizontalHeader();
    // Columns in the order shown on screen; logicalIndex maps that to the model's column, and
    // hidden ones (width -1) are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int col = header->logicalIndex(visual);
        if (col < 0 || col >= grid->columnCount() || grid->columnWidthOrHidden(col) == -1)
            continue;
        cols.append(col);
        sheets::ExportColumn c;
        c.title = grid->columnTitle(col);
        c.align = alignOf(grid->columnAlignment(col));
        c.format = formatOfKind(model->fieldKind(col));
        // Integer fields get no decimals; other fields take theirs from the field name.
        c.decimals = db::FieldKind(model->fieldKind(col)) == db::FieldKind::Integer ? 0 : sheets::ExportDecimalsOfField(grid->fieldName(col));
        out.columns.append(c);
    }
    const int rows = model->rowCount();
    out.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        sheets::ExportRow row;
        row.reserve(cols.size());
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const int col = cols[i];
            sheets::ExportCell cell{cellOf(model->value(r, col)), model->data(model->index(r, col)).toString()};
            // One masked display in any row marks the whole column.
            if (isMask(cell.display, cell.value))
                out.columns[i].masked = true;
            // The display text shares the value's text where they are the same.
            if (cell.value.kind == sheets::CellKind::Text && cell.display == cell.value.text)
                cell.display = cell.value.text;
            row.append(std::move(cell));
        }
        out.rows.append(std::move(row));
        // Asks every 2,000 rows (after rows 1999, 3999, …); a false answer returns the rows built
        // so far.
        if (keepGoing && r % 2000 == 1999 && !keepGoing())
            break;
    }
    return out;
}

GridSnapshot SnapshotOf(const TImpStringgrid* grid)
{
    GridSnapshot out;
    QList<int> cols;
    // Row 0 holds the titles, so data starts at row 1. Hidden columns (width -1) are skipped.
    for (int c = 0; c < grid->colCount(); ++c) {
        if (grid->colWidth(c) == -1)
            continue;
        cols.append(c);
        sheets::ExportColumn column;
        column.title = grid->cell(c, 0);
        column.align = alignOf(grid->column(c).Alignment);
        column.masked = !grid->column(c).PasswordChar.isNull();
        // A right-aligned column is a number column when its first data row holds a number.
        if (column.align == sheets::Align::Right && grid->rowCount() > 1) {
            int decimals = 0;
            column.format = sheets::FormatFromSample(grid->cell(c, 1), &decimals);
            column.decimals = decimals;
        }
        out.columns.append(column);
    }
    for (int r = 1; r < grid->rowCount(); ++r) {
        sheets::ExportRow row;
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            const QString text = grid->cell(c, r);
            sheets::Cell value = sheets::Cell::fromText(text);
            if (out.columns[i].format == sheets::ColumnFormat::Number) {
                // Trims and drops thousands separators: " 1,234.50 " gives 1234.5. An unreadable
                // text stays text, and a blank one becomes an empty cell.
                QString compact = text.trimmed();
                compact.remove(u',');
                bool ok = false;
                const double number = compact.toDouble(&ok);
                value = ok ? sheets::Cell::fromNumber(number) : (compact.isEmpty() ? sheets::Cell() : value);
            } else if (text.isEmpty()) {
                value = {};
            }
            row.append({value, grid->shownText(c, r)});
        }
        out.rows.append(std::move(row));
    }
    return out;
}

void ExportToSpreadsheet(TDBGridH* grid, QWidget* parent)
{
    if (!parent)
        parent = grid;
    const QString path = chosenExportFile(parent);
    if (path.isEmpty())
        return;
    runExport(parent, path, [grid](sheets::ExportJob& job, const std::function<bool()>& keepGoing) {
        GridSnapshot snapshot = SnapshotOf(grid, keepGoing);
        // A read that ran to the end exports the whole snapshot as it is.
        if (keepGoing()) {
            fillJob(job, std::move(snapshot));
            return true;
        }
        // Cancelled while the rows were read: the rows read so far are written and the operator
        // is told how many of the list's rows that is.
        const qint64 read = snapshot.rows.size();
        // Nothing read: the prepare step ends the export and no file is written.
        if (read == 0)
            return false;
        // At least one more than was read, so the count reports the export as incomplete. With
        // 30,000 of 80,000 rows read, rowCount is 80,000 and the progress below answers false once
        // 30,000 are written.
        const qint64 total = std::max<qint64>(grid->queryModel()->totalRows(), read + 1);
        fillJob(job, std::move(snapshot));
        job.rowCount = total;
        job.progress = [read](qint64 written, qint64) { return written < read; };
        return true;
    });
}

void ExportToSpreadsheet(TImpStringgrid* grid, QWidget* parent)
{
    if (!parent)
        parent = grid;
    const QString path = chosenExportFile(parent);
    if (path.isEmpty())
        return;
    // The string grid's object name names the sheet, or "Sheet1" when it has none.
    const QString sheetName = grid->objectName().isEmpty() ? QStringLiteral("Sheet1") : grid->objectName();
    runExport(parent, path, [grid, sheetName](sheets::ExportJob& job, const std::function<bool()>&) {
        job.sheetName = sheetName;
        fillJob(job, SnapshotOf(grid));
        return true;
    });
}

void ExportToSpreadsheet(GridSnapshot snapshot, QWidget* parent)
{
    const QString path = chosenExportFile(parent);
    if (path.isEmpty())
        return;
    // Held by a shared pointer so copying the prepare function copies no rows. The step moves the
    // rows out, so it works only on its first run.
    auto data = std::make_shared<GridSnapshot>(std::move(snapshot));
    runExport(parent, path, [data](sheets::ExportJob& job, const std::function<bool()>&) {
        fillJob(job, std::move(*data));
        return true;
    });
}

void ExportToSpreadsheet(const std::function<bool(GridSnapshot*)>& read, QWidget* parent)
{
    const QString path = chosenExportFile(parent);
    if (path.isEmpty())
        return;
    auto data = std::make_shared<GridSnapshot>();
    // Runs after the right check and the file choice but before the window opens; false shows no
    // window and writes nothing.
    if (!read(data.get()))
        return;
    runExport(parent, path, [data](sheets::ExportJob& job, const std::function<bool()>&) {
        fillJob(job, std::move(*data));
        return true;
    });
}

GridSnapshot CombinedSnapshotOf(const QList<TDBGridH*>& grids, const std::function<bool()>& keepGoing)
{
    GridSnapshot out;
    for (TDBGridH* grid : grids) {
        GridSnapshot part = SnapshotOf(grid, keepGoing);
        // The first grid with columns or rows becomes the base. A grid that is empty before it
        // adds nothing, not even a blank row.
        if (out.columns.isEmpty() && out.rows.isEmpty()) {
            out = std::move(part);
            continue;
        }
        // The sheet is as wide as its widest grid; the extra columns carry no title of their own.
        while (out.columns.size() < part.columns.size())
            out.columns.append(sheets::ExportColumn{});
        // Fills a row with empty cells up to the sheet's current width. Rows already in the sheet
        // are widened whenever a wider grid arrives.
        const auto padded = [&out](sheets::ExportRow row) {
            while (row.size() < out.columns.size())
                row.append(sheets::ExportCell{});
            return row;
        };
        for (sheets::ExportRow& row : out.rows)
            row = padded(std::move(row));
        out.rows.append(padded({}));
        sheets::ExportRow titles;
        for (const sheets::ExportColumn& c : part.columns)
            titles.append(sheets::ExportCell{sheets::Cell::fromText(c.title), c.title});
        out.rows.append(padded(std::move(titles)));
        // Masks are merged by column position only. Format, decimals and alignment of each column
        // stay those of the first grid.
        for (qsizetype i = 0; i < part.columns.size(); ++i)
            if (part.columns[i].masked)
                out.columns[i].masked = true;
        for (sheets::ExportRow& row : part.rows)
            out.rows.append(padded(std::move(row)));
    }
    return out;
}

void ExportToSpreadsheet(const QList<TDBGridH*>& grids, QWidget* parent)
{
    // An empty list does nothing, not even the file dialog.
    if (grids.isEmpty())
        return;
    if (!parent)
        parent = grids.first();
    const QString path = chosenExportFile(parent);
    if (path.isEmpty())
        return;
    runExport(parent, path, [grids](sheets::ExportJob& job, const std::function<bool()>& keepGoing) {
        fillJob(job, CombinedSnapshotOf(grids, keepGoing));
        // Unlike a single grid, a Cancel while the rows are read writes nothing: the prepare step
        // returns false.
        return keepGoing();
    });
}
