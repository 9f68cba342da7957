#pragma once
// ExportToSpreadsheet: the one export of the program's grids. Asks for the file (the proposed name
// is the window's caption), reads what the grid shows and writes it behind the progress window:
// ".xlsx" (and ".xls", written as ".xlsx" and said so) as a workbook, every other name as RFC 4180
// text. A masked column (a price the operator may not see) is written as the grid shows it,
// never with the value behind it.
#include "sheets/export.h"

#include <QList>

class QWidget;
class TDBGridH;
class TImpStringgrid;

// The columns and rows of a list grid as the export writes them: visible columns in the grid's
// order, each record's values and display texts. Reads every row of the list not fetched yet;
// `keepGoing` is asked after each page (false: stops, with the rows so far).
struct GridSnapshot {
    QList<sheets::ExportColumn> columns;
    QList<sheets::ExportRow> rows;
};
GridSnapshot SnapshotOf(TDBGridH* grid, const std::function<bool()>& keepGoing = {});
GridSnapshot SnapshotOf(const TImpStringgrid* grid);

// The entries the windows call. Check the operator's NoExporting restriction first.
void ExportToSpreadsheet(TDBGridH* grid, QWidget* parent = nullptr);
void ExportToSpreadsheet(TImpStringgrid* grid, QWidget* parent = nullptr);
// Rows a window gathered itself (a list that is not a grid), written the same way.
void ExportToSpreadsheet(GridSnapshot snapshot, QWidget* parent);
// The same with rows that are costly to gather (a whole message box): `read` runs only once the
// right is checked and the file chosen; false (it told the user why) writes nothing.
void ExportToSpreadsheet(const std::function<bool(GridSnapshot*)>& read, QWidget* parent);
// Several list grids into one file, one below the other (a list and the lines of its current
// record): the first grid's titles head the sheet, each further grid follows after an empty row
// with its own titles as a row.
void ExportToSpreadsheet(const QList<TDBGridH*>& grids, QWidget* parent = nullptr);
// The snapshot such an export writes.
GridSnapshot CombinedSnapshotOf(const QList<TDBGridH*>& grids, const std::function<bool()>& keepGoing = {});
