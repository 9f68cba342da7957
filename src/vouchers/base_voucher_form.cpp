/*
 * Runs the window for one voucher note. It has a header of field panels, a grid of lines whose row
 * 0 holds the titles, a one-row totals grid kept in step with it, and a foot with the stamp and
 * invoice fields. The constructor builds the actions and widgets; finishCreate then adds the memo
 * and reserved fields, creates the line rules and looks up the key columns; FormShow runs
 * InitVoucher. Loading, moving, saving and deleting go through m_session. Each left cell goes to
 * the rules with its text at entry; m_inCellChange stops the window's own cursor moves from
 * running rules again.
 */
#include "vouchers/base_voucher_form.h"

#include "core/data_module.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "shell/icons.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "vouchers/numbering_dialog.h"
#include "vouchers/item_picker.h"
#include "vouchers/grid_search_bar.h"
#include "vouchers/voucher_numbering.h"
#include "vouchers/voucher_quantity.h"
#include "vouchers/voucher_report.h"
#include "vouchers/voucher_storage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace {

// The built-in picker: several items may be chosen at once.
QStringList defaultItemsPicker(QWidget* parent, const QString& search)
{
    return PickItems(parent, QString(), true, search);
}

// A function-local static, so every voucher window shares one picker and it holds the built-in
// picker before any call to SetItemsPicker.
TBaseVoucherForm::ItemsPicker& itemsPicker()
{
    static TBaseVoucherForm::ItemsPicker picker = defaultItemsPicker;
    return picker;
}

// The text shown in the auditor and audit date labels of a note that has no auditor. It is looked
// up on each call, not cached.
QString notKept()
{
    return StorageText(QStringLiteral("notka"));
}

// The main Return key and the keypad Enter key both count. eventFilter masks the keypad modifier
// separately, so a bare keypad Enter still counts as unmodified.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The item attribute columns shown or hidden by what the lines hold (bAutoShowHideByItem), with
// the width a shown one gets; a size or weight column brings its total column ("T" + field) along.
const struct AttributeColumn {
    // Field name of the line column, looked up with colOf; a grid without this column skips the
    // entry.
    const char* field;
    // The least width a shown column gets; attributeColumnWidth widens it to fit the column title.
    int width;
    // True: a row fills the column when its trimmed text is not blank. False: a row fills it when
    // its number is not zero, and the column has a total column "T" + field.
    bool text;
} kAttributeColumns[] = {
    {"Description1", 100, true}, {"Description2", 100, true}, {"Description3", 100, true},
    {"ProducingArea", 60, true}, {"CSize", 70, false}, {"BSize", 70, false},
    {"GrossWeight", 70, false}, {"NetWeight", 70, false},
};

// The button takes its text, enabled state and click from the action, so it follows updateActions
// and any change to the action's caption, such as the attachment count.
QToolButton* toolButton(QWidget* parent, const QString& name, QAction* action)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// An empty function puts the built-in picker back, so the shared picker is never left empty. The
// change reaches every voucher window, open ones included.
void TBaseVoucherForm::SetItemsPicker(ItemsPicker picker)
{
    itemsPicker() = picker ? std::move(picker) : ItemsPicker(defaultItemsPicker);
}

TBaseVoucherForm::TBaseVoucherForm(QWidget* parent, CMD command, const QString& voucherNo, int kind)
    : TBaseMDIChildForm(parent),
      // The window keeps the discount mode it is opened with (its line rules read it too).
      m_session(DM(), kind, Options().bdrat),
      m_startCommand(command),
      m_startVoucherNo(voucherNo)
{
    // A plain Escape closes the window as the close box does (with the save question); a cell
    // with typed text takes its Escape first to drop the text.
    setEscapeCloses(EscapeCloses::WithoutModifiers);
    // Must come before buildLayout, which hands these actions to the toolbar and the tool buttons
    // and sets their icons; the action pointers are only valid after this.
    buildActions();
    buildLayout();
    ConnectVoucherReports(*this);  // print, preview, design and the template menu
}

// Only the grid-to-window connections are cut, which include the focus-loss handler that would
// otherwise call finishCellEdit during teardown.
TBaseVoucherForm::~TBaseVoucherForm()
{
    // The dialog base hides the window after this: the cell editor's focus loss must not reach
    // a form whose parts are gone.
    if (m_lineGrid)
        disconnect(m_lineGrid, nullptr, this, nullptr);
}

TDM* TBaseVoucherForm::dm() const
{
    // Callers test the result for null before they use it (numbering, part number check, delete,
    // keep account).
    return DM();
}

void TBaseVoucherForm::buildActions()
{
    // Each action is added to the window. With WidgetWithChildrenShortcut its key works only while
    // the focus is inside this window, so several open voucher windows can share Ctrl+S and the
    // rest. An action without a key keeps the default context.
    auto make = [this](const char* name, const QString& text, const QKeySequence& key = {}) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setProperty("category", QStringLiteral("operat"));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(a);
        return a;
    };
    Action_New = make("Action_New", QStringLiteral("新单"), QKeySequence(Qt::CTRL | Qt::Key_N));
    Action_Edit = make("Action_Edit", QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E));
    Action_Del = make("Action_Del", QStringLiteral("删除"));
    Action_Save = make("Action_Save", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    Action_Undo = make("Action_Undo", QStringLiteral("撤消"));
    Action_Copy = make("Action_Copy", QStringLiteral("复制"));
    Action_Print = make("Action_Print", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P));
    Action_Preview = make("Action_Preview", QStringLiteral("预览"));
    Action_Design = make("Action_Design", QStringLiteral("设计"));
    Action_Top = make("Action_Top", QStringLiteral("最前"));
    Action_Prior = make("Action_Prior", QStringLiteral("前一"));
    Action_Find = make("Action_Find", QStringLiteral("查询"));
    Action_Next = make("Action_Next", QStringLiteral("后一"));
    Action_Bottom = make("Action_Bottom", QStringLiteral("最后"));
    Action_Exit = make("Action_Exit", QStringLiteral("退出"));
    Action_AddLine = make("Action_AddLine", QStringLiteral("增加行"));
    Action_DelLine = make("Action_DelLine", QStringLiteral("删除行"));
    Action_Import = make("Action_Import", QStringLiteral("导入"), QKeySequence(Qt::CTRL | Qt::Key_I));
    Action_Outport = make("Action_Outport", QStringLiteral("导出"), QKeySequence(Qt::CTRL | Qt::Key_O));
    Action_red = make("Action_red", QStringLiteral("生成红冲单"));
    Action_Invoice = make("Action_Invoice", QStringLiteral("登记发票"));
    Action_memo = make("Action_memo", QStringLiteral("..."));
    Action_Search = make("Action_Search", QStringLiteral("查找表格"), QKeySequence(Qt::CTRL | Qt::Key_F));
    // The "(0)" caption holds only until updateAttachmentCaption or Action_NewExecute sets the
    // count.
    Action_Attachment = make("Action_Attachment", QStringLiteral("附件(0)"));
    Action_Sort = make("Action_Sort", QStringLiteral("排序"));
    Action_MoveUp = make("Action_MoveUp", QStringLiteral("上移行"));
    Action_MoveDown = make("Action_MoveDown", QStringLiteral("下移行"));
    Action_KeepAccount = make("Action_KeepAccount", QStringLiteral("记账"));
    // Del deletes the note wherever the focus is in the window, the line grid included. A line
    // edit with the focus (a cell editor, the search bar) claims Del for itself before short cuts
    // are looked at, and the action is disabled while a note is edited.
    Action_Del->setShortcut(QKeySequence(Qt::Key_Delete));
    Action_Del->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // Print, Preview and Design get no handler here; the constructor hands them to
    // ConnectVoucherReports. Exit calls close, the same path as the close box.
    connect(Action_New, &QAction::triggered, this, &TBaseVoucherForm::Action_NewExecute);
    connect(Action_Edit, &QAction::triggered, this, &TBaseVoucherForm::Action_EditExecute);
    connect(Action_Del, &QAction::triggered, this, &TBaseVoucherForm::Action_DelExecute);
    connect(Action_Save, &QAction::triggered, this, &TBaseVoucherForm::Action_SaveExecute);
    connect(Action_Undo, &QAction::triggered, this, &TBaseVoucherForm::Action_UndoExecute);
    connect(Action_Copy, &QAction::triggered, this, &TBaseVoucherForm::Action_CopyExecute);
    connect(Action_red, &QAction::triggered, this, &TBaseVoucherForm::Action_redExecute);
    connect(Action_Top, &QAction::triggered, this, &TBaseVoucherForm::Action_TopExecute);
    connect(Action_Prior, &QAction::triggered, this, &TBaseVoucherForm::Action_PriorExecute);
    connect(Action_Next, &QAction::triggered, this, &TBaseVoucherForm::Action_NextExecute);
    connect(Action_Bottom, &QAction::triggered, this, &TBaseVoucherForm::Action_BottomExecute);
    connect(Action_Exit, &QAction::triggered, this, &QWidget::close);
    connect(Action_memo, &QAction::triggered, this, &TBaseVoucherForm::Action_memoExecute);
    connect(Action_KeepAccount, &QAction::triggered, this, &TBaseVoucherForm::Action_KeepAccountExecute);
    connect(Action_AddLine, &QAction::triggered, this, &TBaseVoucherForm::Action_AddLineExecute);
    connect(Action_DelLine, &QAction::triggered, this, &TBaseVoucherForm::Action_DelLineExecute);
    connect(Action_MoveUp, &QAction::triggered, this, &TBaseVoucherForm::Action_MoveUpExecute);
    connect(Action_MoveDown, &QAction::triggered, this, &TBaseVoucherForm::Action_MoveDownExecute);
    connect(Action_Search, &QAction::triggered, this, &TBaseVoucherForm::Action_SearchExecute);
    connect(Action_Sort, &QAction::triggered, this, &TBaseVoucherForm::Action_SortExecute);
    connect(Action_Find, &QAction::triggered, this, &TBaseVoucherForm::Action_FindExecute);
    connect(Action_Import, &QAction::triggered, this, &TBaseVoucherForm::Action_ImportExecute);
    connect(Action_Outport, &QAction::triggered, this, &TBaseVoucherForm::Action_OutportExecute);
    connect(Action_Invoice, &QAction::triggered, this, &TBaseVoucherForm::Action_InvoiceExecute);
    connect(Action_Attachment, &QAction::triggered, this, &TBaseVoucherForm::Action_AttachmentExecute);

    // The template menu is the base window's: it fills it for the current language.
    m_reportMenu = new QMenu(this);
    m_reportMenu->setObjectName(QStringLiteral("PopupMenuReport"));
    Action_Design->setMenu(m_reportMenu);

    // The grid's right-click menu (see the customContextMenuRequested connection below). Its line
    // actions are the same objects as the tool buttons, so they share one enabled state.
    m_lineMenu = new QMenu(this);
    m_lineMenu->setObjectName(QStringLiteral("PopupMenuEdit"));
    m_lineMenu->addActions({Action_AddLine, Action_DelLine, Action_MoveUp, Action_MoveDown, Action_Sort, Action_Search});
    m_lineMenu->addSeparator();
    m_lineMenu->addActions({Action_Outport, Action_Import});
    m_lineMenu->addSeparator();
    MenuItem_ItemProperty = m_lineMenu->addAction(QStringLiteral("物品属性"));
    MenuItem_ItemProperty->setObjectName(QStringLiteral("MenuItem_ItemProperty"));
    // The item property entry has no working handler here and reports that it is not available.
    connect(MenuItem_ItemProperty, &QAction::triggered, this, &TBaseVoucherForm::notAvailable);
}

