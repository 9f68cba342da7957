#pragma once
// TBaseDataForm: the list window every list of the program stands on. A paged, read-only grid
// over one statement (ListQuery: the base statement, the condition slots, grouping, having and
// the user's three sort keys), with sorting by the band's combo, by the column titles and by the
// three-key sort dialog, the keyword search with its history and result strip, the advanced
// search, fetching the next page or all rows, the totals row, printing through the list's report
// templates, the export of the grid and the user's state kept in ColWidth.ini. The statement and
// every rule are the logic of src/lists; this window only drives them.
#include "core/keyword_search.h"
#include "core/records.h"
#include "lists/list_query.h"
#include "lists/list_state.h"
#include "shell/base_form.h"

#include <QStringList>

#include <functional>

class ListModel;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class TDBGridH;
class TImpStringgrid;
class TKeyComboBox;

namespace db {
class Connection;
}
namespace reports {
struct RenderedReport;
struct PrintHooks;
}

class TBaseDataForm : public TBaseMDIChildForm {
    Q_OBJECT
public:
    explicit TBaseDataForm(QWidget* parent = nullptr);
    ~TBaseDataForm() override;

    // --- What the framework offers to subclasses and to other windows
    // Rebuilds the statement and opens it (a subclass adding after-steps calls this first).
    virtual void RefreshSearch();
    // Reads the rows loaded so far again in place (the first page when nothing is open yet).
    void refreshData();
    // Writes the grid's edits; when they cannot be written, asks whether to drop them. False:
    // they stay, and whatever was to read the rows anew does not happen.
    Q_INVOKABLE bool settleEdits();
    // The base statement; BuildBaseSQL runs first while it is empty.
    QString BaseSQLStr();
    // The statement's state: the 13 where- and 10 having-slots, GroupStr, HavingStr, OrderStr.
    ListQuery& query() { return m_query; }
    const ListQuery& query() const { return m_query; }
    // Fills the totals row (count columns show "Total(n)", sum columns their totals); lists call it
    // from AfterOpen.
    void ShowTotals(const QStringList& countColumns, const QStringList& sumColumns);
    // Columns the operator may not see: they show `text` ("*****"), are neither searched, summed
    // nor edited. The list's statement should not read their values either.
    void maskFields(const QStringList& fields, const QString& text);
    const QStringList& maskedFields() const { return m_maskedFields; }
    // Another operator logged in while the window stayed open: what depends on the operator's
    // rights (masks, editing, the statement) is set for him and the rows are read again.
    Q_INVOKABLE void OperatorChanged();
    // Prints (0), previews (1) or designs (2) with `templateFile` or the chosen template.
    virtual void DoReport(int mode, const QString& templateFile = QString());
    bool isQueryOpen() const;
    ListModel* Query1 = nullptr;
    db::Connection& connection() const;

    // The current search (Part of the list's state read by subclasses and the report).
    QString SearchDesc, SearchDo;
    QString PatStr;          // put into the empty keyword box after a search
    TFieldsEx FieldsEx;      // aggregated columns: name → expression (emptied before each search)
    RecSupplier Supplier;    // filled before printing from a box named cboGfdw
    RecCustomer Customer;    // … and cboCustomer

    // The columns of the grid as the search builders see them (field, kind, visibility, the name
    // a condition uses).
    QList<SearchColumn> searchColumns() const;
    // The captions of the grid's columns in grid order.
    QStringList columnCaptions() const;

    // --- Components (named as the language files key on them)
    TDBGridH* DBGrid1;
    TImpStringgrid* sgTotal;
    QWidget* PanelGridBand;
    QComboBox* cboFields1;
    QToolButton *sbtnasc, *sbtndesc, *btnMoreSort, *sbtnTotal, *sbtnFetchNext, *sbtnFetchAll, *sbtnColumnProperty;
    TKeyComboBox* edtKeyWord;
    QToolButton* SpeedButton1;
    QLabel* PanelSearchResultDesc;
    QWidget* EditBtnsPanel;
    QPushButton *BtnSearch, *BtnPrint, *BtnPreview, *BtnReportDesign, *BtnSaveAs, *btnRefresh, *btnClose;
    QToolButton* btnRepSetup;
    QMenu* PopupMenuEdit;
    QAction *ActionSearch, *fetchnext, *fetchall, *Action_Search, *Action_Print, *Action_Preview, *Action_Design,
        *Action_SaveAs, *Action_Refresh, *Action_Exit;

    // The export of the grid to a spreadsheet; until it is installed the action says it is not
    // available yet.
    using ExportFunction = std::function<void(TDBGridH* grid)>;
    static void SetExportFunction(ExportFunction function);

    // The keyword search as the search button runs it (text from the keyword box).
    void keywordSearch();
    void rememberKeyword(const QString& text);
    // The advanced search (Action_Search).
    void advancedSearch();
    // Sorting as the band's controls do it.
    void sortByCombo();
    void sortByTitle(int column);
    void showSortDialog();
    void fetchNextPage();
    void fetchAllRows();
    // The totals button.
    void toggleTotals(bool shown);
    // The search result strip was clicked: the whole list again.
    void clearSearch();

