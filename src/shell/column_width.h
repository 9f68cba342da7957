#pragma once
// Column widths as the layout files and the column dialogs write them: a negative width (stored
// as -1) is a hidden column. Both grid kinds read and set widths through these two.
#include <QTableView>

inline int ColumnWidthOrHidden(const QTableView& view, int col)
{
    return view.isColumnHidden(col) ? -1 : view.columnWidth(col);
}

inline void SetColumnWidthOrHidden(QTableView& view, int col, int width)
{
    if (width < 0) {
        view.setColumnHidden(col, true);
        return;
    }
    view.setColumnHidden(col, false);
    view.setColumnWidth(col, width);
}