void TBaseVoucherForm::buildLayout()
{
    // Top to bottom: toolbar, title row, head grid, line grid, totals row, search bar, foot with
    // its two rows, and the style panel.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(3);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setIconSize(QSize(16, 16));
    const std::pair<QAction*, AppIcon> icons[] = {
        {Action_New, AppIcon::New},       {Action_Edit, AppIcon::Edit},     {Action_Del, AppIcon::Delete},
        {Action_Save, AppIcon::Save},     {Action_Undo, AppIcon::Undo},     {Action_Copy, AppIcon::Copy},
        {Action_Print, AppIcon::Print},   {Action_Preview, AppIcon::Preview}, {Action_Design, AppIcon::Design},
        {Action_Top, AppIcon::First},     {Action_Prior, AppIcon::Prior},   {Action_Find, AppIcon::Find},
        {Action_Next, AppIcon::Next},     {Action_Bottom, AppIcon::Last},   {Action_Exit, AppIcon::Exit}};
    // Icons are set on the actions themselves, so the toolbar buttons and any menu that shows
    // these actions use the same icon.
    for (const auto& [action, icon] : icons)
        action->setIcon(MakeIcon(icon));
    m_toolBar->addActions({Action_New, Action_Edit, Action_Del, Action_Save, Action_Undo, Action_Copy, Action_Print,
                          Action_Preview, Action_Design, Action_Top, Action_Prior, Action_Find, Action_Next,
                          Action_Bottom, Action_Exit});
    root->addWidget(m_toolBar);

    m_titlePanel = new QWidget(this);
    m_titlePanel->setObjectName(QStringLiteral("PanelTitle"));
    auto* title = new QHBoxLayout(m_titlePanel);
    title->setContentsMargins(0, 0, 0, 0);
    m_titleLabel = new QLabel(m_titlePanel);
    m_titleLabel->setObjectName(QStringLiteral("lbTitle"));
    QFont big = m_titleLabel->font();
    // The title is 1.6 times the label's default point size, in bold.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_titleLabel->setFont(big);
    // The offset button acts for Action_red, which updateActions enables only for a stored, kept
    // note that has a number.
    m_offsetButton = toolButton(m_titlePanel, QStringLiteral("btnOffSet"), Action_red);
    title->addWidget(m_titleLabel);
    title->addWidget(m_offsetButton);
    title->addStretch(1);
    m_lineToolsPanel = new QWidget(m_titlePanel);
    m_lineToolsPanel->setObjectName(QStringLiteral("PanelHelp"));
    auto* help = new QHBoxLayout(m_lineToolsPanel);
    help->setContentsMargins(0, 0, 0, 0);
    help->setSpacing(1);
    m_columnPropertyButton = new QToolButton(m_lineToolsPanel);
    m_columnPropertyButton->setObjectName(QStringLiteral("sbtnColumnProperty"));
    m_columnPropertyButton->setText(QStringLiteral("界面设置"));
    m_columnPropertyButton->setAutoRaise(true);
    connect(m_columnPropertyButton, &QToolButton::clicked, this, &TBaseVoucherForm::ColumnPropertyExecute);
    m_searchButton = toolButton(m_lineToolsPanel, QStringLiteral("btnSearch"), Action_Search);
    m_addLineButton = toolButton(m_lineToolsPanel, QStringLiteral("btnAddLine"), Action_AddLine);
    m_deleteLineButton = toolButton(m_lineToolsPanel, QStringLiteral("btnDelLine"), Action_DelLine);
    m_attachmentButton = toolButton(m_lineToolsPanel, QStringLiteral("btnAttachment"), Action_Attachment);
    m_importButton = toolButton(m_lineToolsPanel, QStringLiteral("btnImport"), Action_Import);
    m_sortButton = toolButton(m_lineToolsPanel, QStringLiteral("btnSort"), Action_Sort);
    m_exportButton = toolButton(m_lineToolsPanel, QStringLiteral("btnOutport"), Action_Outport);
    m_moveUpButton = toolButton(m_lineToolsPanel, QStringLiteral("sbtnUp"), Action_MoveUp);
    m_moveDownButton = toolButton(m_lineToolsPanel, QStringLiteral("sbtnDown"), Action_MoveDown);
    for (QToolButton* b : {m_columnPropertyButton, m_searchButton, m_addLineButton, m_deleteLineButton, m_attachmentButton, m_importButton, m_sortButton,
                           m_exportButton, m_moveUpButton, m_moveDownButton})
        help->addWidget(b);
    title->addWidget(m_lineToolsPanel);
    root->addWidget(m_titlePanel);

    m_headPanel = new QWidget(this);
    m_headPanel->setObjectName(QStringLiteral("PanelHead"));
    auto* head = new QGridLayout(m_headPanel);
    head->setContentsMargins(0, 0, 0, 0);
    head->setHorizontalSpacing(8);
    head->setVerticalSpacing(3);
    root->addWidget(m_headPanel);

    m_noteNumberEdit = new QLineEdit(this);
    m_noteNumberEdit->setObjectName(QStringLiteral("EdtDjbh"));
    // Wide enough for sixteen digits plus 8 pixels of margin.
    m_noteNumberEdit->setMinimumWidth(m_noteNumberEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000000")) + 8);
    m_numberingButton = new QToolButton(this);
    m_numberingButton->setObjectName(QStringLiteral("btnMoreAutoVoucherNO"));
    m_numberingButton->setText(QStringLiteral("..."));
    connect(m_numberingButton, &QToolButton::clicked, this, [this] {
        // A changed rule counts from the next new note on: the number of a note being entered
        // (proposed or typed) is never recomputed while it is edited.
        if (dm())
            ChooseVoucherNumbering(*dm(), this);
    });
    // The first panel added, so addHeadPanel puts it in grid cell row 0, column 0.
    m_noteNumberPanel = addHeadPanel(QStringLiteral("Panel1"), QStringLiteral("*单据编号"), {m_noteNumberEdit, m_numberingButton});
    enableEnterToNext(m_noteNumberEdit);

    // Row 0 of this grid holds the column titles; line rows start at 1.
    m_lineGrid = new TImpStringgrid(this);
    m_lineGrid->setObjectName(QStringLiteral("sgVoucherDetail"));
    m_lineGrid->setDefaultRowHeight(22);
    m_lineGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point comes in viewport coordinates and is mapped to screen coordinates for the
    // menu.
    connect(m_lineGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_lineMenu->popup(m_lineGrid->viewport()->mapToGlobal(at)); });
    // Stretch 1: the line grid takes all the spare height of the window.
    root->addWidget(m_lineGrid, 1);

    // The totals grid has two rows, and ShowVoucher writes the totals into row 1. It takes no
    // focus or edits, and its fixed height fits one row.
    m_totalsGrid = new TImpStringgrid(this);
    m_totalsGrid->setObjectName(QStringLiteral("sgTotal"));
    m_totalsGrid->horizontalHeader()->hide();
    m_totalsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_totalsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_totalsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_totalsGrid->setFocusPolicy(Qt::NoFocus);
    m_totalsGrid->setRowCount(2);
    m_totalsGrid->setFixedHeight(m_totalsGrid->defaultRowHeight() + 2 * m_totalsGrid->frameWidth() + 2);
    root->addWidget(m_totalsGrid);
    m_gridSearchBar = new TGridSearchBar(m_lineGrid, this);
    root->addWidget(m_gridSearchBar);
    // Column widths follow the line grid so each total stays under its column. The index check
    // skips columns the totals grid does not have.
    connect(m_lineGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int index, int, int size) {
                if (index < m_totalsGrid->columnCount())
                    m_totalsGrid->setColumnWidth(index, size);
            });
    // The totals grid has no scroll bar of its own; it scrolls sideways with the line grid.
    connect(m_lineGrid->horizontalScrollBar(), &QScrollBar::valueChanged, m_totalsGrid->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_lineGrid, &QTableWidget::currentCellChanged, this, &TBaseVoucherForm::gridCurrentChanged);
    // Each new in-place editor object is hooked once, so eventFilter sees its keys. A new editor
    // object replaces the hooked pointer, and the check stops a repeat install on the same editor.
    connect(m_lineGrid, &TImpStringgrid::OnCellGotFocus, this, [this] {
        QLineEdit* editor = m_lineGrid->inplaceEditor();
        if (editor && editor != m_hookedEditor) {
            editor->installEventFilter(this);
            m_hookedEditor = editor;
        }
    });
    // The operator went on elsewhere (the header, the memo, another work window, the main window's
    // bars, another program): the cell he was editing is finished as if he had left it, so that
    // its line and the totals are up to date while he works there. A dialog opened from the cell
    // (the item picker, the discount chain, the quantity by units) and a pop-up list are part of
    // the edit: the cell stays open for them and takes their answer. A modal dialog may take the
    // focus before the application counts it as the active modal one, hence the look at the shown
    // windows; between two windows the focus may be nowhere for a moment, and where it lands
    // decides.
    auto leftTheCell = [this] {
        // The focus moving inside the grid (from cell to cell) is decided first: it is the
        // common case and costs nothing more.
        QWidget* next = QApplication::focusWidget();
        if (next && (next == m_lineGrid || m_lineGrid->isAncestorOf(next)))
            return false;
        // m_inCellChange is set while the window moves the cursor or rewrites rows itself; a focus
        // change it causes is not the operator leaving.
        if (m_inCellChange || !isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        // Focus landing in another window that is modal means a dialog opened from the cell, so
        // the edit stays open.
        if (next && next->window() != window() && next->window()->windowModality() != Qt::NonModal)
            return false;
        // Catches a modal dialog that is already shown but not yet reported by activeModalWidget.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window() && top->isVisible() && top->windowModality() != Qt::NonModal)
                return false;
        return true;
    };
    // When the focus has landed somewhere, the decision is made at once. When it is nowhere, the
    // check runs again after the event loop turns, when it has landed. The timer is owned by this
    // window and does not fire after it is gone.
    connect(m_lineGrid, &TImpStringgrid::OnCellLostFocus, this, [this, leftTheCell] {
        if (!leftTheCell())
            return;
        if (QApplication::focusWidget()) {
            finishCellEdit();
            return;
        }
        QTimer::singleShot(0, this, [this, leftTheCell] {
            if (leftTheCell())
                finishCellEdit();
        });
    });

    m_footPanel = new QWidget(this);
    m_footPanel->setObjectName(QStringLiteral("PanelFoot"));
    // Two rows: the stamp row (auditor, audit date, operator, operation date) and the invoice row.
    auto* footRows = new QVBoxLayout(m_footPanel);
    footRows->setContentsMargins(0, 0, 0, 0);
    footRows->setSpacing(2);
    auto* foot = new QHBoxLayout;
    auto* invoice = new QHBoxLayout;
    footRows->addLayout(foot);
    footRows->addLayout(invoice);
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, m_footPanel);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // Foot edits are read-only displays; the invoice fields are filled by showNoteFrame.
    auto footEdit = [this](const char* name, int width) {
        auto* e = new QLineEdit(m_footPanel);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setMinimumWidth(width);
        return e;
    };
    m_auditorLabel = label("lbKAName", QString());
    m_auditDateLabel = label("LbKADate", QString());
    m_auditButton = toolButton(m_footPanel, QStringLiteral("btnKeepAccount"), Action_KeepAccount);
    m_invoiceDateEdit = footEdit("edtInvoiceDate", 90);
    m_invoiceTypeEdit = footEdit("edtInvoiceType", 110);
    m_invoiceNumberEdit = footEdit("edtInvoiceNO", 90);
    m_invoiceAmountEdit = footEdit("edtInvoiceAmount", 90);
    m_invoiceMemoEdit = footEdit("edtInvoiceMemo", 150);
    for (auto* e : {m_invoiceDateEdit, m_invoiceTypeEdit, m_invoiceNumberEdit, m_invoiceAmountEdit, m_invoiceMemoEdit})
        e->setFocusPolicy(Qt::ClickFocus);
    m_invoiceAmountEdit->setAlignment(Qt::AlignRight);
    m_invoiceButton = toolButton(m_footPanel, QStringLiteral("btnInvoce"), Action_Invoice);
    // For a user who may not see selling prices, the invoice amount is masked.
    if (CurrentUser().HideSellingPrice)
        m_invoiceAmountEdit->setEchoMode(QLineEdit::Password);
    foot->addWidget(label("lbKANameCaption", QStringLiteral("记账人:")));
    foot->addWidget(m_auditorLabel);
    foot->addSpacing(8);
    foot->addWidget(label("lbKADateCaption", QStringLiteral("记账日期:")));
    foot->addWidget(m_auditDateLabel);
    foot->addWidget(m_auditButton);
    foot->addStretch(1);
    foot->addWidget(label("lbOperatorCaption", QStringLiteral("操作员:")));
    m_operatorLabel = label("LbOperator", QString());
    foot->addWidget(m_operatorLabel);
    foot->addSpacing(8);
    foot->addWidget(label("lbOpDateCaption", QStringLiteral("操作日期:")));
    m_operatDateLabel = label("LbOpDate", QString());
    foot->addWidget(m_operatDateLabel);
    invoice->addWidget(label("lbInvoiceDate", QStringLiteral("开票日期")));
    invoice->addWidget(m_invoiceDateEdit);
    invoice->addWidget(label("lbInvoiceType", QStringLiteral("发票类型")));
    invoice->addWidget(m_invoiceTypeEdit);
    invoice->addWidget(label("lbInvoiceNO", QStringLiteral("票号")));
    invoice->addWidget(m_invoiceNumberEdit);
    invoice->addWidget(label("lbInvoiceAmount", QStringLiteral("发票金额")));
    invoice->addWidget(m_invoiceAmountEdit);
    invoice->addWidget(label("lbInvoiceMemo", QStringLiteral("发票备注")));
    invoice->addWidget(m_invoiceMemoEdit);
    invoice->addWidget(m_invoiceButton);
    invoice->addStretch(1);
    root->addWidget(m_footPanel);
    buildStylePanel();
    root->addWidget(m_stylePanel);
}