    void LanguageChanged() override;

protected:
    // --- Virtual operations of the lists
    virtual QString FloatFieldText(const QString& field, double value) const;
    // A cell whose text comes from other cells of its row (invalid: the cell's own text).
    virtual QVariant rowCellText(int row, int col) const
    {
        Q_UNUSED(row);
        Q_UNUSED(col);
        return QVariant();
    }
    virtual QString TextFieldText(const QString& field, const QString& text) const;
    virtual QString MemoFieldText(const QString& field, const QString& text) const;
    virtual void BeforeSearch();
    virtual void AfterSearch() {}
    virtual void BuildBaseSQL() {}
    // Sets what depends on the current operator's rights; constructors call it, and it runs again
    // when another operator logs in.
    virtual void applyOperatorRights() {}
    // What BuildBaseSQL sets for a list with a key: the base statement, and the key columns that
    // end every order the list reads, so its pages never repeat or skip a row.
    void setListStatement(const ListStatement& statement);
    // After the statement was opened or refreshed (lists call ShowTotals here).
    virtual void AfterOpen() {}
    // Columns whose bare name is ambiguous or an alias in the list's statement: field → what a
    // condition names ("Memo" → "wz.Memo").
    virtual QList<std::pair<QString, QString>> qualifiedColumnNames() const { return {}; }
    // The report variables of the list beyond the rows ("name" → value); the base gives the
    // customer, supplier, company, title and print time values.
    virtual QVariant reportValue(const QString& name) const;
    // A report value of one row of the list (`row` of the list's rows; -1 when the report is at
    // none, then the current row counts); the base answers with reportValue.
    virtual QVariant reportRowValue(const QString& name, int row) const
    {
        Q_UNUSED(row);
        return reportValue(name);
    }
    // Runs before the record operations and the refresh; the input form posts its grid edits.
    virtual bool PostEdits() { return true; }

    void LoadReportAliases(QStringList& aliases) override;
    void showEvent(QShowEvent* event) override;
    void FormShow() override;
    bool FormCloseQuery() override;
    // Whether the list opens its statement as it is first shown (a tree list opens it at the
    // first click into its tree).
    virtual bool openOnShow() const { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The band's left end, for subclasses that add buttons (the lock).
    QWidget* bandLeft() const { return m_bandLeft; }
    // The splitter that holds the grid with its totals row; a tree list inserts its tree at 0.
    QSplitter* centerSplitter() const { return m_centerSplitter; }
    // The bottom button bar's layout: buttons added before the search button.
    void addEditButton(QPushButton* button, int position);
    // Column that the sort controls order by: -1 none.
    SortChoice sortChoice() const;
    // After the rows were read anew: fetch buttons, result strip, column widths, AfterOpen, totals.
    void afterQueryOpened();
    // Reads every row not fetched yet.
    void fetchRemainingRows();
    QString FBaseSQLStr;
    ListState m_state;
    QStringList m_maskedFields;
    QString m_maskText;

private:
    QWidget* m_totalsIndent = nullptr;  // as wide as the grid's row indicator
    void buildBand(QVBoxLayout* layout);
    void buildButtons(QVBoxLayout* layout);
    void buildActions();
    void readState();
    void writeClosingState();
    void applySort(bool refresh);
    void fillSortCombo();
    void updateFetchButtons();
    void updateResultStrip();
    void showKeywordHint();
    void syncTotalsRow();
    void showTotalsCells();
    void growColumns();
    QVariant cellText(int col, const QVariant& value) const;
    QStringList columnFields() const;
    void saveIni(const std::function<void(IniFile&)>& write);
    void openColumnProperties();
    void exportGrid();
    void runReport(int mode, const QString& file);
    QString keywordHint() const;

    ListQuery m_query;
    QWidget* m_bandLeft = nullptr;
    QSplitter* m_centerSplitter = nullptr;
    class QHBoxLayout* m_buttonLayout = nullptr;
    QStringList m_countColumns, m_sumColumns;
    ListTotals m_totals;
    bool m_totalsAsked = false;
    bool m_showingHint = false;
    bool m_reportRunning = false;
    bool m_stateRead = false;
    bool m_shownOnce = false;
};

// Whether a dialog of the lists (the sort dialog, the advanced search) is shown modally; tests
// install a function that works the dialog instead (select, type, press OK) and returns.
void SetListDialogHook(std::function<void(QDialog&)> hook);
// Runs `dialog` modally, or through the hook; returns its result.
int ExecListDialog(QDialog& dialog);

// For tests: replaces the print dialog, the preview and the designer of the lists. Gets the mode,
// the template file (empty for the built-in standard template) and the laid-out report.
using ListReportOutputHook = std::function<void(int mode, const QString& templateFile, const reports::RenderedReport& report)>;
void SetListReportOutputHook(ListReportOutputHook hook);
