#include "masterdata/item_tree_list_form.h"

#include "core/code_numbering.h"
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "lists/item_list.h"
#include "lists_ui/list_model.h"
#include "masterdata/item_forms.h"
#include "sheets_ui/import_wizard.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"

#include <QTreeWidgetItem>

int RunItemEditor(TFrmWzInput& editor);

namespace {

ItemRights currentRights()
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

}  // namespace

TFrmItemTreeList::TFrmItemTreeList(QWidget* parent)
    : TBasicDataFLInputForm(ClassListKind::Items, parent), m_rights(currentRights())
{
    setWindowTitle(QStringLiteral("物品分类列表"));
    setRowStatements(ItemListRowStatements());
    setGridEditAllowed(CurrentUser().GoodsInfo);
    maskFields(ItemListMaskedFields(CurrentUser().HidePrice, CurrentUser().HideSellingPrice), QStringLiteral("*****"));
    Query1->addReadOnlyFields(ItemListReadOnlyFields());
}

bool TFrmItemTreeList::canEditClasses() const
{
    return CurrentUser().GoodsInfo;
}

void TFrmItemTreeList::BuildBaseSQL()
{
    FBaseSQLStr = ItemListStatement(CurrentUser().HidePrice, CurrentUser().HideSellingPrice);
}

void TFrmItemTreeList::AfterOpen()
{
    ShowTotals(ItemListCountColumns(), ItemListSumColumns());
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
    for (int row = 0; row < Query1->rowCount(); ++row)
        if (Query1->rowValues(row).value(QStringLiteral("PartNumber")).toString().compare(code, Qt::CaseInsensitive) == 0) {
            DBGrid1->setCurrentIndex(Query1->index(row, 0));
            return true;
        }
    return false;
}

bool TFrmItemTreeList::runEditor(const QString& code, const QString& proposedCode, const QString& copyFrom)
{
    TFrmWzInput editor(m_rights, code, proposedCode, selectedCode(), copyFrom, this);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    if (!editor.loaded()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("ListRowGone")), this);
        RefreshSearch();
        return false;
    }
    if (RunItemEditor(editor) != QDialog::Accepted)
        return false;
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
    if (!node || !node->parent() || selectedCode().isEmpty()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelectClassBeforAddGoods")), this);
        return;
    }
    // Items are entered one after another until the operator cancels.
    for (;;) {
        const QString current = currentCode();
        const QString copyFrom = Options().AutoCopyItem ? current : QString();
        const bool seeded = Options().AutoPartNumber
                            && (Options().AutoPartNumberMode == codes::ItemSuccessor || Options().AutoPartNumberMode == codes::ItemEan13);
        if (seeded && Query1->canFetchMore(QModelIndex()))
            fetchRemainingRows();
        const int rows = Query1->rowCount();
        codes::ItemCodeContext context;
        context.classCode = selectedCode();
        context.lastRowCode = rows > 0 ? Query1->rowValues(rows - 1).value(QStringLiteral("PartNumber")).toString() : QString();
        context.currentRowCode = current;
        QString error;
        const QString proposed = DM() ? codes::ProposeItemCode(*DM(), Options(), context, &error) : QString();
        if (!runEditor(QString(), proposed, copyFrom))
            return;
    }
}

void TFrmItemTreeList::EditRecord()
{
    const QString code = currentCode();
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
    if (!DeleteItem(DM()->dmglobal, code, m_rights, &error)) {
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
    if (ImportFromSpreadsheet(QStringLiteral("wz"), DBGrid1, {{QStringLiteral("ClassificationCode"), code}},
                              {QStringLiteral("PartNumber")}, QStringList{QStringLiteral("ClassificationCode"), QStringLiteral("cropname")} + maskedFields(), this))
        RefreshSearch();
}