QWidget* TBaseVoucherForm::addHeadPanel(const QString& name, const QString& caption, const QList<QWidget*>& editors)
{
    // Panels fill a four-column grid in the order they are added. The new panel is already a
    // direct child of the head, so the count minus one is its own index: the sixth panel gets
    // index 5 and goes to row 1, column 1. Hidden panels keep their slots.
    auto* grid = static_cast<QGridLayout*>(m_headPanel->layout());
    auto* panel = new QWidget(m_headPanel);
    panel->setObjectName(name);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* label = new QLabel(caption, panel);
    label->setObjectName(QString(name + QStringLiteral("Label")));
    // A fixed sample caption sets a first minimum; FormShow later gives every head label the width
    // of the widest.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("*送货人电话")) + 4);
    // The label's buddy is the first editor, so a mnemonic in the caption moves focus to it; an
    // empty list gives no buddy.
    label->setBuddy(editors.value(0));
    row->addWidget(label);
    for (QWidget* e : editors) {
        e->setParent(panel);
        // Editors stretch and buttons keep their size, so a field's "..." button stays small
        // beside it.
        row->addWidget(e, qobject_cast<QToolButton*>(e) ? 0 : 1);
    }
    const int count = m_headPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size() - 1;
    grid->addWidget(panel, count / 4, count % 4);
    return panel;
}

void TBaseVoucherForm::finishCreate(TaxRateLayout layout)
{
    // Panels added here follow those the concrete window added before calling this, which sets
    // where they sit in the head grid.
    m_memoEdit = new QLineEdit(this);
    m_memoEdit->setObjectName(QStringLiteral("EdtBZ"));
    m_memoButton = toolButton(this, QStringLiteral("btnMemo"), Action_memo);
    m_memoPanel = addHeadPanel(QStringLiteral("Panel2"), QStringLiteral("备注"), {m_memoEdit, m_memoButton});
    m_memoEdit->installEventFilter(this);
    // The five reserved fields exist on every window but start hidden; a concrete window shows the
    // ones it uses.
    for (int i = 0; i < 5; ++i) {
        m_reservedEdits[i] = new QLineEdit(this);
        m_reservedEdits[i]->setObjectName(QStringLiteral("edtReserved") + QString::number(i));
        m_reservedPanels[i] = addHeadPanel(QStringLiteral("PanelReserved") + QString::number(i),
                                        QStringLiteral("附加") + QString::number(i + 1), {m_reservedEdits[i]});
        m_reservedPanels[i]->hide();
        enableEnterToNext(m_reservedEdits[i]);
    }

    // The window recomputes the totals row after every rule that ran (applyRuleResult), so the
    // rules themselves keep no totals grid: once per edit is enough.
    m_rules = std::make_unique<VoucherLineRules>(*m_lineGrid, layout, dm());
    // The rules get only one part number per pick. The rest wait in m_pendingPicks until the rule
    // for the left cell has run, and then fillPendingPicks puts them in the rows below. An empty
    // pick returns an empty string.
    m_rules->setItemPicker([this](const QString& search) -> QString {
        if (!itemsPicker())
            return QString();
        QStringList picked = itemsPicker()(this, search);
        // The first item takes the row being left; the others follow in the rows after it.
        if (picked.size() > 1)
            m_pendingPicks = picked.mid(1);
        return picked.value(0);
    });
    // Without a PartNumber column the part number is taken to be in column 1. The other columns
    // stay -1 when absent, and their users test for that.
    m_partNumberCol = colOf(QStringLiteral("PartNumber"));
    if (m_partNumberCol < 0)
        m_partNumberCol = 1;
    m_quantityCol = colOf(QStringLiteral("Quantity"));
    m_discountRateCol = colOf(QStringLiteral("DR"));
    m_discountTextCol = colOf(QStringLiteral("DRDesc"));
    m_memoCol = colOf(QStringLiteral("Memo"));
    // The totals columns copy the line grid's columns, so this must follow the point where the
    // line columns are set.
    SetupTotalGrid();
    ClearLines();
    SetEditing(false);
    FormCreate();
}

