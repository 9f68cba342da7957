/*
 * Shows a list of delivery notes with the current note's lines in a detail grid below it, plus bar
 * buttons and actions to add, edit, delete, keep accounts, show or hide the lines, open
 * attachments, edit a memo, export and print. Every action works on currentVoucherNo or
 * selectedVoucherNos, which skip the totals row, and each call to the database goes through DM()
 * with nowVoucherType. Opening and printing a single note go through two replaceable function
 * hooks shared by all forms; by default they use the main window's note window and a hidden sale
 * window. TFrmXsdgl adds customer and department filters and invoice registration, and builds its
 * statements from the date frame's period. TFrmGetXsdgl hides the editing commands and turns the
 * list into a picker, which PickDeliveryNote runs.
 */
#include "dataviews_ui/note_list_form.h"

#include "attachments_ui/attachment_voucher_dialog.h"
#include "core/help_topics.h"
#include "core/data_module.h"
#include "core/db/result_set.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "dataviews/filter_keywords.h"
#include "dataviews/note_list.h"
#include "dataviews_ui/filter_frames.h"
#include "language/language.h"
#include "lists_ui/list_model.h"
#include "sheets_ui/grid_export.h"
#include "shell/dbgrid_h.h"
#include "shell/main_window.h"
#include "shell/selector_edit.h"
#include "shell/multilanguage.h"
#include "shell/ui_dialogs.h"
#include "vouchers/voucher_invoice.h"
#include "vouchers/delivery_note_window.h"
#include "vouchers/invoice_input_dialog.h"
#include "vouchers/voucher_report.h"
#include "vouchers/voucher_storage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QToolButton>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>

namespace {

// The note window of the main window, brought to the front (opened when none is); a window that
// holds a note being edited keeps it: the operator finishes that one first.
void OpenInNoteWindow(QWidget* from, CMD command, const QString& voucherNo)
{
    // Does nothing when there is no main window, or when the child opened under "xsckd" is not a
    // TBaseVoucherForm (qobject_cast then yields null).
    TFrmMain* main = MainWindow();
    auto* window = main ? qobject_cast<TBaseVoucherForm*>(main->OpenChild(QStringLiteral("xsckd"))) : nullptr;
    if (!window)
        return;
    // Checked before any load, so a note being edited is never replaced by another one.
    if (window->isEditing()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoteWindowBusy")), from);
        return;
    }
    // Adding ignores voucherNo; the window starts a new note of its own.
    if (command == CMD::cmdADD) {
        window->Action_NewExecute();
        return;
    }
    // Editing starts only when the load really landed on the requested number and the window does
    // not report the note as kept. Otherwise the note is only shown.
    window->LoadVoucher(voucherNo);
    if (command == CMD::cmdEDIT && !window->isKept() && window->currentVoucherNo() == voucherNo)
        window->Action_EditExecute();
}

// A stored note printed as its window prints it (its template, the rights and the reprint
// question), by a note window that is never shown.
bool PrintThroughNoteWindow(QWidget* from, const QString& voucherNo)
{
    Q_UNUSED(from);
    // The unique_ptr owns the window. Turning off delete-on-close means a close during printing
    // cannot make Qt delete an object the unique_ptr still holds.
    std::unique_ptr<TFrmSale> window(TFrmSale::CreateSaleWindow(nullptr, CMD::cmdVIEW, voucherNo));
    if (!window)
        return false;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->InitVoucher();
    // The requested note was not loaded: false, which also stops printSelected's loop over the
    // remaining notes.
    if (window->currentVoucherNo() != voucherNo)
        return false;
    return OutputVoucherReport(*window, 0, QString());
}

// A function-local static, so the hook exists from first use on. SetNoteOpener replaces it for
// every form at once.
TBaseVoucherGLForm::NoteOpener& noteOpener()
{
    static TBaseVoucherGLForm::NoteOpener opener = OpenInNoteWindow;
    return opener;
}

// Same pattern as noteOpener. SetNotePrinter replaces it for every form.
TBaseVoucherGLForm::NotePrinter& notePrinter()
{
    static TBaseVoucherGLForm::NotePrinter printer = PrintThroughNoteWindow;
    return printer;
}

// The memo cells carry a small "…" button at their right end; a click on it edits the memo.
class MemoButtonDelegate : public QStyledItemDelegate {
public:
    MemoButtonDelegate(QObject* parent, std::function<void(int row)> clicked)
        : QStyledItemDelegate(parent), m_clicked(std::move(clicked))
    {
    }
    // A square at the cell's right end, at most 20 pixels wide and inset by one pixel. Example: a
    // cell at x 0, 100 wide and 22 high gives w = 20 and QRect(80, top+1, 19, 20). paint and
    // editorEvent both use this, so the hit area matches what is drawn.
    static QRect buttonRect(const QRect& cell)
    {
        const int w = std::min(cell.height(), 20);
        return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
    }
    // The cell's text is painted first, then the button over it. The button is only drawn with the
    // application style, not a real widget, so it always looks enabled.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.text = QStringLiteral("…");
        button.state = QStyle::State_Enabled;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
    }
    // Only a mouse release inside the button calls the callback, with the row, and consumes the
    // event. Every other event, including clicks elsewhere in the cell, goes to the base delegate.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (buttonRect(option.rect).contains(mouse->position().toPoint())) {
                m_clicked(index.row());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    std::function<void(int row)> m_clicked;
};

