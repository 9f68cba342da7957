/*
 * Implements CellGrid's shared row rules on top of its virtual size, cell and column-index
 * primitives, plus PlainGrid, which supplies those primitives from one QStringList per row. The
 * base methods touch cells only through cell/setCell and change size only through setRowCount, so
 * the same code runs on any subclass. PlainGrid keeps row 0 as the caption row and never shrinks
 * below it.
 */
#include "core/cell_grid.h"

#include "core/number_text.h"

QString CellGrid::value(int col, int row) const
{
    // This bounds check guards cell(), which PlainGrid reads with at(). The -1 that colIndex
    // returns for an unknown name also lands here and gives empty text.
    if (col < 0 || row < 0 || col >= colCount() || row >= rowCount())
        return QString();
    return cell(col, row);
}

double CellGrid::floatValue(int col, int row) const
{
    return TextToNumberDef(value(col, row), 0);
}

bool CellGrid::isRowEmpty(int row, const QList<int>& cols) const
{
    QString text;
    // With no columns given, fixed columns are skipped. Cells are joined before trimming, so a row
    // whose cells are blank or spaces only counts as empty.
    if (cols.isEmpty()) {
        for (int c = fixedCols(); c < colCount(); ++c)
            text += value(c, row);
    } else {
        for (int c : cols)
            text += value(c, row);
    }
    return text.trimmed().isEmpty();
}

bool CellGrid::isAllRowEmpty(const QList<int>& cols) const
{
    for (int r = fixedRows(); r < rowCount(); ++r)
        if (!isRowEmpty(r, cols))
            return false;
    return true;
}

void CellGrid::deleteEmptyRows(const QList<int>& cols)
{
    int r = fixedRows();
    while (r < rowCount()) {
        if (!isRowEmpty(r, cols)) {
            ++r;
            continue;
        }
        // Moves every row below up by one, then drops the last row, which now repeats the one
        // above it. r is not advanced, so the row just moved into r is tested next.
        for (int below = r; below + 1 < rowCount(); ++below)
            for (int c = 0; c < colCount(); ++c)
                setCell(c, below, cell(c, below + 1));
        setRowCount(rowCount() - 1);
    }
}

void CellGrid::deleteRow(int row)
{
    if (row < fixedRows() || row >= rowCount())
        return;
    for (int c = 0; c < colCount(); ++c)
        setCell(c, row, QString());
    // Copying each lower row up and then clearing it leaves the last row empty. Example: a title
    // row plus 3 data rows, deleteRow(1): rows 2 and 3 move to 1 and 2, and the row count becomes
    // 3. With a single data row the count is kept and that row just stays cleared.
    for (int r = row; r + 1 < rowCount(); ++r) {
        for (int c = 0; c < colCount(); ++c) {
            setCell(c, r, cell(c, r + 1));
            setCell(c, r + 1, QString());
        }
    }
    if (rowCount() - fixedRows() > 1)
        setRowCount(rowCount() - 1);
}

void CellGrid::appendRow()
{
    setRowCount(rowCount() + 1);
    for (int c = 0; c < colCount(); ++c)
        setCell(c, rowCount() - 1, QString());
}

// Captions are padded with empty texts, or cut, to the number of field names, so the title row
// always has colCount cells.
PlainGrid::PlainGrid(const QStringList& fieldNames, const QStringList& captions, int dataRows) : m_fieldNames(fieldNames)
{
    QStringList titles = captions;
    while (titles.size() < fieldNames.size())
        titles.append(QString());
    m_cells.append(titles.mid(0, fieldNames.size()));
    setRowCount(1 + dataRows);
}

void PlainGrid::setRowCount(int rows)
{
    // The title row always stays, even for zero or negative counts; each new row gets one empty
    // text per field.
    rows = std::max(rows, 1);
    while (m_cells.size() > rows)
        m_cells.removeLast();
    while (m_cells.size() < rows)
        m_cells.append(QStringList(m_fieldNames.size()));
}

QString PlainGrid::cell(int col, int row) const
{
    return m_cells.at(row).at(col);
}

void PlainGrid::setCell(int col, int row, const QString& text)
{
    if (row >= 0 && row < rowCount() && col >= 0 && col < colCount())
        m_cells[row][col] = text;
}

// Field names are searched before captions, so a caption equal to another column's field name
// still finds that other column.
int PlainGrid::colIndex(const QString& name) const
{
    for (int c = 0; c < colCount(); ++c)
        if (m_fieldNames.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    for (int c = 0; c < colCount(); ++c)
        if (m_cells.at(0).at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}