int TBaseVoucherForm::colOf(const QString& fieldName) const
{
    // -1 when no column has the field, as the callers' checks show.
    return m_lineGrid->ToColIndex(fieldName);
}

void TBaseVoucherForm::FormShow()
{
    // The quick style panel offers the switches of the delivery note when the options ask for it.
    const ProcessOptions& o = Options();
    // The style panel shows only on a delivery note window, and only when the options ask for it.
    const bool style = m_session.kind() == kDeliveryNote && o.bShowUpdVoucherStylePanel;
    // The blockers keep the switches' own handlers from running while they are set from the
    // options.
    const QSignalBlocker b1(m_multiTaxRateBox), b2(m_reverseDiscountBox), b3(m_barcodeBox), b4(m_qtyEnterBox);
    m_multiTaxRateBox->setChecked(o.bmulttaxrate);
    m_reverseDiscountBox->setChecked(o.bdrat);
    m_barcodeBox->setChecked(o.bbarcode);
    m_qtyEnterBox->setChecked(o.bqtyCRLF);
    m_stylePanel->setVisible(style);
    // The head labels share one width, wide enough for the longest caption of the current language.
    QList<QLabel*> labels;
    // Only the captions made by addHeadPanel end in "Label", so other labels in the head keep
    // their width.
    for (QLabel* l : m_headPanel->findChildren<QLabel*>())
        if (l->objectName().endsWith(QLatin1String("Label")))
            labels.append(l);
    int labelWidth = 0;
    for (const QLabel* l : labels)
        labelWidth = std::max(labelWidth, l->sizeHint().width());
    for (QLabel* l : labels)
        l->setMinimumWidth(std::max(l->minimumWidth(), labelWidth));
    // Runs last, after the switches and label widths are set.
    InitVoucher();
}

void TBaseVoucherForm::InitVoucher()
{
    // The last stored note is passed on the way to the note the command asks for: what its load
    // found goes to the log only, the operator hears about the note he is shown.
    {
        // Quiet only when a command follows. With cmdNONE the last note is the one shown, so its
        // message is told. The rollback restores the flag at the end of the block.
        const QScopedValueRollback quiet(m_quietLoad, m_startCommand != CMD::cmdNONE);
        Action_BottomExecute();
    }
    switch (m_startCommand) {
    case CMD::cmdADD:
        Action_NewExecute();
        break;
    case CMD::cmdEDIT:
        LoadVoucher(m_startVoucherNo);
        // A kept note opened for editing stays in view, read-only; only a note not yet kept goes
        // into edit mode.
        if (!isKept())
            Action_EditExecute();
        break;
    case CMD::cmdVIEW:
        LoadVoucher(m_startVoucherNo);
        break;
    case CMD::cmdNONE:
        break;
    }
    // Sets the actions for the state the command left, whether or not a load succeeded.
    updateActions();
}

// --- Navigation ----------------------------------------------------------------------------------

void TBaseVoucherForm::showLoaded(const VoucherSession::Loaded& loaded)
{
    // Only a successful load redraws the note. On failure the window keeps what it showed, and
    // only the message and the navigation change.
    if (loaded.loaded) {
        ShowVoucher();
        updateAttachmentCaption();
        updateActions();
    }
    // Lines whose item is gone, or why the note could not be loaded or did not move.
    tellLoadMessage(loaded.message);
    // Navigation stays off while a note is edited, whatever the session allows.
    enableNavigation(!isEditing());
}

void TBaseVoucherForm::setTitleText(const QString& text)
{
    m_titleLabel->setText(text);
}

void TBaseVoucherForm::LoadVoucher(const QString& voucherNo)
{
    // All loads go through showLoaded, so message, actions and navigation follow the same way as
    // with the move buttons.
    showLoaded(m_session.load(voucherNo));
}

void TBaseVoucherForm::tellLoadMessage(const QString& message)
{
    // Lines whose item is gone, or the database error that stopped the load: the operator sees
    // the note as it was loaded and is told why it looks so.
    if (!message.isEmpty() && !m_quietLoad)
        ui::Message(MessageKind::Warning, InformationTitle(), message, this);
}

void TBaseVoucherForm::enableNavigation(bool on)
{
    // Each move button needs both editing off and the session saying that move exists, so the
    // first note has no Prior and the last has no Next.
    const VoucherSession::Navigation can = m_session.navigation();
    Action_Top->setEnabled(on && can.first);
    Action_Prior->setEnabled(on && can.prior);
    Action_Next->setEnabled(on && can.next);
    Action_Bottom->setEnabled(on && can.last);
}

void TBaseVoucherForm::Action_TopExecute()
{
    // The four move actions differ only in which session call picks the note.
    showLoaded(m_session.first());
}

void TBaseVoucherForm::Action_PriorExecute()
{
    showLoaded(m_session.prior());
}

void TBaseVoucherForm::Action_NextExecute()
{
    showLoaded(m_session.next());
}

void TBaseVoucherForm::Action_BottomExecute()
{
    showLoaded(m_session.last());
}

void TBaseVoucherForm::updateAttachmentCaption()
{
    // A count the database did not give shows as none; the failure is in the log.
    const qint64 count = m_session.attachmentCount();
    // The caption comes from a text pattern keyed "attach", with the count filled in.
    Action_Attachment->setText(FormatText(TextByKey(QStringLiteral("attach")), {QString::number(count)}));
}

void TBaseVoucherForm::updateActions()
{
    // Actions fall into two groups. One works only on a stored note out of editing; the other
    // works only while editing.
    const bool editing = isEditing();
    for (QAction* a : {Action_New, Action_Edit, Action_Del, Action_Copy, Action_Print, Action_Preview, Action_Design,
                       Action_Find, Action_Invoice, Action_memo})
        a->setEnabled(!editing);
    for (QAction* a : {Action_Save, Action_Undo, Action_AddLine, Action_DelLine, Action_Import, Action_Sort})
        a->setEnabled(editing);
    // Offset needs a stored, kept note with a number.
    Action_red->setEnabled(!editing && isKept() && !currentVoucherNo().isEmpty());
    const int row = m_lineGrid->currentRow();
    // Grid rows count the title row, so row 1 is the first line. With four grid rows (three
    // lines), row 1 cannot move up and row 3 cannot move down.
    Action_MoveUp->setEnabled(editing && row > 1);
    Action_MoveDown->setEnabled(editing && row >= 1 && row < m_lineGrid->rowCount() - 1);
    enableNavigation(!editing);
}

// --- Grid ----------------------------------------------------------------------------------------

void TBaseVoucherForm::SetupTotalGrid()
{
    // The totals grid mirrors the line grid's column count and fixed columns; its row count is set
    // to 2 again.
    m_totalsGrid->setColCount(m_lineGrid->colCount());
    m_totalsGrid->setFixedCols(m_lineGrid->fixedCols());
    m_totalsGrid->setRowCount(2);
    for (int c = 0; c < m_totalsGrid->colCount(); ++c) {
        TImpColumn& column = m_totalsGrid->column(c);
        const TImpColumn& line = m_lineGrid->column(c);
        column.FieldName.clear();
        // The match is by line field name, ignoring case. A match gives the totals column its
        // total field and the line column's look; if several match, the last one wins. A column
        // with no match keeps an empty field name.
        for (const TotalColumn& total : TotalColumns())
            if (total.lineField.compare(line.FieldName, Qt::CaseInsensitive) == 0) {
                column.FieldName = total.totalField;
                column.Alignment = line.Alignment;
                column.Color = line.Color;
                column.FontColor = line.FontColor;
                column.PasswordChar = line.PasswordChar;
            }
        column.ReadOnly = true;
        m_totalsGrid->columnChanged(c);
    }
    syncTotalColumns();
}

void TBaseVoucherForm::syncTotalColumns()
{
    // Bounded by both column counts, so a mismatch after a language change cannot index past
    // either grid.
    for (int c = 0; c < m_totalsGrid->colCount() && c < m_lineGrid->colCount(); ++c)
        m_totalsGrid->setColWidth(c, m_lineGrid->colWidth(c));
}

// The qualified call reaches the free function; an unqualified call would call this member again.
void TBaseVoucherForm::RenumberRows()
{
    ::RenumberRows(*m_lineGrid);
}

