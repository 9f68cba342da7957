#pragma once
// TBaseVoucherForm: the work window every voucher entry window derives from. It owns the toolbar
// of voucher actions, the line grid with its totals row and the Enter conventions of fast entry,
// the memo and audit buttons and the save question on close. The state of the editing (browse,
// new, edit), the note shown, the position among the stored notes and the navigation belong to
// its VoucherSession: the window drives the session and shows what it holds. What depends on the
// kind of voucher (showing a stored note, collecting it from the editors, the arithmetic of a
// line) is done by the concrete window through the virtual operations.
#include "core/data_module.h"
#include "shell/base_form.h"
#include "vouchers/voucher_pricing.h"
#include "vouchers/voucher_records.h"
#include "vouchers/voucher_session.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QPlainTextEdit;
class TDM;
class TGridSearchBar;
class TImpStringgrid;

enum class CMD { cmdNONE, cmdADD, cmdEDIT, cmdVIEW };

class TBaseVoucherForm : public TBaseMDIChildForm {
    Q_OBJECT
public:
    // `kind` is the kind of note the window edits (kDeliveryNote).
    TBaseVoucherForm(QWidget* parent, CMD command, const QString& voucherNo, int kind = kDeliveryNote);
    ~TBaseVoucherForm() override;

    // The item picker opened by Enter on an empty part-number cell, on one holding a text that is
    // no part number, and by the cell's button: gets the search text and returns the chosen part
    // numbers (none when cancelled). The built-in picker dialog serves unless another one is
    // registered; registering none restores it.
    using ItemsPicker = std::function<QStringList(QWidget* parent, const QString& searchText)>;
    static void SetItemsPicker(ItemsPicker picker);
    // The note picker of Find: returns the number of the note to show, empty when cancelled.
    // Without one, Find asks for the number.
    using VoucherPicker = std::function<QString(QWidget* parent)>;
    static void SetVoucherPicker(VoucherPicker picker);

    // Moves to the last note, then carries out the command the window was created with.
    void InitVoucher();

    // --- State: the editing session drives it; the window shows it.
    const VoucherSession& session() const { return m_session; }
    bool isEditing() const { return m_session.isEditing(); }
    // Whether the shown note is audited (from the stored note, see VoucherSession::isKept).
    bool isKept() const { return m_session.isKept(); }
    QString currentVoucherNo() const { return m_session.voucherNo(); }
    // The text of the last balloon tip shown on an editor (the user sees it as a tool tip).
    QString lastBalloon() const { return m_lastBalloon; }
    // The note as the window shows it now: header, foot, line cells and totals as texts.
    ShownNote snapshot() const;

    // The parts of the window a user types into, clicks or reads, for tests and tools that drive
    // it as a user would; what the note holds is read through session() and snapshot(). A part
    // the window does not have is null.
    enum class NotePart {
        NoteNumber, NumberingButton, Memo, Reserved0, Reserved1, Reserved2, Reserved3, Reserved4,
        Customer, Supplier, ContractNo, Salesman, ShipType, Address, ContactTel, Contact, WagonNo, DeliveryDate, DeliveryTime,
        WayOfSale, Currency, ExchangeRate, TaxRate,
        Operator, OperatDate, Auditor, AuditDate,
        InvoiceDate, InvoiceType, InvoiceNo, InvoiceAmount, InvoiceMemo,
        Head, ToolBar, SearchBar, ReportMenu,
        StylePanel, StyleClose, ReverseDiscountSwitch, MultiTaxRateSwitch, BarcodeSwitch, QtyEnterSwitch,
        WarehouseSwitch, BatchSwitch, MatchWarehouseSwitch,
    };
    virtual QWidget* part(NotePart which) const;
    template <class T>
    T* part(NotePart which) const
    {
        return qobject_cast<T*>(part(which));
    }
    // The line grid (row 0 the titles) and the totals row under it.
    TImpStringgrid* lineGrid() const { return m_lineGrid; }
    TImpStringgrid* totalsGrid() const { return m_totalsGrid; }

