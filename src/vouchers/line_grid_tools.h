#pragma once
// Searching and sorting the lines of a voucher grid, on the CellGrid interface so that the rules
// are the same for the window's string grid and an in-memory grid.
#include "core/cell_grid.h"

#include <QList>
#include <QString>

// Where a search of the grid stopped.
struct GridSearchResult {
    bool found = false;
    int col = -1;
    int row = -1;
    // The scan went past the last data cell (forward) or the first (backward) before it stopped.
    bool wrapped = false;
};

// Looks at every data cell once (fixed rows and columns skipped, and the columns in `skipCols`),
// in row-major order, starting at the cell after (fromCol, fromRow) and wrapping around at the
// end; backwards from the cell before it when `forward` is false. A cell matches when it contains
// `text`, compared upper-cased unless `caseSensitive`. An empty text matches nothing.
GridSearchResult FindInGrid(const CellGrid& grid, int fromCol, int fromRow, const QString& text, bool forward,
                            bool caseSensitive, const QList<int>& skipCols = {});

// One key of a sort: a column and its direction.
struct SortKey {
    int col = -1;
    bool descending = false;
};

// Orders the data rows by the keys in turn (the second decides only between rows equal in the
// first, the third between rows equal in both), comparing cells as text without regard to case, so
// "10" comes before "9". Rows whose cells are all blank keep their place after the others. Whole
// rows move, column 0 included. Keys with a column outside the grid are ignored.
void SortRows(CellGrid& grid, const QList<SortKey>& keys);