void TBaseVoucherForm::LanguageChanged()
{
    // Titles are applied only when their count equals the column count; otherwise the old titles
    // stay.
    const QStringList titles = ParseCommaText(TextByKey(m_lineGrid->SGColumnCommaTextIdent));
    if (titles.size() == m_lineGrid->colCount())
        for (int c = 0; c < titles.size(); ++c) {
            m_lineGrid->setCell(c, 0, titles.at(c));
            // A visible column grows to show its new title whole.
            const int wanted = m_lineGrid->horizontalHeader()->fontMetrics().horizontalAdvance(titles.at(c)) + 16;
            // Widths only grow: a visible column narrower than its title plus 16 pixels is
            // widened, and hidden or zero-width columns are left alone.
            if (!m_lineGrid->isColumnHidden(c) && m_lineGrid->columnWidth(c) > 0
                && m_lineGrid->columnWidth(c) < wanted)
                m_lineGrid->setColumnWidth(c, wanted);
        }
    // Widths may have changed, so the totals columns follow, and the totals row is computed again
    // for the new language.
    syncTotalColumns();
    RecalcTotals();
}

void TBaseVoucherForm::RecalcTotals()
{
    ::RecalcTotals(*m_lineGrid, *m_totalsGrid);
}

void TBaseVoucherForm::ClearLines()
{
    {
        // Changing the row count moves the current cell; the guard keeps those moves from running
        // the rules.
        const QScopedValueRollback guard(m_inCellChange, true);
        // Going down to one row drops every line; growing back to two leaves one empty line row.
        m_lineGrid->setRowCount(1);
        m_lineGrid->setRowCount(2);
    }
    // The edit position goes back to the first line, first column after the row number, with no
    // text at entry.
    m_editCol = m_editRow = 1;
    m_cellTextOnEntry.clear();
}

void TBaseVoucherForm::SetEditing(bool on)
{
    // Disabled editors take no focus, so neither typing nor a selector list can change the header
    // of a stored note; the focus leaves the head first so that it does not wander through it.
    if (!on && m_headPanel->isAncestorOf(QApplication::focusWidget()))
        m_lineGrid->setFocus();
    for (QWidget* panel : m_headPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        for (QLineEdit* e : panel->findChildren<QLineEdit*>()) {
            // Line edits inside combo boxes and spin boxes (date edits included) are skipped;
            // their owners are enabled below.
            if (qobject_cast<QComboBox*>(e->parentWidget()) || qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                continue;
            // An edit marked alwaysReadOnly is neither enabled nor disabled here.
            if (!e->property("alwaysReadOnly").toBool())
                e->setEnabled(on);
        }
        for (QComboBox* c : panel->findChildren<QComboBox*>())
            c->setEnabled(on);
        for (QDateTimeEdit* d : panel->findChildren<QDateTimeEdit*>())
            d->setEnabled(on);
    }
    // The numbering button stays usable even out of editing, since a rule change only affects new
    // notes.
    m_numberingButton->setEnabled(true);
    if (on) {
        // CurrentChanged opens an editor on every cell the cursor reaches, so moving through the
        // grid is editing it.
        m_lineGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                                         | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                         | QAbstractItemView::AnyKeyPressed);
    } else {
        // Leaving the current cell closes its editor.
        {
            // Clearing the current index closes the open editor; the guard keeps that from
            // counting as leaving the cell, so no rule runs.
            const QScopedValueRollback guard(m_inCellChange, true);
            m_lineGrid->setCurrentIndex(QModelIndex());
        }
        m_lineGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

void TBaseVoucherForm::selectFirstEditableCell()
{
    int col = -1;
    // Fixed columns such as the row number are never chosen.
    for (int c = m_lineGrid->fixedCols(); c < m_lineGrid->colCount(); ++c)
        if (m_lineGrid->isColumnEditable(c)) {
            col = c;
            break;
        }
    // Does nothing when no column is editable or the grid has no line row.
    if (col < 0 || m_lineGrid->rowCount() < 2)
        return;
    {
        const QScopedValueRollback guard(m_inCellChange, true);
        m_lineGrid->setCurrentCell(col, 1);
    }
    m_editCol = col;
    m_editRow = 1;
    // The trimmed text is what the rules compare against when this cell is left.
    m_cellTextOnEntry = m_lineGrid->cell(col, 1).trimmed();
}

void TBaseVoucherForm::gridCurrentChanged(int row, int col, int prevRow, int prevCol)
{
    // Out of editing, before finishCreate, or while the window moves the cursor itself, the change
    // is ignored.
    if (m_inCellChange || !isEditing() || !m_rules)
        return;
    {
        const QScopedValueRollback guard(m_inCellChange, true);
        // Table rows count from the first data row; grid rows count the title row.
        const int gRow = row + 1, gPrevRow = prevRow + 1;
        // The rules run only for the cell recorded as being edited. Moving from table row 0,
        // column 3 gives grid row 1; if m_editRow is 1 and m_editCol is 3, cellLeft(3, 1, text at
        // entry) runs.
        if (prevRow >= 0 && prevCol >= 0 && gPrevRow == m_editRow && prevCol == m_editCol) {
            syncRuleHeader();
            const LineRuleResult result = m_rules->cellLeft(prevCol, gPrevRow, m_cellTextOnEntry);
            applyRuleResult(result, gPrevRow);
            // Extra picks from a picker opened in that cell fill the rows after the one just left.
            if (!m_pendingPicks.isEmpty())
                fillPendingPicks(gPrevRow);
        }
        // A negative row or column means no cell is current, and no new edit position is recorded.
        if (row >= 0 && col >= 0) {
            m_editCol = col;
            m_editRow = gRow;
            m_cellTextOnEntry = m_lineGrid->cell(col, gRow).trimmed();
            m_rules->cellEntered(col, gRow);
        }
    }
    // Outside the guard, so the move up and move down buttons follow the new row.
    updateActions();
}

void TBaseVoucherForm::applyRuleResult(const LineRuleResult& result, int row)
{
    // A newly entered item may bring attribute columns into view, judged on its own row only, and
    // never hides any.
    if (result.itemEntered && Options().bAutoShowHideByItem)
        showAttributeColumns(row, row, false);
    // Totals are computed again only when a rule ran.
    if (result.ruleRan)
        RecalcTotals();
    if (result.beep)
        QApplication::beep();
    if (!result.error.isEmpty())
        ui::Message(MessageKind::Warning, InformationTitle(), result.error, this);
}

// A shown attribute column is at least as wide as its title in the interface language.
int TBaseVoucherForm::attributeColumnWidth(int col, int width) const
{
    // The title comes from row 0. With a 90-pixel title and a table width of 70, the column gets
    // 106.
    const int title = m_lineGrid->horizontalHeader()->fontMetrics().horizontalAdvance(m_lineGrid->cell(col, 0));
    return std::max(width, title + 16);
}

void TBaseVoucherForm::showAttributeColumns(int from, int to, bool hideEmpty)
{
    // The range is clamped to the line rows, 1 to rowCount - 1.
    from = std::max(from, 1);
    to = std::min(to, m_lineGrid->rowCount() - 1);
    // In hide mode the widths are always reset, so the totals are synced whatever happens.
    bool changed = hideEmpty;
    for (const auto& a : kAttributeColumns) {
        const int col = colOf(QLatin1String(a.field));
        if (col < 0)
            continue;
        // A size or weight column the operator had shown already still brings its total along.
        const int total = a.text ? -1 : colOf(QString(QStringLiteral("T") + QLatin1String(a.field)));
        // A width of zero or less counts as hidden; hiding sets -1.
        const bool colHidden = m_lineGrid->colWidth(col) <= 0;
        const bool totalHidden = total >= 0 && m_lineGrid->colWidth(total) <= 0;
        // In show mode, a column that is already visible with a visible total has nothing to gain
        // and is skipped.
        if (!hideEmpty && !colHidden && !totalHidden)
            continue;
        bool filled = false;
        // Stops at the first row that fills the column. For a size column, a non-zero number in
        // any row shows both the column and its total.
        for (int r = from; r <= to && !filled; ++r)
            filled = a.text ? !m_lineGrid->cell(col, r).trimmed().isEmpty() : m_lineGrid->floatValue(col, r) != 0;
        if (hideEmpty) {
            // Hide mode sets each column by content: filled columns get at least their table
            // width, empty ones are hidden, and the total column follows its column.
            m_lineGrid->setColWidth(col, filled ? attributeColumnWidth(col, a.width) : -1);
            if (total >= 0)
                m_lineGrid->setColWidth(total, filled ? attributeColumnWidth(total, a.width) : -1);
            continue;
        }
        if (!filled)
            continue;
        if (colHidden)
            m_lineGrid->setColWidth(col, attributeColumnWidth(col, a.width));
        if (totalHidden)
            m_lineGrid->setColWidth(total, attributeColumnWidth(total, a.width));
        changed = true;
    }
    if (changed)
        syncTotalColumns();
}

void TBaseVoucherForm::finishCellEdit()
{
    // Nothing happens out of editing, before the rules exist, or when the recorded row is the
    // title row or gone.
    if (!isEditing() || !m_rules || m_editRow < 1 || m_editRow >= m_lineGrid->rowCount())
        return;
    // The rules read the cell, not the editor, so the typed text is copied in first.
    if (QLineEdit* editor = m_lineGrid->inplaceEditor())
        m_lineGrid->setCell(m_editCol, m_editRow, editor->text());
    {
        const QScopedValueRollback guard(m_inCellChange, true);
        syncRuleHeader();
        applyRuleResult(m_rules->cellLeft(m_editCol, m_editRow, m_cellTextOnEntry), m_editRow);
    }
    if (!m_pendingPicks.isEmpty())
        fillPendingPicks(m_editRow);
    // The text the rules left becomes the new entry text, so leaving the cell again without a
    // change is not taken as a new edit.
    if (m_editRow < m_lineGrid->rowCount())
        m_cellTextOnEntry = m_lineGrid->cell(m_editCol, m_editRow).trimmed();
    // The open editor shows what the rules left in the cell, such as a formatted number.
    if (QLineEdit* editor = m_lineGrid->inplaceEditor())
        editor->setText(m_lineGrid->cell(m_editCol, m_editRow));
}

// Puts a value into a cell as if typed. For the cell being edited, only the cell and its editor
// change, and the rules run when it is left.
void TBaseVoucherForm::enterCellValue(int col, int row, const QString& text)
{
    if (col == m_editCol && row == m_editRow) {
        m_lineGrid->setCellAndEditor(col, row, text);
        return;
    }
    // Any other cell runs its rules at once, with its old trimmed text as the text at entry.
    // Nothing runs out of editing or when the text is unchanged.
    const QString before = m_lineGrid->cell(col, row).trimmed();
    m_lineGrid->setCell(col, row, text);
    if (!isEditing() || !m_rules || before == text)
        return;
    const QScopedValueRollback guard(m_inCellChange, true);
    syncRuleHeader();
    applyRuleResult(m_rules->cellLeft(col, row, before), row);
}

void TBaseVoucherForm::moveToNextRowPartNumber(int row)
{
    // On the last row a new row is appended first, so there is always a next row to move to.
    if (row + 1 >= m_lineGrid->rowCount()) {
        m_lineGrid->AppendRow();
        RenumberRows();
    }
    // The move leaves the current cell, so gridCurrentChanged runs its rules.
    m_lineGrid->setCurrentCell(m_partNumberCol, row + 1);
}

bool TBaseVoucherForm::pickItemsInto(const QString& search)
{
    if (!itemsPicker() || !isEditing())
        return false;
    const QStringList picked = itemsPicker()(this, search);
    // A cancelled or empty pick changes nothing and reports false.
    if (picked.isEmpty())
        return false;
    const bool barcode = Options().bbarcode;
    int r = m_lineGrid->currentRow();
    // The cursor is put on the part number column first, so the first move below leaves that cell
    // and runs its rule.
    if (m_lineGrid->currentCol() != m_partNumberCol)
        m_lineGrid->setCurrentCell(m_partNumberCol, r);
    // Each move leaves the filled cell, which enters the item as if it had been typed. The picker
    // took the focus, so the cell's editor may have been closed (and its text stored) meanwhile:
    // the cell and an open editor both get the part number.
    for (int i = 0; i < picked.size(); ++i) {
        m_lineGrid->setCell(m_partNumberCol, r, picked.at(i));
        if (QLineEdit* e = m_lineGrid->inplaceEditor())
            e->setText(picked.at(i));
        // Each pick but the last moves on to the next row's part number. The last moves there too
        // in barcode mode; otherwise the cursor goes to the quantity column of its own row. Three
        // picks from row 2 fill rows 2, 3 and 4, and the cursor ends on row 4's quantity, or row
        // 5's part number with barcodes.
        if (i + 1 < picked.size() || barcode)
            moveToNextRowPartNumber(r);
        else if (m_quantityCol >= 0)
            m_lineGrid->setCurrentCell(m_quantityCol, r);
        ++r;
    }
    // Typing goes on in the cell where the cursor stands now.
    if (QLineEdit* e = m_lineGrid->inplaceEditor())
        e->setFocus();
    else
        m_lineGrid->setFocus();
    return true;
}

void TBaseVoucherForm::fillPendingPicks(int afterRow)
{
    // The queue is emptied at once, so it is empty afterwards even when nothing is filled.
    const QStringList picks = std::exchange(m_pendingPicks, {});
    if (picks.isEmpty() || !isEditing())
        return;
    {
        const QScopedValueRollback guard(m_inCellChange, true);
        int r = afterRow;
        // The parts go into the rows right after afterRow, replacing the part number they held;
        // rows are appended when the grid ends.
        for (const QString& part : picks) {
            ++r;
            while (r >= m_lineGrid->rowCount())
                m_lineGrid->AppendRow();
            m_lineGrid->setCell(m_partNumberCol, r, part);
            syncRuleHeader();
            // There is no text at entry for these rows, so the rules are told that an item was
            // entered rather than that a cell was left.
            applyRuleResult(m_rules->itemEntered(r), r);
        }
    }
    // Numbering and totals run once, after all rows are filled.
    RenumberRows();
    RecalcTotals();
}

// True means Enter was handled here and the key is eaten; false lets the grid handle it as usual.
bool TBaseVoucherForm::gridEnter(QLineEdit* editor)
{
    const int col = m_lineGrid->currentCol();
    const int row = m_lineGrid->currentRow();
    const ProcessOptions& o = Options();
    if (col == m_partNumberCol) {
        const QString typed = editor->text().trimmed();
        // Enter on an empty part number cell opens the picker with no search text.
        if (typed.isEmpty())
            return pickItemsInto(QString());
        // In barcode mode, a part number cell that was empty on entry (a scan just typed) goes
        // straight to the next row; leaving the cell enters the item.
        if (o.bbarcode && m_cellTextOnEntry.isEmpty()) {
            moveToNextRowPartNumber(row);
            return true;
        }
        // A changed text that is no part number is searched for; the chosen items fill the lines.
        if (typed != m_cellTextOnEntry && dm() && !dm()->IsValidPartNumber(typed)) {
            // When nothing is picked, the cell goes back to its text at entry, selected, with a
            // beep.
            if (!pickItemsInto(typed)) {
                editor->setText(m_cellTextOnEntry);
                editor->selectAll();
                QApplication::beep();
            }
            return true;
        }
        return false;
    }
    // With the quantity-Enter option, Enter in the quantity column goes to the next row's part
    // number.
    if (col == m_quantityCol && o.bqtyCRLF) {
        moveToNextRowPartNumber(row);
        return true;
    }
    return false;
}

bool TBaseVoucherForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is removed, so keypad Enter and keypad digits count as keys without
        // modifiers.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Enter in the memo field moves the focus to the line grid.
        if (watched == m_memoEdit && isEnter(key->key()) && mods == Qt::NoModifier) {
            m_lineGrid->setFocus();
            return true;
        }
        if (watched == m_hookedEditor && m_hookedEditor && isEditing()) {
            if (isEnter(key->key()) && mods == Qt::NoModifier)
                return gridEnter(m_hookedEditor);
            const int col = m_lineGrid->currentCol();
            const QString text = key->text();
            // In a number column, a single printable character that is no number key and has no
            // Ctrl or Alt is refused with a beep. Pastes, edit keys and short cuts pass.
            if (m_rules && m_rules->isNumberColumn(col) && text.size() == 1 && text.at(0).isPrint()
                && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && !VoucherLineRules::isNumberKey(text.at(0))) {
                QApplication::beep();
                return true;
            }
        }
    }
    // All other events go to the base window's filter.
    return TBaseMDIChildForm::eventFilter(watched, event);
}