    // --- Actions
    QAction *Action_New, *Action_Edit, *Action_Del, *Action_Save, *Action_Undo, *Action_Copy;
    QAction *Action_Print, *Action_Preview, *Action_Design;
    QAction *Action_Top, *Action_Prior, *Action_Find, *Action_Next, *Action_Bottom, *Action_Exit;
    QAction *Action_AddLine, *Action_DelLine, *Action_Import, *Action_Outport, *Action_red, *Action_Invoice;
    QAction *Action_memo, *Action_Search, *Action_Attachment, *Action_Sort, *Action_MoveUp, *Action_MoveDown;
    QAction* Action_KeepAccount;

    QAction* MenuItem_ItemProperty;

    // --- Action handlers (public so the main window and tests reach them like the toolbar does)
    void Action_NewExecute();
    void Action_EditExecute();
    void Action_DelExecute();
    virtual void Action_SaveExecute();
    void Action_UndoExecute();
    void Action_CopyExecute();
    void Action_redExecute();
    void Action_TopExecute();
    void Action_PriorExecute();
    void Action_NextExecute();
    void Action_BottomExecute();
    void Action_memoExecute();
    void Action_KeepAccountExecute();
    void Action_AddLineExecute();
    void Action_DelLineExecute();
    void Action_MoveUpExecute();
    void Action_MoveDownExecute();
    void Action_SearchExecute();
    void Action_SortExecute();
    void Action_FindExecute();
    void Action_ImportExecute();
    void Action_OutportExecute();
    void Action_InvoiceExecute();
    void Action_AttachmentExecute();
    void ColumnPropertyExecute();

    // Loads note `voucherNo` and shows it, without moving the session's record position; an
    // unknown number shows an empty note.
    void LoadVoucher(const QString& voucherNo);

    // --- Virtual operations
    virtual void ShowVoucher();
    virtual bool SaveVoucher() = 0;
    virtual void RenumberRows();
    virtual void RecalcTotals();
    virtual void SetupTotalGrid();
    virtual void SetEditing(bool on);
    virtual void ClearLines();

    VoucherLineRules* lineRules() const { return m_rules.get(); }
    // Column of the line grid with that field name; -1 when absent.
    int colOf(const QString& fieldName) const;

    // --- Reports: print (0), preview (1) or design (2) the shown note (voucher_report.cpp) -----
    // With an empty template file the window's current template is used.
    void OutputReport(int mode, const QString& templateFile);
    // The name=display pairs of the report variables of the lines' data source.
    void LoadReportAliases(QStringList& aliases) override;
    int reportTag = 0;  // 1 while a report of this window runs
    // --- end of reports

protected:
    // A switch of the interface language: the grid titles and the totals row follow it.
    void LanguageChanged() override;
    // The concrete window builds its header sub-panels and columns, then calls this to finish.
    void finishCreate(TaxRateLayout layout);
    // Adds a labelled sub-panel to the head panel; returns the sub-panel.
    QWidget* addHeadPanel(const QString& name, const QString& caption, const QList<QWidget*>& editors);
    void showBalloon(QWidget* editor, const QString& key);
    // The cell being edited is finished: its editor's text is written and the rules of the cell run.
    void finishCellEdit();
    // Puts `text` into a line's cell as if typed there: the cell being edited takes it into its
    // editor (its rules run when it is left, against its text on entry); any other cell runs its
    // rules at once.
    void enterCellValue(int col, int row, const QString& text);
    // Header values the line rules use (tax rate, exchange rate, customer, way of sale).
    virtual void syncRuleHeader() {}
    // The tax and exchange rates the line rules use become what the header shows.
    virtual void resetRuleRates() {}
    // The item picker for `search`; the chosen items fill the part-number cells from the current
    // row on (rows are appended as needed), each entered as if typed; the cursor ends in the
    // quantity of the last (with bbarcode in the part number of the row after it). True when
    // something was chosen.
    bool pickItemsInto(const QString& search);
    bool FormCloseQuery() override;
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    TDM* dm() const;

    // The editing of the window's notes; the window only shows it.
    VoucherSession m_session;

    // The number, memo, additional fields, foot (operator, audit) and registered invoice of a
    // note, shown; and what of them the window holds, into a header for saving (an unaudited
    // note's audit fields empty).
    void showNoteFrame(const RecXSDHZ& header);
    // The foot labels: who entered the note and when, who audited it (the session's stamp).
    void showStamp();
    void collectNoteFrame(RecXSDHZ& header) const;

    // The caption over the head panel.
    void setTitleText(const QString& text);