// A push button that mirrors an action. autoDefault is off so Enter in the form does not press it.
// Later text changes, such as the attachment count, reach the button through QAction::changed.
QPushButton* BarButton(QWidget* parent, const char* name, QAction* action)
{
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
    });
    return button;
}

}  // namespace

// Setting an empty function turns off New, Edit and opening, since those actions check the hook
// before calling it.
void TBaseVoucherGLForm::SetNoteOpener(NoteOpener opener)
{
    noteOpener() = std::move(opener);
}

// Setting an empty function turns off printSelected, which checks the hook first.
void TBaseVoucherGLForm::SetNotePrinter(NotePrinter printer)
{
    notePrinter() = std::move(printer);
}

TBaseVoucherGLForm::TBaseVoucherGLForm(QWidget* parent, bool openQueryWhenShowForm)
    : TBaseDataViewForm(parent, openQueryWhenShowForm)
{
    // Built for every list. TFrmXsdgl still adds it as a filter frame, although it stays hidden.
    PanelCheckBox = new QWidget(PanelTop);
    PanelCheckBox->setObjectName(QStringLiteral("PanelCheckBox"));
    auto* checkRow = new QHBoxLayout(PanelCheckBox);
    checkRow->setContentsMargins(0, 0, 0, 0);
    chkHideOffset = new QCheckBox(QStringLiteral("隐藏红冲单和被红冲的单子"), PanelCheckBox);
    chkHideOffset->setObjectName(QStringLiteral("chkHideOffset"));
    checkRow->addWidget(chkHideOffset);
    // The delivery note has no reversing notes: the box is never shown.
    PanelCheckBox->hide();

    // Extended row selection lets keeping accounts and printing act on several notes at once.
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);

    // The lines of the current note below the list.
    QWidget* gridPanel = centerSplitter()->findChild<QWidget*>(QStringLiteral("PanelGrid"));
    // The index is taken before the panel moves. addWidget on Splitter1 takes the panel out of
    // centerSplitter, and Splitter1 then sits where the panel was.
    const int at = centerSplitter()->indexOf(gridPanel);
    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    centerSplitter()->insertWidget(at, Splitter1);
    Splitter1->addWidget(gridPanel);
    QueryDetail = new ListModel(connection(), this);
    QueryDetail->setObjectName(QStringLiteral("QueryDetail"));
    QueryDetail->setPageSize(0);
    // Every detail cell's text goes through detailCellText, which applies masking and number
    // formatting.
    QueryDetail->displayText = [this](int, int col, const QVariant& value) { return detailCellText(col, value); };
    connect(QueryDetail, &PagedQueryModel::queryFailed, this,
            [this](const QString& message) { ui::Message(MessageKind::Error, ErrorTitle(), message, this); });
    DBGridDetail = new TDBGridH(Splitter1);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    DBGridDetail->setQueryModel(QueryDetail);
    DBGridDetail->setDefaultRowHeight(22);
    DBGridDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Splitter1->addWidget(DBGridDetail);
    // With stretch factors 3 to 2, the list gets three fifths of any extra height and the lines
    // get two fifths.
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);

    PopupMenuVoucherDetail = new QMenu(this);
    PopupMenuVoucherDetail->setObjectName(QStringLiteral("PopupMenuVoucherDetail"));
    Menu_ItemProperties = PopupMenuVoucherDetail->addAction(TextByKey(QStringLiteral("ItemProperty")));
    Menu_ItemProperties->setObjectName(QStringLiteral("Menu_ItemProperties"));
    DBGridDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridDetail, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuVoucherDetail->popup(DBGridDetail->viewport()->mapToGlobal(p)); });
    // Uses the PartNumber of the current detail row. Nothing happens when no row is current or the
    // column is absent.
    connect(Menu_ItemProperties, &QAction::triggered, this, [this] {
        const int row = DBGridDetail->currentIndex().row();
        const int col = QueryDetail->fieldIndex(QStringLiteral("PartNumber"));
        if (row >= 0 && col >= 0)
            openProperty(kItemPropertyKind, QueryDetail->value(row, col).toString());
    });

    // Each action is added to the form, so its shortcut works. WidgetWithChildrenShortcut limits
    // the key to while focus is inside this form.
    const auto make = [this](const char* name, const QString& caption, const QKeySequence& key = {}) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    Action_New = make("Action_New", QStringLiteral("增加"), QKeySequence(Qt::CTRL | Qt::Key_N));
    Action_Edit = make("Action_Edit", QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E));
    Action_Delete = make("Action_Delete", QStringLiteral("删除"));
    Action_KeepAccount = make("Action_KeepAccount", QStringLiteral("记账"));
    Action_SHDetail = make("Action_SHDetail", QStringLiteral("显示/隐藏 明细"));
    Action_Attachment = make("Action_Attachment", QStringLiteral("附件"));
    BtnNew = BarButton(this, "BtnNew", Action_New);
    BtnEdit = BarButton(this, "BtnEdit", Action_Edit);
    BtnDelete = BarButton(this, "BtnDelete", Action_Delete);
    BtnKeepAccount = BarButton(this, "BtnKeepAccount", Action_KeepAccount);
    BtnSHDetail = BarButton(this, "BtnSHDetail", Action_SHDetail);
    btnAttachment = BarButton(this, "btnAttachment", Action_Attachment);
    // The six buttons take positions 0 to 5. TFrmXsdgl places its invoice button at 6.
    int position = 0;
    for (QPushButton* b : {BtnNew, BtnEdit, BtnDelete, BtnKeepAccount, BtnSHDetail, btnAttachment})
        addEditButton(b, position++);
    connect(Action_New, &QAction::triggered, this, &TBaseVoucherGLForm::Action_NewExecute);
    connect(Action_Edit, &QAction::triggered, this, &TBaseVoucherGLForm::Action_EditExecute);
    connect(Action_Delete, &QAction::triggered, this, &TBaseVoucherGLForm::Action_DeleteExecute);
    connect(Action_KeepAccount, &QAction::triggered, this, &TBaseVoucherGLForm::Action_KeepAccountExecute);
    connect(Action_SHDetail, &QAction::triggered, this, &TBaseVoucherGLForm::Action_SHDetailExecute);
    connect(Action_Attachment, &QAction::triggered, this, &TBaseVoucherGLForm::Action_AttachmentExecute);
    // A double click edits the note. TFrmGetXsdgl rebinds it to selecting.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, Action_Edit, &QAction::trigger);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TBaseVoucherGLForm::rowChanged);
    // Export writes the lines too while they are shown.
    disconnect(Action_SaveAs, &QAction::triggered, nullptr, nullptr);
    connect(Action_SaveAs, &QAction::triggered, this, &TBaseVoucherGLForm::exportGrids);

    applyOperatorRights();
}

