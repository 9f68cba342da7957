/*
 * Lists the items of the class chosen in the tree in a grid and opens the item editor for adding,
 * changing, copying and deleting them; OpenItemEditor opens the same editor from elsewhere.
 * CurrentItemRights turns the logged-on operator and the options into the rights that both the
 * grid and the editor obey. In the grid, a supplier number typed or picked in its cell writes the
 * number and the supplier's name into the row through setRowSupplier. After any save the list is
 * searched again and the saved code becomes the current row. Report rows get a Photograph value: a
 * file holding the item's stored picture.
 */
#include "masterdata/item_tree_list_form.h"

#include "core/help_topics.h"
#include "core/code_numbering.h"
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "lists/item_list.h"
#include "lists_ui/list_model.h"
#include "masterdata/item_forms.h"
#include "masterdata/party_forms.h"
#include "media/pictures.h"
#include "sheets_ui/import_wizard.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidgetItem>

// Both callers below run the editor through this and count only QDialog::Accepted as a save.
int RunItemEditor(TFrmWzInput& editor);

namespace {

// The supplier cell of the grid while its lock is open: the number typed in, or chosen with the
// "..." button in the supplier picker, which also brings the supplier's name into the row.
class SupplierCellDelegate : public QStyledItemDelegate {
public:
    // The list is also the delegate's QObject parent, so the delegate is deleted with the list.
    SupplierCellDelegate(TFrmItemTreeList* list) : QStyledItemDelegate(list), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The cell editor is a box holding a stretching line edit and a "..." button; findChild in
        // the two methods below reaches the edit inside it.
        auto* box = new QWidget(parent);
        box->setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("SupplierCellEdit"));
        edit->setFrame(false);
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("SupplierCellButton"));
        button->setText(QStringLiteral("..."));
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // Focus given to the cell goes on into the line edit, so typing starts there.
        box->setFocusProxy(edit);
        // The button's lambda may run while the list is being torn down; the QPointer turns that
        // into a plain return. The row is the one the cell was opened on.
        QPointer<TFrmItemTreeList> list = m_list;
        const int row = index.row();
        QObject::connect(button, &QToolButton::clicked, box, [list, edit, row] {
            QString number = edit->text().trimmed();
            // The typed number is the picker's starting point and comes back as the chosen one; a
            // cancelled pick leaves the cell and the row as they were.
            if (!list || !PickParty(PartyKind::Supplier, list, &number))
                return;
            edit->setText(number.trimmed());
            // The row gets number and name at once; when the editor later commits, the model
            // already holds this trimmed number, so setModelData finds them equal and writes
            // nothing more.
            list->setRowSupplier(row, number);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* edit = editor->findChild<QLineEdit*>())
            edit->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* edit = editor->findChild<QLineEdit*>()) {
            const QString number = edit->text().trimmed();
            // An unchanged number is not written again, so leaving the cell without typing keeps
            // the row's supplier name as it is.
            if (number != index.data(Qt::EditRole).toString())
                m_list->setRowSupplier(index.row(), number);
        }
        Q_UNUSED(model);
    }

private:
    TFrmItemTreeList* m_list;
};

}  // namespace

// Every right comes from the current user and the options at the moment of the call;
// ownCustomersOf stays at its default unless the user may view only their own customers.
ItemRights CurrentItemRights()
{
    const RecUSER& user = CurrentUser();
    ItemRights r;
    r.edit = user.GoodsInfo;
    r.hidePurchase = user.HidePrice;
    r.hideSelling = user.HideSellingPrice;
    if (user.ViewSelfCustomer)
        r.ownCustomersOf = user.UserName;
    r.reverseDiscount = Options().bdrat;
    return r;
}

// Returns the saved item's code, or an empty string for a missing data module, a refused right, a
// missing class, a vanished item or a cancel.
QString OpenItemEditor(QWidget* parent, const ItemEditorRequest& request)
{
    const ItemRights rights = CurrentItemRights();
    TDM* dm = DM();
    if (!dm)
        return QString();
    QString classCode = request.classCode, proposed;
    // Only a new item needs a class and a proposed code; for an existing item the proposal stays
    // empty.
    if (request.code.isEmpty()) {
        if (!rights.edit) {
            ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), parent);
            return QString();
        }
        ItemData current;
        // Without a class in the request, the class of the item on the current row is used: a
        // request whose current row holds an item in class "01" opens in class "01".
        if (classCode.isEmpty() && !request.currentRowCode.isEmpty()
            && LoadItem(dm->dmglobal, request.currentRowCode, rights, &current))
            classCode = current.record.value(QStringLiteral("ClassificationCode")).toString();
        // This all-zero class code is refused just like an empty one.
        if (classCode.isEmpty() || classCode == QLatin1String("0000000000")) {
            ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelectClassBeforAddGoods")), parent);
            return QString();
        }
        codes::ItemCodeContext context;
        context.classCode = classCode;
        context.lastRowCode = request.lastRowCode;
        context.currentRowCode = request.currentRowCode;
        QString error;
        proposed = codes::ProposeItemCode(*dm, Options(), context, &error);
    }
    TFrmWzInput editor(rights, request.code, proposed, classCode, request.copyFrom, parent);
    // The editor lives on the stack and its savedCode is read after the run, so it must not delete
    // itself on close.
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    if (!editor.loaded()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("ListRowGone")), parent);
        return QString();
    }
    if (RunItemEditor(editor) != QDialog::Accepted)
        return QString();
    return editor.savedCode();
}