    // The cell being edited and its text when it was entered.
    int m_editCol = 1, m_editRow = 1;
    QString m_cellTextOnEntry;
    // Columns of the line grid the window's keys act on; -1 when the grid has none.
    int m_partNumberCol = 1, m_quantityCol = -1, m_discountRateCol = -1, m_discountTextCol = -1, m_memoCol = -1;

private:
    // The text the user sees in that part (editor, list, label, date); empty when there is none.
    QString shownText(NotePart which) const;

    // --- Controls
    QLabel* m_titleLabel;
    TImpStringgrid* m_lineGrid;
    TImpStringgrid* m_totalsGrid;
    std::unique_ptr<VoucherLineRules> m_rules;
    QLineEdit* m_noteNumberEdit;
    QLineEdit* m_memoEdit;
    QLineEdit* m_reservedEdits[5];
    QLabel *m_auditorLabel, *m_auditDateLabel, *m_operatorLabel, *m_operatDateLabel;
    QLineEdit *m_invoiceDateEdit, *m_invoiceTypeEdit, *m_invoiceNumberEdit, *m_invoiceAmountEdit, *m_invoiceMemoEdit;
    QToolBar* m_toolBar;
    QWidget* m_titlePanel;
    QToolButton* m_offsetButton;
    QWidget* m_lineToolsPanel;
    QToolButton *m_columnPropertyButton, *m_searchButton, *m_addLineButton, *m_deleteLineButton, *m_attachmentButton, *m_importButton, *m_sortButton,
        *m_exportButton, *m_moveUpButton, *m_moveDownButton;
    QWidget* m_headPanel;
    QWidget* m_noteNumberPanel;
    QToolButton* m_numberingButton;
    QWidget* m_memoPanel;
    QToolButton* m_memoButton;
    QWidget* m_reservedPanels[5];
    QWidget* m_footPanel;
    QToolButton* m_auditButton;
    QToolButton* m_invoiceButton;
    TGridSearchBar* m_gridSearchBar;  // the grid's search bar, hidden until Ctrl+F
    QMenu* m_lineMenu;
    // The quick style panel under the window and its switches.
    QWidget* m_stylePanel;
    QToolButton* m_styleCloseButton;
    QCheckBox *m_reverseDiscountBox, *m_warehouseBox, *m_batchBox, *m_multiTaxRateBox, *m_barcodeBox, *m_qtyEnterBox,
        *m_matchWarehouseBox;

    CMD m_startCommand;
    QString m_startVoucherNo;

    void buildActions();
    void buildLayout();
    void updateActions();
    void enableNavigation(bool on);
    // Shows what a load of the session brought: the note, its attachments, the actions, and what
    // the storage reported.
    void showLoaded(const VoucherSession::Loaded& loaded);
    // A move of the session, shown.
    void navigate(VoucherSession::Loaded (VoucherSession::*move)());
    void updateAttachmentCaption();
    void selectFirstEditableCell();
    void gridCurrentChanged(int row, int col, int prevRow, int prevCol);
    // `row` is the line the rule ran on.
    void applyRuleResult(const LineRuleResult& result, int row);
    // The item attribute columns (and their totals) show where the rows `from`..`to` fill them;
    // with `hideEmpty` the others hide, otherwise they stay as they are.
    void showAttributeColumns(int from, int to, bool hideEmpty);
    int attributeColumnWidth(int col, int width) const;
    bool m_quietLoad = false;  // a load on the way to another note: its warnings are only logged
    // Enter in the editor of (col, row): the conventions of fast entry; true when swallowed.
    bool gridEnter(QLineEdit* editor);
    void moveToNextRowPartNumber(int row);
    // Swaps the current line with the one `step` rows below (above when negative).
    void moveCurrentRow(int step);
    void startCopy(bool offset);
    void syncTotalColumns();
    void buildStylePanel();
    void styleBoxToggled(QCheckBox* box, bool on);
    void notAvailable();
    // Shows what the storage reported while loading a note (lines whose item is gone, an error).
    void tellLoadMessage(const QString& message);

    QString m_lastBalloon;
    bool m_inCellChange = false;
    QPointer<QLineEdit> m_hookedEditor;
    // Items chosen in one go for a typed text beyond the first: they fill the following rows.
    QStringList m_pendingPicks;
    void fillPendingPicks(int afterRow);
};