void TBaseVoucherForm::Action_AddLineExecute()
{
    if (!isEditing())
        return;
    // No rule runs for the new row; it only gets its row number.
    m_lineGrid->AppendRow();
    RenumberRows();
}

void TBaseVoucherForm::Action_DelLineExecute()
{
    if (!isEditing() || m_lineGrid->currentRow() < 1)
        return;
    {
        const QScopedValueRollback guard(m_inCellChange, true);
        // The last line row is emptied, not deleted, so the grid always keeps one line row.
        if (m_lineGrid->rowCount() > 2)
            m_lineGrid->DeleteCurrentRow();
        else
            for (int c = 0; c < m_lineGrid->colCount(); ++c)
                m_lineGrid->setCell(c, 1, QString());
    }
    // The edit position is read from where the cursor landed, but never the title row or a fixed
    // column.
    m_editRow = std::max(1, m_lineGrid->currentRow());
    m_editCol = std::max(m_lineGrid->fixedCols(), m_lineGrid->currentCol());
    m_cellTextOnEntry = m_lineGrid->cell(m_editCol, m_editRow).trimmed();
    RenumberRows();
    RecalcTotals();
}

void TBaseVoucherForm::Action_MoveUpExecute()
{
    moveCurrentRow(-1);
}

void TBaseVoucherForm::Action_MoveDownExecute()
{
    moveCurrentRow(+1);
}

void TBaseVoucherForm::moveCurrentRow(int step)
{
    if (!isEditing())
        return;
    // The cell being edited is finished first, so its rule runs on its own row before the rows are
    // swapped.
    finishCellEdit();
    const int row = m_lineGrid->currentRow();
    const int to = row + step;
    // The title row and moves past either end are refused: step -1 from row 1 gives 0.
    if (row < 1 || to < 1 || to >= m_lineGrid->rowCount())
        return;
    {
        const QScopedValueRollback guard(m_inCellChange, true);
        // Every column is swapped, the row number too; RenumberRows sets the numbers right
        // afterwards.
        for (int c = 0; c < m_lineGrid->colCount(); ++c) {
            const QString t = m_lineGrid->cell(c, row);
            m_lineGrid->setCell(c, row, m_lineGrid->cell(c, to));
            m_lineGrid->setCell(c, to, t);
        }
        // The cursor follows the moved row; the guard keeps the move from running the rules.
        m_lineGrid->setCurrentCell(m_lineGrid->currentCol(), to);
    }
    m_editRow = to;
    m_cellTextOnEntry = m_lineGrid->cell(m_editCol, m_editRow).trimmed();
    RenumberRows();
    updateActions();
}