TFrmItemTreeList::TFrmItemTreeList(QWidget* parent)
    : TBasicDataFLInputForm(ClassListKind::Items, parent), m_rights(CurrentItemRights())
{
    setWindowTitle(QStringLiteral("物品信息"));
    setProperty("helpContext", help_context::ItemList);
    setRowStatements(ItemListRowStatements());
    Query1->addReadOnlyFields(ItemListReadOnlyFields());
    applyOperatorRights();
}

void TFrmItemTreeList::applyOperatorRights()
{
    // The rights are read again on each call, so the list follows a change of operator; hidden
    // purchase and selling prices are shown as "*****".
    m_rights = CurrentItemRights();
    setGridEditAllowed(CurrentUser().GoodsInfo);
    maskFields(ItemListMaskedFields(CurrentUser().HidePrice, CurrentUser().HideSellingPrice), QStringLiteral("*****"));
}

bool TFrmItemTreeList::canEditClasses() const
{
    return CurrentUser().GoodsInfo;
}

void TFrmItemTreeList::BuildBaseSQL()
{
    setListStatement(ItemTreeListStatement(CurrentUser().HidePrice, CurrentUser().HideSellingPrice));
}

void TFrmItemTreeList::AfterOpen()
{
    ShowTotals(ItemListCountColumns(), ItemListSumColumns());
    // fieldIndex gives -1 when the statement has no SupplierNO column; a delegate already set by
    // an earlier open is kept, so only one is ever attached.
    if (const int col = Query1->fieldIndex(QStringLiteral("SupplierNO")); col >= 0 && !DBGrid1->itemDelegateForColumn(col))
        DBGrid1->setItemDelegateForColumn(col, new SupplierCellDelegate(this));
}

QList<std::pair<QString, QString>> TFrmItemTreeList::qualifiedColumnNames() const
{
    return ItemListQualifiedColumns();
}

void TFrmItemTreeList::setRowSupplier(int row, const QString& number)
{
    // Without a cropname column only the number is written.
    const int col = Query1->fieldIndex(QStringLiteral("SupplierNO")), nameCol = Query1->fieldIndex(QStringLiteral("cropname"));
    if (row < 0 || row >= Query1->rowCount() || col < 0)
        return;
    QString name;
    // An empty number clears the name; otherwise the name is whatever IsValidSupplier writes into
    // it.
    if (!number.isEmpty() && DM())
        DM()->IsValidSupplier(number, &name);
    Query1->setData(Query1->index(row, col), number.trimmed());
    if (nameCol >= 0)
        Query1->setData(Query1->index(row, nameCol), name);
}

void TFrmItemTreeList::LoadReportAliases(QStringList& aliases)
{
    TBasicDataFLInputForm::LoadReportAliases(aliases);
    aliases.append(QStringLiteral("PhotoGraph=") + TextByKey(QStringLiteral("Photograph")));
}

QVariant TFrmItemTreeList::reportRowValue(const QString& name, int row) const
{
    // Both the field name and its translated text select the photo; any other name goes to the
    // base form.
    if (name.compare(QLatin1String("Photograph"), Qt::CaseInsensitive) != 0
        && name.compare(TextByKey(QStringLiteral("Photograph")), Qt::CaseInsensitive) != 0)
        return TBasicDataFLInputForm::reportRowValue(name, row);
    // A row outside the model, such as -1, means the grid's current row.
    const int at = row >= 0 && row < Query1->rowCount() ? row : DBGrid1->GetRow();
    if (!isQueryOpen() || at < 0)
        return QString();
    const QString code = Query1->rowValues(at).value(QStringLiteral("PartNumber")).toString();
    QString file;
    // An item without a code, or whose picture cannot be written to a file, gives an empty value.
    if (code.isEmpty()
        || !SaveBlobToFile(QStringLiteral("wz"), QStringLiteral("PartNumber"), code, &file, QStringLiteral("Photograph"),
                           PictureViewBaseName(code)))
        return QString();
    return file;
}

