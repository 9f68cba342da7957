#include "masterdata/item_tree_list_form.h"

#include "core/rec_user.h"
#include "core/texts.h"
#include "lists/item_list.h"
#include "lists_ui/list_model.h"
#include "sheets_ui/import_wizard.h"
#include "shell/ui_dialogs.h"

TFrmItemTreeList::TFrmItemTreeList(QWidget* parent) : TBasicDataFLInputForm(ClassListKind::Items, parent)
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

void TFrmItemTreeList::NewRecord()
{
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NotAvailableYet")), this);
}

void TFrmItemTreeList::EditRecord()
{
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NotAvailableYet")), this);
}

// Imported items are filed in the selected class; the part number finds the item to overwrite.
void TFrmItemTreeList::ImportRecords()
{
    if (!CurrentUser().GoodsInfo) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    const QString code = selectedCode();
    if (ImportFromSpreadsheet(QStringLiteral("wz"), DBGrid1, {{QStringLiteral("ClassificationCode"), code}},
                              {QStringLiteral("PartNumber")}, QStringList{QStringLiteral("ClassificationCode"), QStringLiteral("cropname")} + maskedFields(), this))
        RefreshSearch();
}
