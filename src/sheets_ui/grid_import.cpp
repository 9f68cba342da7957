/*
 * Feeds a sheet's records into an editor grid cell by cell, and opens the import wizard for a grid
 * after checking the operator's right to import. Before each write the grid's current cell is
 * moved, so the grid's own cell logic runs as if the value had been typed. A QPointer watches the
 * grid the whole time, so the loop stops if the grid is destroyed during that logic or during the
 * progress callback.
 */
#include "sheets_ui/grid_import.h"

#include "core/rec_user.h"
#include "core/texts.h"
#include "sheets_ui/import_wizard.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"

#include <QLineEdit>
#include <QPointer>

qint64 RunGridImport(TImpStringgrid* grid, const QList<int>& columns, const QList<sheets::MappingRow>& rows,
                     const sheets::Sheet& sheet, const std::function<bool(qint64 done, qint64 total)>& progress)
{
    const QStringList fields = sheets::FieldNames(sheet);
    const qint64 total = sheets::RecordCount(sheet);
    QPointer<TImpStringgrid> guard(grid);
    qint64 done = 0;
    int lastCol = -1;
    // Record i is read from sheet row i + 1. The loop also ends as soon as the guarded grid is
    // gone.
    for (qint64 i = 0; i < total && guard; ++i) {
        const auto values = sheets::GridImportValues(rows, fields, sheet.rows[i + 1]);
        // The row is taken when the record starts: the key cell's logic appends the next row.
        const int row = grid->rowCount() - grid->fixedRows();
        for (const auto& [rowIndex, text] : values) {
            // A mapping row with no grid column (an index past the list) gives -1 and is skipped.
            // A column that is not editable is skipped as well.
            const int col = columns.value(rowIndex, -1);
            if (col < 0 || !grid->isColumnEditable(col))
                continue;
            grid->setCurrentCell(col, row);
            // Moving the current cell runs the logic of the cell just left, and that logic may
            // destroy the grid.
            if (!guard)
                break;
            grid->setCell(col, row, text);
            // An open in-place editor gets the same text, so what it shows matches the cell.
            if (QLineEdit* editor = grid->inplaceEditor())
                editor->setText(text);
            lastCol = col;
        }
        ++done;
        if (progress && !progress(done, total))
            break;
    }
    // Leaving the last cell runs its logic as leaving any other cell did.
    if (guard && lastCol >= 0) {
        const int row = grid->rowCount() - grid->fixedRows();
        // Falls back to the last written column when no listed column is editable. Since lastCol
        // was written, the loop below always finds at least that one.
        int first = lastCol;
        for (int col : columns)
            if (col >= 0 && grid->isColumnEditable(col)) {
                first = col;
                break;
            }
        grid->setCurrentCell(first, row);
    }
    return done;
}

void ImportIntoGrid(TImpStringgrid* grid, QWidget* parent)
{
    if (CurrentUser().NoImporting) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), parent);
        return;
    }
    TFrmImportFromExcel wizard(parent);
    wizard.setGridTarget(grid);
    wizard.exec();
}