// --- Showing -------------------------------------------------------------------------------------

void TBaseVoucherForm::ShowVoucher()
{
    {
        // The stored totals stay as shown; the line count and the description total follow the grid.
        const int qtyDesc = colOf(QStringLiteral("QtyDesc"));
        const int part = m_partNumberCol;
        // The quantity description total is built from every line's description in that column.
        if (qtyDesc >= 0) {
            QStringList descriptions;
            for (int r = 1; r < m_lineGrid->rowCount(); ++r)
                descriptions << m_lineGrid->cell(qtyDesc, r);
            m_totalsGrid->setCell(qtyDesc, 1, TotalQtyDesc(descriptions));
        }
        // The part number cell of the totals row shows the total caption with the line count:
        // three line rows give "(3)" after the caption.
        m_totalsGrid->setCell(part, 1,
                         QString(TextByKey(QStringLiteral("Total")) + u'('
                                 + QString::number(std::max(0, m_lineGrid->rowCount() - 1)) + u')'));
    }
    // After a note is shown, each attribute column is shown or hidden by whether any line fills
    // it.
    if (Options().bAutoShowHideByItem)
        showAttributeColumns(1, m_lineGrid->rowCount() - 1, true);
}

// --- Actions ---------------------------------------------------------------------------------------

void TBaseVoucherForm::showBalloon(QWidget* editor, const QString& key)
{
    // The text is kept in m_lastBalloon; the tool tip shows below the editor, with the title in
    // bold. Both parts are HTML-escaped, so they show as plain text.
    m_lastBalloon = StorageText(key);
    editor->setFocus();
    QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())),
                       QString(QStringLiteral("<b>") + InformationTitle().toHtmlEscaped() + QStringLiteral("</b><br>")
                               + m_lastBalloon.toHtmlEscaped()),
                       editor);
}

void TBaseVoucherForm::Action_NewExecute()
{
    // A new note cannot start while one is being edited.
    if (isEditing())
        return;
    m_session.startNew();
    // Unless the options copy the header, header edits and combo boxes are cleared. Edits inside
    // spin boxes (the date edits) are skipped, and the dates are set just below.
    if (!Options().bCopyVoucherTitle) {
        for (QLineEdit* e : m_headPanel->findChildren<QLineEdit*>())
            if (!qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                e->clear();
        for (QComboBox* c : m_headPanel->findChildren<QComboBox*>()) {
            c->setCurrentIndex(-1);
            c->setEditText(QString());
        }
    }
    for (QDateTimeEdit* d : m_headPanel->findChildren<QDateTimeEdit*>())
        d->setDateTime(BusinessDate());
    for (QLineEdit* e : {m_invoiceDateEdit, m_invoiceTypeEdit, m_invoiceNumberEdit, m_invoiceAmountEdit, m_invoiceMemoEdit})
        e->clear();
    // The lines of the new note are priced with the rates its header shows (emptied or copied),
    // not with those of the note shown before.
    resetRuleRates();
    ClearLines();
    // The single empty line row gets the number 1.
    m_lineGrid->setCell(0, 1, QStringLiteral("1"));
    showStamp();
    RecalcTotals();
    // Editing is switched on before the number edit gets the focus at the end, since disabled
    // editors take no focus.
    SetEditing(true);
    // A new note has no attachments yet, so the count is set to 0 without asking the session.
    Action_Attachment->setText(FormatText(TextByKey(QStringLiteral("attach")), {QStringLiteral("0")}));
    // The qualified call runs this class's ShowVoucher, not any override.
    TBaseVoucherForm::ShowVoucher();
    // Without a data module the number stays empty, and Save will ask for it.
    m_noteNumberEdit->setText(dm() ? ProposedVoucherNumber(*dm(), VoucherStart::New) : QString());
    selectFirstEditableCell();
    updateActions();
    m_noteNumberEdit->setFocus();
}

void TBaseVoucherForm::Action_EditExecute()
{
    if (isEditing())
        return;
    // NoNote starts a new note instead; Refused tells the operator the note cannot be changed and
    // stays out of editing.
    switch (m_session.startEdit()) {
    case VoucherSession::EditStart::NoNote:
        Action_NewExecute();
        return;
    case VoucherSession::EditStart::Refused:
        ui::Message(MessageKind::Information, InformationTitle(), StorageText(QStringLiteral("VoucherCannotBeModify")), this);
        return;
    case VoucherSession::EditStart::Started:
        break;
    }
    SetEditing(true);
    // An empty row is appended for new lines; Save removes empty rows again.
    m_lineGrid->AppendRow();
    RenumberRows();
    selectFirstEditableCell();
    updateActions();
    m_noteNumberEdit->setFocus();
}

void TBaseVoucherForm::startCopy(bool offset)
{
    // Nothing happens when the session refuses the copy.
    if (!m_session.startCopy(offset))
        return;
    showStamp();
    // A plain copy sets the title text to black; an offset copy leaves the title colour as it is.
    if (!offset) {
        QPalette p = m_titleLabel->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        m_titleLabel->setPalette(p);
    }
    // The copy does not take the invoice of the note it came from.
    for (QLineEdit* e : {m_invoiceDateEdit, m_invoiceTypeEdit, m_invoiceNumberEdit, m_invoiceAmountEdit, m_invoiceMemoEdit})
        e->clear();
    SetEditing(true);
    m_lineGrid->AppendRow();
    RenumberRows();
    selectFirstEditableCell();
    // The proposed number depends on the kind of start: Offset for an offset note, Copy for a
    // plain copy.
    m_noteNumberEdit->setText(dm() ? ProposedVoucherNumber(*dm(), offset ? VoucherStart::Offset : VoucherStart::Copy)
                          : QString());
    updateActions();
    m_noteNumberEdit->setFocus();
}

void TBaseVoucherForm::Action_CopyExecute()
{
    startCopy(false);
}

void TBaseVoucherForm::Action_redExecute()
{
    startCopy(true);
}

void TBaseVoucherForm::Action_SaveExecute()
{
    if (!isEditing())
        return;
    // The cell being edited is finished first, so its rule has run and the totals are up to date
    // before anything is checked.
    finishCellEdit();
    if (m_noteNumberEdit->isEnabled())
        m_noteNumberEdit->setFocus();
    // An empty number stops the save with a tool tip on the number field.
    if (m_noteNumberEdit->text().trimmed().isEmpty()) {
        showBalloon(m_noteNumberEdit, QStringLiteral("VoucherNOEmpty"));
        return;
    }
    // A note is saved only when some line has a part number.
    if (m_lineGrid->IsAllRowEmpty({m_partNumberCol})) {
        ui::Message(MessageKind::Information, InformationTitle(), StorageText(QStringLiteral("RowEmpty")), this);
        return;
    }
    {
        const QScopedValueRollback guard(m_inCellChange, true);
        // Rows with no part number are dropped; the guard keeps the removal from running the
        // rules.
        m_lineGrid->DeleteEmptyRow({m_partNumberCol});
    }
    RecalcTotals();
    RenumberRows();
    // SaveVoucher stores the note; on success editing ends.
    if (SaveVoucher()) {
        SetEditing(false);
        updateActions();
        // A memo pick list already filled from the stored lines takes the memos just saved.
        if (m_memoCol >= 0 && !m_lineGrid->column(m_memoCol).PickList.isEmpty()) {
            QStringList& memos = m_lineGrid->column(m_memoCol).PickList;
            for (int r = 1; r < m_lineGrid->rowCount(); ++r) {
                const QString memo = m_lineGrid->cell(m_memoCol, r).trimmed();
                if (!memo.isEmpty() && !memos.contains(memo))
                    memos.append(memo);
            }
        }
    } else {
        {
            const QScopedValueRollback guard(m_inCellChange, true);
            // After a failed save an empty row comes back, so editing goes on with a free line
            // row.
            m_lineGrid->AppendRow();
        }
        RenumberRows();
    }
}

void TBaseVoucherForm::Action_UndoExecute()
{
    if (!isEditing())
        return;
    // The session drops the edit; editing is switched off before the note is shown again.
    m_session.cancel();
    SetEditing(false);
    ShowVoucher();
    updateAttachmentCaption();
    updateActions();
}

void TBaseVoucherForm::Action_DelExecute()
{
    if (isEditing() || currentVoucherNo().isEmpty() || !dm())
        return;
    // Deleting needs a stored note, no edit in progress, and a yes to the question.
    if (!ui::Message(MessageKind::Question, InformationTitle(), StorageText(QStringLiteral("SureDelete")), this))
        return;
    QString error;
    // After a delete the prior note is shown; on failure the error is shown and the note stays.
    if (m_session.deleteNote(&error))
        Action_PriorExecute();
    else
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
}

void TBaseVoucherForm::Action_KeepAccountExecute()
{
    if (isEditing()) {
        // Keeping is refused while a note is edited.
        ui::Message(MessageKind::Information, InformationTitle(), StorageText(QStringLiteral("xbczjz")), this);
        return;
    }
    if (!dm() || currentVoucherNo().isEmpty())
        return;
    QString error;
    // On success the note is loaded again, so the stamp and the kept state show. A failure with no
    // error text shows nothing.
    if (m_session.keepAccount(&error))
        LoadVoucher(currentVoucherNo());
    else if (!error.isEmpty())
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
}

void TBaseVoucherForm::Action_memoExecute()
{
    if (isEditing() || currentVoucherNo().isEmpty() || !dm())
        return;
    // The stored note's memo, not the editor's text: the memo is changed on the stored note.
    QString memo = m_session.note().XSDHZ.Memo;
    const QString caption =
        QString(Action_memo->text() + QStringLiteral(" - ") + StorageText(QStringLiteral("inputvouchermemo")));
    // A cancelled input box changes nothing.
    if (!InputQueryBox(caption, caption, &memo, false, true))
        return;
    QString error;
    // Only a stored memo change reaches the memo field; on failure the field keeps its text.
    if (m_session.updateMemo(memo, &error)) {
        m_memoEdit->setText(memo);
    } else {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
    }
}

bool TBaseVoucherForm::FormCloseQuery()
{
    // A window not editing closes without asking.
    if (!isEditing())
        return true;
    raise();
    activateWindow();
    // Saving counts as done only when editing ended, which happens only when SaveVoucher
    // succeeded.
    return askSaveOnClose(
        [this] {
            Action_SaveExecute();
            return !isEditing();
        },
        InformationTitle(), StorageText(QStringLiteral("AskSave")));
}

// --- The frame of a note: number, memo, additional fields, foot, invoice ----------------------------

void TBaseVoucherForm::showStamp()
{
    // An empty auditor or audit date shows the not-kept text; the operator and operation date are
    // shown as they are.
    const VoucherSession::Stamp& stamp = m_session.stamp();
    m_operatorLabel->setText(stamp.operatorName);
    m_auditorLabel->setText(stamp.auditor.isEmpty() ? notKept() : stamp.auditor);
    m_auditDateLabel->setText(stamp.auditDate.isEmpty() ? notKept() : stamp.auditDate);
    m_operatDateLabel->setText(stamp.operatDate);
}

void TBaseVoucherForm::showNoteFrame(const RecXSDHZ& h)
{
    m_noteNumberEdit->setText(h.VoucherNo);
    m_memoEdit->setText(h.Memo);
    // The five reserved values go to the five reserved edits in order.
    const QString reserved[5] = {h.Reserved0, h.Reserved1, h.Reserved2, h.Reserved3, h.Reserved4};
    for (int i = 0; i < 5; ++i)
        m_reservedEdits[i]->setText(reserved[i]);
    showStamp();

    m_invoiceDateEdit->setText(h.InvoiceDate);
    m_invoiceTypeEdit->setText(h.InvoiceType);
    m_invoiceNumberEdit->setText(h.InvoiceNO);
    // The amount is blank when there is no invoice date and the amount is 0. With a date and an
    // amount of 0, it shows 0 in amount format.
    m_invoiceAmountEdit->setText(h.InvoiceDate.isEmpty() && h.InvoiceAmount == 0
                                     ? QString()
                                     : FormatNumber(h.InvoiceAmount, NumberKind::Amount));
    m_invoiceMemoEdit->setText(h.InvoiceMemo);
}

void TBaseVoucherForm::collectNoteFrame(RecXSDHZ& h) const
{
    // The number is trimmed; the memo and reserved texts are stored as typed.
    h.VoucherNo = m_noteNumberEdit->text().trimmed();
    // The stamp comes from the session, not the labels, so the not-kept text shown for an empty
    // auditor is never stored.
    const VoucherSession::Stamp& stamp = m_session.stamp();
    h.Operator = stamp.operatorName;
    h.KAName = stamp.auditor;
    h.KeepingAccountDate = stamp.auditDate;
    h.OperatDate = stamp.operatDate;
    h.Memo = m_memoEdit->text();
    h.Reserved0 = m_reservedEdits[0]->text();
    h.Reserved1 = m_reservedEdits[1]->text();
    h.Reserved2 = m_reservedEdits[2]->text();
    h.Reserved3 = m_reservedEdits[3]->text();
    h.Reserved4 = m_reservedEdits[4]->text();
}

// --- What the window shows -------------------------------------------------------------------------

namespace {

ShownTable shownTable(const TImpStringgrid& g)
{
    // Column fields, captions and masks cover every column; rows skip the title row 0.
    ShownTable table;
    for (int c = 0; c < g.colCount(); ++c) {
        const TImpColumn& column = g.column(c);
        table.fields.append(column.FieldName);
        table.captions.append(column.Title.Caption);
        // A column with a password character counts as masked.
        table.masked.append(!column.PasswordChar.isNull());
    }
    for (int r = 1; r < g.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < g.colCount(); ++c)
            row.append(g.cell(c, r));
        table.rows.append(row);
    }
    return table;
}

}  // namespace

