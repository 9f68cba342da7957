#pragma once
// The grid import: source records typed into an editor grid through the grid's own cell logic.
// For each record and each mapped column the grid's current cell moves to that column in the
// grid's last row (the owner's cell logic runs on the cell left: look-ups, prices, totals, and
// the new empty row after a filled key cell), then the cell gets the source text. At the end the
// current cell moves once more, so the last cell's logic runs too.
#include "sheets/import_mapping.h"
#include "sheets/sheet_data.h"

#include <functional>

class QWidget;
class TImpStringgrid;

// `columns[i]` is the grid column of mapping row i. `progress` is called after each record;
// returning false stops after it. Returns the records typed in.
qint64 RunGridImport(TImpStringgrid* grid, const QList<int>& columns, const QList<sheets::MappingRow>& rows,
                     const sheets::Sheet& sheet, const std::function<bool(qint64 done, qint64 total)>& progress);

// The import buttons of editor grids and of the voucher: the wizard with the grid's columns as
// mapping rows and no overwrite box. Checks the operator's NoImporting restriction.
void ImportIntoGrid(TImpStringgrid* grid, QWidget* parent);
