#pragma once
// TImpStringgrid: the editable string grid of the note lines, the master-data editors' lists,
// the totals rows and the import mapping. A QTableWidget whose horizontal header shows the title
// row: grid row 0 is that title row (a fixed row), so grid indices count it as the original did
// (cell(c, 0) is the title of column c; data rows start at 1). Columns carry field names, edit
// styles (simple, ellipsis, pick list), read-only and hidden state (width -1).
#include "core/cell_grid.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTableWidget>

class QStyledItemDelegate;
class TPopupListbox;

enum class ButtonStyle { cbsNone, cbsEllipsis, cbsPicklist };

struct TImpColumnTitle {
    QString Caption;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QFont Font;
    QColor Color;
};

struct TImpColumn {
    QString FieldName;
    TImpColumnTitle Title;
    Qt::Alignment Alignment = Qt::AlignLeft;
    ButtonStyle buttonStyle = ButtonStyle::cbsNone;
    QStringList PickList;
    int DropDownRows = 7;
    bool ReadOnly = false;
    QColor Color;   // invalid: the grid's colour
    QFont Font;     // the grid's font unless changed
    QChar PasswordChar;  // null: none; "*" masks the cell
};

class TImpStringgrid : public QTableWidget, public CellGrid {
    Q_OBJECT
public:
    explicit TImpStringgrid(QWidget* parent = nullptr);

    // --- CellGrid (grid indices: row 0 is the title row)
    int colCount() const override;
    int rowCount() const override;
    void setRowCount(int rows) override;  // counts the title row
    int fixedRows() const override { return 1; }
    int fixedCols() const override { return fixedCols_; }
    QString cell(int col, int row) const override;
    void setCell(int col, int row, const QString& text) override;
    int colIndex(const QString& name) const override { return ToColIndex(name); }

    void setColCount(int count);  // adds or removes columns at the end
    void setFixedCols(int count);  // leading columns shown like titles and never edited

    TImpColumn& column(int col);
    const TImpColumn& column(int col) const;
    // Applies a changed column (title, alignment, fonts, colours, read-only) to the view.
    void columnChanged(int col);

    // Column width in pixels; -1 = hidden.
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    int defaultRowHeight() const;
    void setDefaultRowHeight(int height);
    bool autoColumnWidth() const { return autoColumnWidth_; }
    void setAutoColumnWidth(bool on);

    // Grid indices of the current cell.
    int currentCol() const;
    int currentRow() const;
    void setCurrentCell(int col, int row);

    QString SGColumnCommaTextIdent;  // language key of the column captions ("xsdcolumn")
    QString CurrentValue;            // the value last taken from a pick list

    void InitGrid(const QStringList& captions, const QList<int>& editStyles, const QList<Qt::Alignment>& alignments);
    int ToColIndex(const QString& fieldName) const;
    QString GetValue(int col, int row) const { return value(col, row); }
    QString GetValue(const QString& fieldName, int row) const { return value(fieldName, row); }
    double GetFloatValue(int col, int row) const { return floatValue(col, row); }
    double GetFloatValue(const QString& fieldName, int row) const { return floatValue(fieldName, row); }
    void SetValue(int col, int row, const QString& text) { setCell(col, row, text); }
    void AppendRow() { appendRow(); }
    void DeleteCurrentRow() { deleteRow(currentRow()); }
    void DeleteEmptyRow(const QList<int>& cols = {}) { deleteEmptyRows(cols); }
    bool IsAllRowEmpty(const QList<int>& cols = {}) const { return isAllRowEmpty(cols); }
    void HideMoneyColumn(const QList<int>& cols);
    void SetColumnReadOnly(const QList<int>& cols, bool colourIt);
    // Moves to the next (previous) visible editable cell, wrapping to the next (previous) row;
    // stays on the cell when no other column qualifies.
    void PerformNext();
    void PerformPrior();

    // Opens the pick list of the current cell (as Alt+Down does); for tests and keyboard users.
    void openPickList();
    TPopupListbox* pickListWidget() const { return pickList_; }

Q_SIGNALS:
    void OnEditButtonClick();
    void OnPicklistDropdown(int col, int row, QStringList& pickList);
    void OnPickListSelect();
    void OnCellGotFocus(int col, int row);
    void OnCellLostFocus(int col, int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class ImpGridDelegate;
    int fixedCols_ = 0;
    bool autoColumnWidth_ = false;
    QList<TImpColumn> columns_;
    TPopupListbox* pickList_ = nullptr;
};