void TBaseVoucherGLForm::applyOperatorRights()
{
    // Every field returned for the current user shows as asterisks; detailCellText uses the same
    // list for the lines.
    maskFields(NoteListMaskedFields(CurrentUser()), QStringLiteral("*****"));
}

void TBaseVoucherGLForm::prepareShow()
{
    // The pop-up menu of the list offers the commands whose buttons are shown.
    for (auto [action, button] : {std::pair{Action_New, BtnNew}, {Action_Edit, BtnEdit}, {Action_Delete, BtnDelete},
                                  {Action_KeepAccount, BtnKeepAccount}, {Action_SHDetail, BtnSHDetail}}) {
        // Each action's visibility follows its button, and only commands with a shown button join
        // the pop-up menus.
        action->setVisible(!button->isHidden());
        if (!button->isHidden()) {
            PopupMenuEdit->addAction(action);
            DBGrid1->addAction(action);
        }
    }
}

QString TBaseVoucherGLForm::currentVoucherNo() const
{
    // Empty for a row out of range, a missing VoucherNO column or the totals row. Every action
    // that relies on this then does nothing.
    const int row = DBGrid1->GetRow();
    const int col = Query1->fieldIndex(QStringLiteral("VoucherNO"));
    if (row < 0 || col < 0 || row >= Query1->rowCount())
        return QString();
    const QString number = Query1->value(row, col).toString();
    return IsTotalsRow(number) ? QString() : number;
}