QString TFrmItemTreeList::currentCode() const
{
    const int row = DBGrid1->GetRow();
    if (!isQueryOpen() || row < 0)
        return QString();
    return Query1->rowValues(row).value(QStringLiteral("PartNumber")).toString();
}

bool TFrmItemTreeList::locateCode(const QString& code)
{
    // Searches only the rows the model holds, matching PartNumber without regard to case; when
    // nothing matches the current row stays.
    for (int row = 0; row < Query1->rowCount(); ++row)
        if (Query1->rowValues(row).value(QStringLiteral("PartNumber")).toString().compare(code, Qt::CaseInsensitive) == 0) {
            DBGrid1->setCurrentIndex(Query1->index(row, 0));
            return true;
        }
    return false;
}

bool TFrmItemTreeList::runEditor(const QString& code, const QString& proposedCode, const QString& copyFrom)
{
    // A new item is filed in the class selected in the tree.
    TFrmWzInput editor(m_rights, code, proposedCode, selectedCode(), copyFrom, this);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    if (!editor.loaded()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("ListRowGone")), this);
        // The item is gone from the database, so the list is read again to drop its row.
        RefreshSearch();
        return false;
    }
    if (RunItemEditor(editor) != QDialog::Accepted)
        return false;
    // The search runs again before locating, so a new item or one moved into the class can be
    // found.
    RefreshSearch();
    locateCode(editor.savedCode());
    return true;
}

void TFrmItemTreeList::NewRecord()
{
    if (!m_rights.edit) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    const QTreeWidgetItem* node = TreeView1->currentItem();
    // A node without a parent is the tree's root, not a class.
    if (!node || !node->parent() || selectedCode().isEmpty()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelectClassBeforAddGoods")), this);
        return;
    }
    // Items are entered one after another until the operator cancels.
    for (;;) {
        // Read again on every round: after a save locateCode moves to the saved item, so the next
        // copy and the next proposed code start from it.
        const QString current = currentCode();
        const QString copyFrom = Options().AutoCopyItem ? current : QString();
        // Only a code that follows the list's last row needs that row: the rest of the list is
        // not read for a code that follows the current row.
        const bool seeded = Options().AutoPartNumber
                            && (Options().AutoPartNumberMode == codes::ItemSuccessor || Options().AutoPartNumberMode == codes::ItemEan13)
                            && Options().AutoPartNumberIncBy == codes::SeedLastRow;
        // For a code that follows the last row every row must be fetched first; otherwise the last
        // fetched row could lie before the real last one.
        if (seeded && Query1->canFetchMore(QModelIndex()))
            fetchRemainingRows();
        const int rows = Query1->rowCount();
        codes::ItemCodeContext context;
        context.classCode = selectedCode();
        // An empty list gives an empty last-row code.
        context.lastRowCode = rows > 0 ? Query1->rowValues(rows - 1).value(QStringLiteral("PartNumber")).toString() : QString();
        context.currentRowCode = current;
        QString error;
        const QString proposed = DM() ? codes::ProposeItemCode(*DM(), Options(), context, &error) : QString();
        // A cancel or a vanished item ends the series.
        if (!runEditor(QString(), proposed, copyFrom))
            return;
    }
}

void TFrmItemTreeList::EditRecord()
{
    const QString code = currentCode();
    // Without a current row there is nothing to edit.
    if (code.isEmpty())
        return;
    runEditor(code, QString(), QString());
}

void TFrmItemTreeList::DeleteRecord()
{
    if (!m_rights.edit) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    const QString code = currentCode();
    if (code.isEmpty() || !DM())
        return;
    if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    QString error;
    bool dbFailed = false;
    // dbFailed tells a database failure (error box) from a refusal by the item rules (information
    // box); either way the list stays as it is.
    if (!DeleteItem(DM()->dmglobal, code, m_rights, &error, &dbFailed)) {
        if (dbFailed)
            ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        else
            ui::Message(MessageKind::Information, InformationTitle(), error, this);
        return;
    }
    RefreshSearch();
}

// Imported items are filed in the selected class; the part number finds the item to overwrite.
void TFrmItemTreeList::ImportRecords()
{
    if (!CurrentUser().GoodsInfo) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    const QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node || !node->parent() || selectedCode().isEmpty()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelectClassBeforImport")), this);
        return;
    }
    const QString code = selectedCode();
    // Every imported row gets the selected class; the list is searched again only when the import
    // reports success.
    if (ImportFromSpreadsheet(QStringLiteral("wz"), DBGrid1, {{QStringLiteral("ClassificationCode"), code}},
                              {QStringLiteral("PartNumber")}, QStringList{QStringLiteral("ClassificationCode"), QStringLiteral("cropname")} + maskedFields(), this))
        RefreshSearch();
}
