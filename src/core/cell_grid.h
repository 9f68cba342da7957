#pragma once
// A grid of text cells with named columns: the string grid widget and a plain in-memory grid
// both implement it, so rules stated on grid cells (pricing, totals, quantity descriptions, row
// handling) are written once and tested without widgets. Column and row indices count the fixed
// (title) rows and columns, as the grids do.
#include <QList>
#include <QString>
#include <QStringList>

class CellGrid {
public:
    virtual ~CellGrid() = default;

    virtual int colCount() const = 0;
    virtual int rowCount() const = 0;
    virtual void setRowCount(int rows) = 0;
    virtual int fixedRows() const = 0;
    virtual int fixedCols() const = 0;
    virtual QString cell(int col, int row) const = 0;
    virtual void setCell(int col, int row, const QString& text) = 0;
    // Index of the first column whose field name equals `name` (ignoring case), else of the first
    // whose title does; -1 when none.
    virtual int colIndex(const QString& name) const = 0;

    // The cell text; empty outside the grid.
    QString value(int col, int row) const;
    QString value(const QString& fieldName, int row) const { return value(colIndex(fieldName), row); }
    // The cell read with the lenient number parse; 0 when it is no number.
    double floatValue(int col, int row) const;
    double floatValue(const QString& fieldName, int row) const { return floatValue(colIndex(fieldName), row); }

    // A row is empty when its cells in `cols` (all non-fixed columns when empty) are blank.
    bool isRowEmpty(int row, const QList<int>& cols = {}) const;
    // No data rows, or every data row empty.
    bool isAllRowEmpty(const QList<int>& cols = {}) const;
    // Removes every empty data row, keeping the order of the others.
    void deleteEmptyRows(const QList<int>& cols = {});
    // Clears `row` and moves the rows below it up; at least one data row always remains.
    void deleteRow(int row);
    // Adds one cleared row at the end.
    void appendRow();
};

// An in-memory grid with one title row (holding the captions) and no fixed columns.
class PlainGrid : public CellGrid {
public:
    PlainGrid(const QStringList& fieldNames, const QStringList& captions = {}, int dataRows = 1);

    int colCount() const override { return int(m_fieldNames.size()); }
    int rowCount() const override { return int(m_cells.size()); }
    void setRowCount(int rows) override;
    int fixedRows() const override { return 1; }
    int fixedCols() const override { return 0; }
    QString cell(int col, int row) const override;
    void setCell(int col, int row, const QString& text) override;
    int colIndex(const QString& name) const override;

private:
    QStringList m_fieldNames;
    QList<QStringList> m_cells;  // row 0 holds the captions
};