QString TBaseVoucherForm::shownText(NotePart which) const
{
    // Text is read by widget type; a part with no widget, or of another type, gives an empty
    // string.
    const QWidget* w = part(which);
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* d = qobject_cast<const QDateTimeEdit*>(w))
        return d->text();
    return QString();
}

ShownNote TBaseVoucherForm::snapshot() const
{
    ShownNote n;
    // Each entry pairs a note part with the ShownNote field that takes its shown text.
    const struct {
        NotePart part;
        QString ShownNote::*field;
    } texts[] = {
        {NotePart::NoteNumber, &ShownNote::voucherNo},      {NotePart::Customer, &ShownNote::customer},
        {NotePart::ContractNo, &ShownNote::contractNo},     {NotePart::Salesman, &ShownNote::salesman},
        {NotePart::ShipType, &ShownNote::shipType},         {NotePart::Address, &ShownNote::address},
        {NotePart::Contact, &ShownNote::contact},           {NotePart::ContactTel, &ShownNote::contactTel},
        {NotePart::WagonNo, &ShownNote::wagonNo},           {NotePart::DeliveryDate, &ShownNote::deliveryDate},
        {NotePart::DeliveryTime, &ShownNote::deliveryTime}, {NotePart::WayOfSale, &ShownNote::wayOfSale},
        {NotePart::Currency, &ShownNote::currency},         {NotePart::ExchangeRate, &ShownNote::exchangeRate},
        {NotePart::TaxRate, &ShownNote::taxRate},           {NotePart::Memo, &ShownNote::memo},
        {NotePart::Supplier, &ShownNote::supplier},         {NotePart::Operator, &ShownNote::operatorName},
        {NotePart::OperatDate, &ShownNote::operatDate},     {NotePart::Auditor, &ShownNote::auditor},
        {NotePart::AuditDate, &ShownNote::auditDate},       {NotePart::InvoiceDate, &ShownNote::invoiceDate},
        {NotePart::InvoiceType, &ShownNote::invoiceType},   {NotePart::InvoiceNo, &ShownNote::invoiceNo},
        {NotePart::InvoiceAmount, &ShownNote::invoiceAmount}, {NotePart::InvoiceMemo, &ShownNote::invoiceMemo},
    };
    // Parts that part() does not answer for come back as empty strings.
    for (const auto& t : texts)
        n.*t.field = shownText(t.part);
    for (int i = 0; i < 5; ++i)
        n.reserved[i] = m_reservedEdits[i]->text();
    n.lines = shownTable(*m_lineGrid);
    n.totals = shownTable(*m_totalsGrid);
    // The totals row takes the line columns' titles only through the line table.
    n.totals.captions = QStringList();  // the totals row has no titles of its own
    return n;
}

QWidget* TBaseVoucherForm::part(NotePart which) const
{
    // Maps each part to its widget; parts this class does not hold return null.
    switch (which) {
    case NotePart::NoteNumber: return m_noteNumberEdit;
    case NotePart::NumberingButton: return m_numberingButton;
    case NotePart::Memo: return m_memoEdit;
    case NotePart::Reserved0: return m_reservedEdits[0];
    case NotePart::Reserved1: return m_reservedEdits[1];
    case NotePart::Reserved2: return m_reservedEdits[2];
    case NotePart::Reserved3: return m_reservedEdits[3];
    case NotePart::Reserved4: return m_reservedEdits[4];
    case NotePart::Operator: return m_operatorLabel;
    case NotePart::OperatDate: return m_operatDateLabel;
    case NotePart::Auditor: return m_auditorLabel;
    case NotePart::AuditDate: return m_auditDateLabel;
    case NotePart::InvoiceDate: return m_invoiceDateEdit;
    case NotePart::InvoiceType: return m_invoiceTypeEdit;
    case NotePart::InvoiceNo: return m_invoiceNumberEdit;
    case NotePart::InvoiceAmount: return m_invoiceAmountEdit;
    case NotePart::InvoiceMemo: return m_invoiceMemoEdit;
    case NotePart::Head: return m_headPanel;
    case NotePart::ToolBar: return m_toolBar;
    case NotePart::SearchBar: return m_gridSearchBar;
    case NotePart::ReportMenu: return m_reportMenu;
    case NotePart::StylePanel: return m_stylePanel;
    case NotePart::StyleClose: return m_styleCloseButton;
    case NotePart::ReverseDiscountSwitch: return m_reverseDiscountBox;
    case NotePart::MultiTaxRateSwitch: return m_multiTaxRateBox;
    case NotePart::BarcodeSwitch: return m_barcodeBox;
    case NotePart::QtyEnterSwitch: return m_qtyEnterBox;
    case NotePart::WarehouseSwitch: return m_warehouseBox;
    case NotePart::BatchSwitch: return m_batchBox;
    case NotePart::MatchWarehouseSwitch: return m_matchWarehouseBox;
    default: return nullptr;  // the header fields of the concrete window
    }
}
