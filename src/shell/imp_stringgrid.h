#pragma once
// TImpStringgrid: the editable string grid of the note lines, the master-data editors' lists,
// the totals rows and the import mapping. A QTableWidget whose horizontal header shows the title
// row: grid row 0 is that title row (a fixed row), so grid indices count it as the original did
// (cell(c, 0) is the title of column c; data rows start at 1). Columns carry field names, edit
// styles (simple, ellipsis, pick list), read-only and hidden state (width -1).
#include "core/cell_grid.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>

#include <functional>

class QLineEdit;
class QStyledItemDelegate;
class ImpGridDelegate;
class ImpInplaceEdit;

enum class ButtonStyle { cbsNone, cbsEllipsis, cbsPicklist };

struct TImpColumnTitle {
    QString Caption;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QFont Font;
    QColor Color;
    QColor FontColor;  // invalid: the header's text colour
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
    QColor FontColor;    // invalid: the grid's text colour
};

// The drop-down list of a pick-list column: a frameless tool window that never takes the focus,
// so typing continues in the cell editor, which forwards its keys here while the list is open.
class TPopupListbox : public QListWidget {
    Q_OBJECT
public:
    explicit TPopupListbox(QWidget* owner);

    // Height of one item: the line height of the list's font.
    int itemHeight() const;
    // A key typed in the editor while the list is open: moves the selection or searches.
    void keyFromEditor(QKeyEvent* event);
    QString searchText() const { return m_searchText; }
    void resetSearch();
    // Milliseconds of a monotonic clock; the incremental search measures its pauses with it.
    std::function<qint64()> clock;

Q_SIGNALS:
    // The mouse button was released on the list; `inside` when the release was within it.
    void mouseReleased(bool inside);

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_searchText;
    qint64 m_lastKeyTime = 0;
    bool m_haveKeyTime = false;
};

class TImpStringgrid : public QTableWidget, public CellGrid {
    Q_OBJECT
public:
    explicit TImpStringgrid(QWidget* parent = nullptr);
    ~TImpStringgrid() override;

    // --- CellGrid (grid indices: row 0 is the title row)
    int colCount() const override;
    int rowCount() const override;
    void setRowCount(int rows) override;  // counts the title row
    int fixedRows() const override { return 1; }
    int fixedCols() const override { return m_fixedCols; }
    QString cell(int col, int row) const override;
    void setCell(int col, int row, const QString& text) override;
    // setCell, and when the cell is the current one with its editor open, the editor shows the
    // text too (selected), so that leaving the cell keeps it.
    void setCellAndEditor(int col, int row, const QString& text);
    int colIndex(const QString& name) const override { return ToColIndex(name); }
    // The text data cell (col, row) held before its last change (empty for a cell never changed).
    QString previousCell(int col, int row) const;
    // An entry of column `col`'s pick list that stands for a picker (the "Custom..." entry; `text`
    // gives it in the current language): a cell of the column that takes this text, chosen from
    // the list or typed, gets back the value it held, `valueOnEntry(row)`, once its editor has
    // finished committing (the change is signalled while it still is), and then OnPickerEntry
    // is signalled.
    void setPickerEntry(int col, std::function<QString()> text, std::function<QString(int row)> valueOnEntry);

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
    bool autoColumnWidth() const { return m_autoColumnWidth; }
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
    TPopupListbox* pickListWidget() const { return m_pickList; }

    // The text a data cell shows on screen: the cell text, or one password character per
    // character in a masked column.
    QString shownText(int col, int row) const;
    // A column that takes input: not fixed, not hidden, not read-only.
    bool isColumnEditable(int col) const;
    // The open in-place editor, or nullptr.
    QLineEdit* inplaceEditor() const;
    // Typing on a cell without an editor does nothing (no jump to a matching row).
    void keyboardSearch(const QString& search) override;

Q_SIGNALS:
    void OnEditButtonClick();
    void OnPicklistDropdown(int col, int row, QStringList& pickList);
    void OnPickListSelect();
    void OnCellGotFocus(int col, int row);
    void OnCellLostFocus(int col, int row);
    // The picker entry of `col` was chosen in `row`; the cell holds `before` again.
    void OnPickerEntry(int col, int row, const QString& before);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class ImpGridDelegate;
    friend class ImpInplaceEdit;
    void moveToEditableCell(int step);
    TPopupListbox* ensurePickList();
    // Widens `col` to `text` measured in `font` (plus two blanks, at most 400 px) with AutoColumnWidth.
    void growColumn(int col, const QString& text, const QFont& font);
    void growAllColumns();
    void pickListReleased(bool inside);

    int m_fixedCols = 0;
    bool m_autoColumnWidth = false;
    QList<TImpColumn> m_columns;
    TPopupListbox* m_pickList = nullptr;
    ImpGridDelegate* m_delegate = nullptr;
    QPointer<ImpInplaceEdit> m_editor;
    bool m_focusFromEditor = false;  // the focus comes back from the cell editor as it closes
    struct PickerEntry {
        std::function<QString()> text;
        std::function<QString(int row)> valueOnEntry;
    };
    QHash<int, PickerEntry> m_pickerEntries;  // by column
};
