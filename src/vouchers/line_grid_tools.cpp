/*
 * FindInGrid walks the data cells of a CellGrid from a starting cell, one step at a time with
 * wrap-around, and returns the first cell containing a text. SortRows copies the non-blank data
 * rows out as whole rows of text, orders them by a list of column keys and writes them back, with
 * the blank rows after them. Both read the fixed row and column counts from the grid, so fixed
 * cells are never searched or moved.
 */
#include "vouchers/line_grid_tools.h"

#include <QStringList>

GridSearchResult FindInGrid(const CellGrid& grid, int fromCol, int fromRow, const QString& text, bool forward,
                            bool caseSensitive, const QList<int>& skipCols)
{
    GridSearchResult result;
    const int firstCol = grid.fixedCols(), firstRow = grid.fixedRows();
    const int cols = grid.colCount() - firstCol, rows = grid.rowCount() - firstRow;
    if (text.isEmpty() || cols <= 0 || rows <= 0)
        return result;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Cells are numbered in row-major order over the data area; the scan starts next to the
    // current cell (a current cell outside the data area counts as the first one).
    const int total = cols * rows;
    int at = 0;
    if (fromCol >= firstCol && fromCol < grid.colCount() && fromRow >= firstRow && fromRow < grid.rowCount())
        at = (fromRow - firstRow) * cols + (fromCol - firstCol);
    const int step = forward ? 1 : -1;
    // The loop runs exactly total times, so each data cell, the starting cell last, is tested once
    // and an endless loop is impossible.
    for (int n = 0; n < total; ++n) {
        at += step;
        if (at >= total) {
            at = 0;
            result.wrapped = true;
        } else if (at < 0) {
            at = total - 1;
            result.wrapped = true;
        }
        // Converts the linear index back to grid coordinates. With 3 data columns, at 5 becomes
        // data column 2 in data row 1.
        const int col = firstCol + at % cols;
        const int row = firstRow + at / cols;
        // skipCols holds absolute grid column indexes, fixed columns included, not data-area
        // offsets.
        if (skipCols.contains(col))
            continue;
        if (grid.cell(col, row).contains(text, cs)) {
            result.found = true;
            result.col = col;
            result.row = row;
            return result;
        }
    }
    return result;
}

namespace {

// Copies every column of the row, fixed columns included, so the sort's keys index the real grid
// columns.
QStringList rowCells(const CellGrid& grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid.colCount(); ++c)
        cells.append(grid.cell(c, row));
    return cells;
}

void putRow(CellGrid& grid, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        grid.setCell(c, row, cells.at(c));
}

}  // namespace

void SortRows(CellGrid& grid, const QList<SortKey>& keys)
{
    QList<SortKey> valid;
    for (const SortKey& k : keys)
        if (k.col >= 0 && k.col < grid.colCount())
            valid.append(k);
    if (valid.isEmpty())
        return;
    // Blank rows stay behind the lines.
    QList<QStringList> lines, blank;
    // The blank rows keep their relative order because they are only appended here and never
    // sorted.
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
        if (grid.isRowEmpty(row))
            blank.append(rowCells(grid, row));
        else
            lines.append(rowCells(grid, row));
    }
    // A later key decides only when every earlier key compared equal. Two rows equal in all keys
    // are not before each other. Comparison is text-based: "10" precedes "9" because '1' sorts
    // before '9'.
    auto before = [&valid](const QStringList& a, const QStringList& b) {
        for (const SortKey& k : valid) {
            const int c = a.at(k.col).compare(b.at(k.col), Qt::CaseInsensitive);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    };
    // Selection sort: each position takes the first of the remaining rows that no other precedes.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        int best = i;
        for (int j = i + 1; j < lines.size(); ++j)
            if (before(lines.at(j), lines.at(best)))
                best = j;
        // The swap can move a row past others that compare equal, so rows equal in every key can
        // change their relative order.
        if (best != i)
            lines.swapItemsAt(i, best);
    }
    // Sorted lines fill the first data rows and the blank rows follow. The row count is unchanged,
    // so each row is overwritten exactly once.
    int row = grid.fixedRows();
    for (const QStringList& cells : lines)
        putRow(grid, row++, cells);
    for (const QStringList& cells : blank)
        putRow(grid, row++, cells);
}