// Rows are sorted, so a batch runs in list order and not in the order they were clicked. Empty
// numbers and the totals row are skipped. When none remains, the current note is used.
QStringList TBaseVoucherGLForm::selectedVoucherNos() const
{
    const int col = Query1->fieldIndex(QStringLiteral("VoucherNO"));
    if (col < 0)
        return {};
    QList<int> rows;
    for (const QModelIndex& index : DBGrid1->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QStringList numbers;
    for (int row : rows) {
        const QString number = Query1->value(row, col).toString();
        if (!number.isEmpty() && !IsTotalsRow(number))
            numbers.append(number);
    }
    if (numbers.isEmpty() && !currentVoucherNo().isEmpty())
        numbers.append(currentVoucherNo());
    return numbers;
}

// Totals come first. The first row is made current with signals blocked, so rowChanged runs once,
// from the explicit call at the end.
void TBaseVoucherGLForm::AfterOpen()
{
    ShowTotals(NoteListCountColumns(), NoteListSumColumns());
    // The list opens on its first note, whose lines the detail grid shows.
    if (!DBGrid1->currentIndex().isValid() && Query1->rowCount() > 0) {
        const QSignalBlocker quiet(DBGrid1->selectionModel());
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
    }
    // One delegate for the memo column, whatever number of times the list is read again.
    if (!m_memoDelegate)
        m_memoDelegate = new MemoButtonDelegate(DBGrid1, [this](int row) { editMemo(row); });
    const int memoCol = Query1->fieldIndex(QStringLiteral("Memo"));
    // Set on the Memo column again after each read, because the column's index can change between
    // reads.
    if (memoCol >= 0)
        DBGrid1->setItemDelegateForColumn(memoCol, m_memoDelegate);
    rowChanged();
}

void TBaseVoucherGLForm::rowChanged()
{
    const QString number = currentVoucherNo();
    updateAttachmentCaption(number);
    loadDetail();
}

// The count is 0 when no note is current, DM() is null or the count fails (value_or).
void TBaseVoucherGLForm::updateAttachmentCaption(const QString& voucherNo)
{
    qint64 count = 0;
    if (!voucherNo.isEmpty() && DM())
        count = CountVoucherAttachments(*DM(), nowVoucherType, voucherNo).value_or(0);
    Action_Attachment->setText(FormatText(TextByKey(QStringLiteral("attach")), {QString::number(count)}));
}

void TBaseVoucherGLForm::loadDetail()
{
    // A hidden detail grid costs nothing while the operator moves through the list.
    if (DBGridDetail->isHidden())
        return;
    // No current note: the query is emptied and m_detailVoucherNo is cleared, so the grid shows no
    // stale lines.
    const QString number = currentVoucherNo();
    if (number.isEmpty()) {
        QueryDetail->setQuery(QString());
        m_detailVoucherNo.clear();
        return;
    }
    ++m_detailReads;
    // A column count of zero means no statement has been read yet. After the first successful
    // read, the titles are translated and the sections sized once.
    const bool firstTime = QueryDetail->columnCount() == 0;
    // m_detailVoucherNo changes only when the statement succeeds; on failure, queryFailed shows
    // the message.
    if (QueryDetail->setQuery(NoteDetailStatement(&connection(), number, CurrentUser())))
        m_detailVoucherNo = number;
    if (firstTime && QueryDetail->columnCount() > 0) {
        multilanguage()->UpdateLanguage();  // the detail grid's column titles
        DBGridDetail->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    }
}

// Masked fields show asterisks, and decimal and float fields go through FloatFieldText. Any other
// kind returns an invalid QVariant, which keeps the text as read.
QVariant TBaseVoucherGLForm::detailCellText(int col, const QVariant& value) const
{
    const QString field = QueryDetail->fieldName(col);
    if (maskedFields().contains(field, Qt::CaseInsensitive))
        return QStringLiteral("*****");
    switch (db::FieldKind(QueryDetail->fieldKind(col))) {
    case db::FieldKind::Decimal:
    case db::FieldKind::Float:
        return FloatFieldText(field, value.toDouble());
    default:
        return QVariant();  // the text as read
    }
}

QString TBaseVoucherGLForm::FloatFieldText(const QString& field, double value) const
{
    // Masked columns never get here (the list shows their mask); sizes and weights of a note
    // without any show empty like every zero.
    return TBaseDataViewForm::FloatFieldText(field, value);
}

QString TBaseVoucherGLForm::TextFieldText(const QString& field, const QString& text) const
{
    return TBaseDataViewForm::TextFieldText(field, text);
}

QList<std::pair<QString, QString>> TBaseVoucherGLForm::qualifiedColumnNames() const
{
    return NoteListQualifiedColumns(CurrentUser());
}

// Example: note N is at row 5 and is found at row 7 after the refresh, so row 7 becomes current.
// If N is gone and 4 rows remain, min(5, 3) gives row 3. With no rows, row is -1 and nothing is
// set. The current column is kept, at least 0.
void TBaseVoucherGLForm::refreshKeepingRow()
{
    // Back to the note that was current. The rows loaded so far are read again in place (not
    // just the first page), so a note deep in the list is found where it was; a note that left
    // the list leaves the row where it was.
    const QString number = currentVoucherNo();
    const int oldRow = DBGrid1->GetRow();
    refreshData();
    const int col = Query1->fieldIndex(QStringLiteral("VoucherNO"));
    int row = -1;
    for (int r = 0; col >= 0 && r < Query1->rowCount() && !number.isEmpty(); ++r)
        if (Query1->value(r, col).toString() == number) {
            row = r;
            break;
        }
    if (row < 0)
        row = std::min(oldRow, Query1->rowCount() - 1);
    if (row >= 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(row, std::max(0, DBGrid1->currentIndex().column())));
}

void TBaseVoucherGLForm::Action_NewExecute()
{
    // New goes through the opener hook with an empty number.
    if (noteOpener())
        noteOpener()(this, CMD::cmdADD, QString());
}

void TBaseVoucherGLForm::Action_EditExecute()
{
    const QString number = currentVoucherNo();
    if (number.isEmpty() || !noteOpener())
        return;
    noteOpener()(this, CMD::cmdEDIT, number);
}

void TBaseVoucherGLForm::Action_DeleteExecute()
{
    // The right is checked before the question, so an operator without it is never asked to
    // confirm.
    const QString number = currentVoucherNo();
    if (number.isEmpty() || !DM())
        return;
    if (!CurrentUser().DraftSellingBill) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    QString error;
    if (!DeleteVoucher(*DM(), nowVoucherType, number, &error)) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    // The deleted note is not found again, so the old row index (clamped) lands on its neighbour.
    refreshKeepingRow();
}

void TBaseVoucherGLForm::Action_KeepAccountExecute()
{
    if (!isQueryOpen() || Query1->rowCount() == 0 || !DM())
        return;
    const QStringList numbers = selectedVoucherNos();
    if (numbers.isEmpty())
        return;
    // Without the right every note would fail alike: one message, not one line per note.
    if (!CurrentUser().KeepingAccountsOfSBill) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    // The wait cursor is restored before any message, so no dialog appears under it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BatchAuditResult result = KeepAccounts(*DM(), nowVoucherType, numbers);
    QApplication::restoreOverrideCursor();
    // One refresh for the whole batch, then one message that lists what failed.
    refreshKeepingRow();
    if (!result.failures.isEmpty())
        ui::Message(MessageKind::Warning, InformationTitle(), BatchAuditMessage(result), this);
    else if (numbers.size() > 1)
        ui::Message(MessageKind::Information, InformationTitle(), BatchAuditMessage(result), this);
}

void TBaseVoucherGLForm::Action_SHDetailExecute()
{
    // loadDetail skips a hidden grid, so showing it reads the lines again for the note that is
    // current now.
    const bool show = DBGridDetail->isHidden();
    DBGridDetail->setVisible(show);
    if (show && isQueryOpen())
        loadDetail();
}

void TBaseVoucherGLForm::Action_AttachmentExecute()
{
    const QString number = currentVoucherNo();
    if (number.isEmpty() || !DM())
        return;
    QString error;
    const VoucherLookup found = FindVoucher(*DM(), nowVoucherType, number, &error);
    // Only Failed shows a message. Any other result besides Found ends silently.
    if (found == VoucherLookup::Failed) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    if (found != VoucherLookup::Found)
        return;
    // The attachment dialog's result becomes the new caption, and BarButton carries it to the
    // button.
    Action_Attachment->setText(RunVoucherAttachments(this, nowVoucherType, number));
}

void TBaseVoucherGLForm::editMemo(int row)
{
    const int numberCol = Query1->fieldIndex(QStringLiteral("VoucherNO"));
    const int memoCol = Query1->fieldIndex(QStringLiteral("Memo"));
    // The delegate passes whatever row was clicked, so the row, both columns and DM() are checked
    // here, and the totals row is refused below.
    if (row < 0 || row >= Query1->rowCount() || numberCol < 0 || memoCol < 0 || !DM())
        return;
    const QString number = Query1->value(row, numberCol).toString();
    if (number.isEmpty() || IsTotalsRow(number))
        return;
    QString memo = Query1->value(row, memoCol).toString();
    // The operator's input is limited to kNoteMemoLength. Cancelling leaves the stored memo
    // unchanged.
    if (!InputQueryBox(TextByKey(QStringLiteral("edit")), TextByKey(QStringLiteral("inputvouchermemo")), &memo, false, false,
                       QChar(), kNoteMemoLength))
        return;
    QString error;
    if (!UpdateVoucherMemo(*DM(), nowVoucherType, number, memo, &error)) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    // The stored memo shows at once; the rest of the list is not read again.
    Query1->setCachedValue(row, memoCol, memo);
}

void TBaseVoucherGLForm::exportGrids()
{
    // One grid or both, depending on whether the detail grid is visible.
    if (DBGridDetail->isHidden())
        ExportToSpreadsheet(DBGrid1, this);
    else
        ExportToSpreadsheet(QList<TDBGridH*>{DBGrid1, DBGridDetail}, this);
}

void TBaseVoucherGLForm::DoReport(int mode, const QString& templateFile)
{
    // Printing the list prints its notes; the list's own report (preview, design) stays.
    if (mode == 0 && templateFile.isEmpty()) {
        printSelected();
        return;
    }
    TBaseDataViewForm::DoReport(mode, templateFile);
}

void TBaseVoucherGLForm::printSelected()
{
    const QStringList numbers = selectedVoucherNos();
    if (numbers.isEmpty() || !notePrinter())
        return;
    // Notes print in list order, and the first false stops the rest. The list is refreshed
    // afterwards even when printing stopped early.
    for (const QString& number : numbers)
        if (!notePrinter()(this, number))
            break;  // cancelled or refused: the rest is not printed either
    refreshKeepingRow();
}

void TBaseVoucherGLForm::LanguageChanged()
{
    // The item-properties entry and the attachment caption are built from TextByKey, so they are
    // set again in the new language.
    TBaseDataViewForm::LanguageChanged();
    Menu_ItemProperties->setText(TextByKey(QStringLiteral("ItemProperty")));
    updateAttachmentCaption(currentVoucherNo());
}

// ---------------------------------------------------------------- TFrmXsdgl

TFrmXsdgl::TFrmXsdgl(QWidget* parent, bool openQueryWhenShowForm) : TBaseVoucherGLForm(parent, openQueryWhenShowForm)
{
    // nowVoucherType selects delivery notes for every later DM() call in this form.
    setWindowTitle(QStringLiteral("送货单列表"));
    setProperty("helpContext", help_context::NoteList);
    nowVoucherType = kDeliveryNote;
    // The lines' sums are filled for each page's notes; the statement only holds their place.
    query().setSortExpressions(NoteListSortExpressions());
    // Per-page values are supplemented for each row by matching its VoucherNO.
    Query1->setRowSupplement({QStringLiteral("VoucherNO"), NoteListSizesOfNotes()});
    FrameCustomerFilter1 = new TFrameCustomerFilter(PanelTop);
    FrameDepartmentFilter1 = new TFrameDepartmentFilter(PanelTop);
    // Filter frames are added in the order customer, hidden check box, department.
    addFilterFrame(FrameCustomerFilter1);
    addFilterFrame(PanelCheckBox);
    addFilterFrame(FrameDepartmentFilter1);
    Action_Invoice = new QAction(QStringLiteral("开票(&M)"), this);
    Action_Invoice->setObjectName(QStringLiteral("Action_Invoice"));
    btnInvoice = BarButton(this, "btnInvoice", Action_Invoice);
    addEditButton(btnInvoice, 6);
    connect(Action_Invoice, &QAction::triggered, this, &TFrmXsdgl::btnInvoiceClick);

    bindPartyFilter(FrameCustomerFilter1, noteslots::CustomerCategory, noteslots::Customer);
    // A new department clears the employee condition before refreshing, so an employee of the old
    // department does not linger.
    connect(FrameDepartmentFilter1, &TFrameDepartmentFilter::departmentChanged, this, [this] {
        query().setCondition(noteslots::Department, FrameDepartmentFilter1->departmentKeyword());
        query().setCondition(noteslots::Employee, QString());
        RefreshSearch();
    });
    connect(FrameDepartmentFilter1, &TFrameDepartmentFilter::employeeChanged, this, [this] {
        query().setCondition(noteslots::Employee, FrameDepartmentFilter1->employeeKeyword());
        RefreshSearch();
    });
}

void TFrmXsdgl::prepareShow()
{
    TBaseVoucherGLForm::prepareShow();
    // The frames get their field names when the form is about to show, after the base has filled
    // the pop-up menus.
    FrameCustomerFilter1->SetField(QLatin1String(kNoteCustomerCategoryField), QLatin1String(kNoteCustomerField));
    FrameDepartmentFilter1->SetField(QLatin1String(kNoteDepartmentField), QLatin1String(kNoteEmployeeField));
}

void TFrmXsdgl::BuildBaseSQL()
{
    // The period is read from the date frame each time the statement is built.
    NoteListPeriod period;
    period.dateType = FrameDateTimeSearch1->dateType();
    period.auditState = FrameDateTimeSearch1->auditState();
    period.from = FrameDateTimeSearch1->GetdtDateTimeFrom();
    period.to = FrameDateTimeSearch1->GetdtDateTimeTo();
    FBaseSQLStr = NoteListBaseStatement(&connection(), period, CurrentUser());
    // The list and the totals come from the same period and user, so the totals cover the same
    // notes as the list.
    query().setTotalsBaseStatement(NoteListBaseStatement(&connection(), period, CurrentUser(), NoteListShape::Totals));
    // The stable order depends on the date type, and the tie-breaker keeps notes with equal dates
    // in a fixed order.
    query().setStableOrder(NoteListStableOrder(period.dateType), NoteListTieBreaker());
}

void TFrmXsdgl::btnInvoiceClick()
{
    const int row = DBGrid1->GetRow();
    const QString number = currentVoucherNo();
    if (number.isEmpty())
        return;
    // Type, date, number and memo are proposed from the list row. The amounts are read below from
    // the stored note.
    const ListRowValues values = Query1->rowValues(row);
    InvoiceRegistration proposal;
    proposal.type = values.value(QStringLiteral("InvoiceType")).toString();
    proposal.date = values.value(QStringLiteral("InvoiceDate")).toDate();
    proposal.number = values.value(QStringLiteral("InvoiceNO")).toString();
    proposal.memo = values.value(QStringLiteral("InvoiceMemo")).toString();
    // The amounts come from the note itself: the rights may have the list read them as empty.
    double total = 0;
    QString error;
    if (!DM() || !StoredInvoiceAmounts(*DM(), nowVoucherType, number, &proposal.amount, &total, &error)) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    // Recorded refreshes the list and stays on the note. Failed shows its message only when one
    // was given. Cancelled does nothing.
    switch (RunInvoiceRegistration(this, nowVoucherType, number, proposal, total, &error)) {
    case InvoiceOutcome::Recorded:
        refreshKeepingRow();
        break;
    case InvoiceOutcome::Failed:
        if (!error.isEmpty())
            ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        break;
    case InvoiceOutcome::Cancelled:
        break;
    }
}

void TFrmXsdgl::LanguageChanged()
{
    TBaseVoucherGLForm::LanguageChanged();
    FrameCustomerFilter1->retranslate();
    FrameDepartmentFilter1->retranslate();
}

QVariant TFrmXsdgl::reportValue(const QString& name) const
{
    // Names are compared case-insensitively. These two report fields take the department filter's
    // current texts; all others go to the base.
    if (name.compare(QLatin1String("DepartmentNO"), Qt::CaseInsensitive) == 0)
        return FrameDepartmentFilter1->cboDepartment->text();
    if (name.compare(QLatin1String("saler"), Qt::CaseInsensitive) == 0)
        return FrameDepartmentFilter1->cboEmployee->text();
    return TBaseVoucherGLForm::reportValue(name);
}

void TFrmXsdgl::LoadReportAliases(QStringList& aliases)
{
    TBaseVoucherGLForm::LoadReportAliases(aliases);
    // Each alias has the form name=caption, so a report shows the filter's captions in the current
    // language.
    aliases.append(QStringLiteral("DepartmentNo=") + FrameDepartmentFilter1->label->text());
    aliases.append(QStringLiteral("saler=") + TextByKey(QStringLiteral("FilterEmployee")));
}

// ---------------------------------------------------------------- TFrmGetXsdgl

TFrmGetXsdgl::TFrmGetXsdgl(QWidget* parent) : TFrmXsdgl(parent, true)
{
    // Turns the note list into a picker: the editing, report, export and invoice commands are
    // hidden.
    setWindowTitle(QStringLiteral("请选择销售出库单"));
    for (QWidget* w : std::initializer_list<QWidget*>{BtnPrint, BtnNew, BtnEdit, BtnDelete, BtnKeepAccount, btnRepSetup, BtnPreview,
                                                      BtnReportDesign, BtnSaveAs, btnInvoice})
        w->hide();
    // Their shortcuts go too: a hidden action cannot be triggered by its key.
    for (QAction* a : {Action_Print, Action_New, Action_Edit, Action_Delete, Action_KeepAccount, Action_Preview, Action_Design,
                       Action_SaveAs, Action_Invoice})
        a->setVisible(false);
    BtnSelect = new QPushButton(QStringLiteral("选择(&S)"), this);
    BtnSelect->setObjectName(QStringLiteral("BtnSelect"));
    BtnSelect->setAutoDefault(false);
    addEditButton(BtnSelect, -1);
    // Accepts only when a note is current, so the totals row or an empty list keeps the dialog
    // open.
    connect(BtnSelect, &QPushButton::clicked, this, [this] {
        m_picked = currentVoucherNo();
        if (!m_picked.isEmpty())
            done(QDialog::Accepted);
    });
    // The double click from the base constructor is moved from Edit to Select.
    disconnect(DBGrid1, &QAbstractItemView::doubleClicked, Action_Edit, &QAction::trigger);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, BtnSelect, &QPushButton::click);
}

// Runs the picker on the stack. It returns the picked note's number, or an empty string when the
// picker is not accepted.
QString PickDeliveryNote(QWidget* parent)
{
    TFrmGetXsdgl picker(parent);
    picker.resize(1000, 640);
    if (picker.execAsWindow() != QDialog::Accepted)
        return QString();
    return picker.pickedVoucherNo();
}
