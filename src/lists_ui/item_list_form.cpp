/*
 * Runs the item list window: the constructor sets its row statements, read-only fields and
 * operator rights, BuildBaseSQL and applyOperatorRights choose the price statement and the masked
 * fields from the operator's two hide flags, and AfterOpen shows the count and sum totals. New and
 * Edit hand an ItemEditorRequest to an editor opener kept in one function-local static shared by
 * every item list window, then refresh the list and move the grid to the code the editor returns.
 * Delete and import check the operator's GoodsInfo right first and refresh the list only after the
 * step succeeded.
 */
#include "lists_ui/item_list_form.h"

#include "core/code_numbering.h"
#include "core/help_topics.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/data_module.h"
#include "lists/item_list.h"
#include "lists/item_record.h"
#include "lists_ui/list_model.h"
#include "sheets_ui/import_wizard.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"

// By this point the derived part exists, so the call to the virtual applyOperatorRights at the end
// reaches this class's version.
TFrmItemList::TFrmItemList(QWidget* parent) : TBasicDataInputForm(parent)
{
    setWindowTitle(QStringLiteral("物品列表"));
    setProperty("helpContext", help_context::ItemList);
    setRowStatements(ItemListRowStatements());
    Query1->addReadOnlyFields(ItemListReadOnlyFields());
    applyOperatorRights();
}

void TFrmItemList::applyOperatorRights()
{
    // Without the GoodsInfo right the grid stays read only; the fields returned for the two hide
    // flags are covered with the mask text.
    setGridEditAllowed(CurrentUser().GoodsInfo);
    maskFields(ItemListMaskedFields(CurrentUser().HidePrice, CurrentUser().HideSellingPrice), QStringLiteral("*****"));
}

void TFrmItemList::BuildBaseSQL()
{
    // The statement is built from the same two hide flags that choose the masked fields in
    // applyOperatorRights.
    setListStatement(ItemListStatement(CurrentUser().HidePrice, CurrentUser().HideSellingPrice));
}

void TFrmItemList::AfterOpen()
{
    // Totals are shown once the rows are open: a count over the count columns and sums over the
    // sum columns.
    ShowTotals(ItemListCountColumns(), ItemListSumColumns());
}

namespace {

// One opener for the whole program, kept in a function-local static so it exists at its first use
// whatever order start-up runs in; an empty function means no editor was handed in, and New and
// Edit then show the not-available message.
ItemEditorOpener& editorOpener()
{
    static ItemEditorOpener opener;
    return opener;
}

}  // namespace

void TFrmItemList::SetEditorOpener(ItemEditorOpener opener)
{
    // Replaces the opener for every item list window, including ones already open, since each
    // reads it through editorOpener() at every New or Edit.
    editorOpener() = std::move(opener);
}

QString TFrmItemList::currentValue(const char* field) const
{
    // An unopened query or no current row (row below zero) gives an empty string instead of a
    // value.
    const int row = DBGrid1->GetRow();
    if (!isQueryOpen() || row < 0)
        return QString();
    return Query1->rowValues(row).value(QLatin1String(field)).toString();
}

QString TFrmItemList::currentCode() const
{
    return currentValue("PartNumber");
}

// Only the rows counted by rowCount() are scanned, comparing part numbers without regard to case;
// the first match becomes the grid's current index in column 0, and with no match the grid stays
// where it was and false is returned.
bool TFrmItemList::locateCode(const QString& code)
{
    for (int row = 0; row < Query1->rowCount(); ++row)
        if (Query1->rowValues(row).value(QStringLiteral("PartNumber")).toString().compare(code, Qt::CaseInsensitive) == 0) {
            DBGrid1->setCurrentIndex(Query1->index(row, 0));
            return true;
        }
    return false;
}

// A plain list has no class tree: a new item goes into the class of the current item (the
// editor's class box can change it), and items are entered one after another as on the tree
// until the operator cancels.
void TFrmItemList::NewRecord()
{
    // Checked before the opener, so an operator without the item right gets the rights message
    // even when no editor was handed in.
    if (!CurrentUser().GoodsInfo) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    if (!editorOpener()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NotAvailableYet")), this);
        return;
    }
    // Each pass opens the editor for one new item; a save refreshes the list, selects the saved
    // code and starts the next pass, so an empty code from the editor (cancel) is the only way
    // out.
    for (;;) {
        ItemEditorRequest request;  // the class: the current item's
        // Read again on every pass, so after locateCode found the saved item it is that item; with
        // AutoCopyItem the same code is also the one to copy.
        request.currentRowCode = currentCode();
        if (Options().AutoCopyItem)
            request.copyFrom = request.currentRowCode;
        // The rest of the list is read only for a code that follows its last row.
        const bool seeded = Options().AutoPartNumber
                            && (Options().AutoPartNumberMode == codes::ItemSuccessor || Options().AutoPartNumberMode == codes::ItemEan13)
                            && Options().AutoPartNumberIncBy == codes::SeedLastRow;
        // Fetching the remaining rows is done only in the seeded mode and only while the model
        // still has rows to fetch; otherwise lastRowCode comes from the last row loaded so far.
        if (seeded && Query1->canFetchMore(QModelIndex()))
            fetchRemainingRows();
        // With no rows at all, lastRowCode stays empty.
        if (const int rows = Query1->rowCount(); rows > 0)
            request.lastRowCode = Query1->rowValues(rows - 1).value(QStringLiteral("PartNumber")).toString();
        // An empty return ends New at once, without a refresh.
        const QString saved = editorOpener()(this, request);
        if (saved.isEmpty())
            return;
        RefreshSearch();
        locateCode(saved);
    }
}

void TFrmItemList::EditRecord()
{
    // Nothing happens without a current row or when its part number is empty.
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    if (!editorOpener()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NotAvailableYet")), this);
        return;
    }
    ItemEditorRequest request;
    // Only code is set: an edit request carries no class, copy or row codes.
    request.code = code;
    const QString saved = editorOpener()(this, request);
    if (saved.isEmpty())
        return;
    // After the refresh the grid is moved to the returned code, which is the one the item was
    // saved under and can differ from the code opened.
    RefreshSearch();
    locateCode(saved);
}

void TFrmItemList::DeleteRecord()
{
    const RecUSER& user = CurrentUser();
    if (!user.GoodsInfo) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    const int row = DBGrid1->GetRow();
    // DM() is checked because the delete needs its dmglobal; without it, an open query or a
    // current row the command ends with no message.
    if (!isQueryOpen() || row < 0 || !DM())
        return;
    const QString code = Query1->rowValues(row).value(QStringLiteral("PartNumber")).toString();
    // An empty part number, or the operator answering no to the confirmation, ends the delete.
    if (code.isEmpty() || !ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    // Only edit is set on the rights handed to DeleteItem, after the GoodsInfo check above.
    ItemRights rights;
    rights.edit = true;
    QString error;
    // A failed delete shows DeleteItem's error text and leaves the list as it is.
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
    // Besides the class and company columns, the fields masked for this operator go into the same
    // exclusion list; PartNumber is the matching key, and the list is refreshed only when the
    // import reports success.
    if (ImportFromSpreadsheet(QStringLiteral("wz"), DBGrid1, {}, {QStringLiteral("PartNumber")},
                              QStringList{QStringLiteral("ClassificationCode"), QStringLiteral("cropname")} + maskedFields(), this))
        RefreshSearch();
}
