#include "lists_ui/item_list_form.h"

#include "core/rec_user.h"
#include "core/texts.h"
#include "core/data_module.h"
#include "lists/item_list.h"
#include "lists/item_record.h"
#include "lists_ui/list_model.h"
#include "sheets_ui/import_wizard.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"

TFrmItemList::TFrmItemList(QWidget* parent) : TBasicDataInputForm(parent)
{
    setWindowTitle(QStringLiteral("物品列表"));
    setRowStatements(ItemListRowStatements());
    setGridEditAllowed(CurrentUser().GoodsInfo);
    maskFields(ItemListMaskedFields(CurrentUser().HidePrice, CurrentUser().HideSellingPrice), QStringLiteral("*****"));
    Query1->addReadOnlyFields(ItemListReadOnlyFields());
}

void TFrmItemList::BuildBaseSQL()
{
    FBaseSQLStr = ItemListStatement(CurrentUser().HidePrice, CurrentUser().HideSellingPrice);
}

void TFrmItemList::AfterOpen()
{
    ShowTotals(ItemListCountColumns(), ItemListSumColumns());
}

void TFrmItemList::NewRecord()
{
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NotAvailableYet")), this);
}

void TFrmItemList::EditRecord()
{
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NotAvailableYet")), this);
}

void TFrmItemList::DeleteRecord()
{
    const RecUSER& user = CurrentUser();
    if (!user.GoodsInfo) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    const int row = DBGrid1->GetRow();
    if (!isQueryOpen() || row < 0 || !DM())
        return;
    const QString code = Query1->rowValues(row).value(QStringLiteral("PartNumber")).toString();
    if (code.isEmpty() || !ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    ItemRights rights;
    rights.edit = true;
    QString error;
    if (!DeleteItem(DM()->dmglobal, code, rights, &error)) {
        ui::Message(MessageKind::Information, InformationTitle(), error, this);
        return;
    }
    RefreshSearch();
}

// Items come in by the part number: an existing one is overwritten when the operator asks for it.
// The class and the company column are never taken from the file.
void TFrmItemList::ImportRecords()
{
    if (!CurrentUser().GoodsInfo) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    if (ImportFromSpreadsheet(QStringLiteral("wz"), DBGrid1, {}, {QStringLiteral("PartNumber")},
                              QStringList{QStringLiteral("ClassificationCode"), QStringLiteral("cropname")} + maskedFields(), this))
        RefreshSearch();
}
