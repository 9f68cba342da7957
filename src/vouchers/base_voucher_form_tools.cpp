// The voucher window's tools around the line grid: the search bar, sorting, finding a stored note
// by its number, the column properties, the quick style panel, and the entry points whose windows
// are not part of the program yet (they say so instead of doing nothing).
#include "vouchers/base_voucher_form.h"
#include "attachments_ui/attachment_voucher_dialog.h"
#include "core/number_text.h"
#include "vouchers/invoice_input_dialog.h"

#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "sheets_ui/grid_export.h"
#include "sheets_ui/grid_import.h"
#include "shell/column_property_dialog.h"
#include "shell/imp_stringgrid.h"
#include "shell/main_window.h"
#include "shell/ui_dialogs.h"
#include "vouchers/sort_dialog.h"
#include "vouchers/grid_search_bar.h"
#include "vouchers/line_grid_tools.h"
#include "vouchers/voucher_storage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

// The picker lives in a function-local static shared by every voucher window and starts empty.
// Until SetVoucherPicker installs one, Action_FindExecute asks for the number in an input box
// instead.
TBaseVoucherForm::VoucherPicker& voucherPicker()
{
    static TBaseVoucherForm::VoucherPicker picker;
    return picker;
}

}  // namespace

// Replaces the shared picker for all voucher windows at once. An empty picker brings back the
// input-box prompt.
void TBaseVoucherForm::SetVoucherPicker(VoucherPicker picker)
{
    voucherPicker() = std::move(picker);
}

void TBaseVoucherForm::notAvailable()
{
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("ModeNotAvailable")), this);
}

void TBaseVoucherForm::Action_SearchExecute()
{
    m_gridSearchBar->Start();
}

void TBaseVoucherForm::Action_SortExecute()
{
    // Sorting is offered only while the note is being edited, because it reorders the lines that
    // will be saved.
    if (!isEditing())
        return;
    // Commits the text still in the cell editor, so that the typed value moves with its row
    // instead of staying where the cursor was.
    finishCellEdit();
    QStringList captions;
    // Only non-fixed columns are offered, and `first` is passed along so that a chosen caption
    // maps back to a grid column. With 1 fixed column and 10 columns there are 9 captions, and
    // caption i is column i + 1.
    const int first = m_lineGrid->fixedCols();
    for (int c = first; c < m_lineGrid->colCount(); ++c)
        captions.append(m_lineGrid->column(c).Title.Caption);
    QList<SortKey> keys;
    if (!ChooseSortKeys(captions, first, &keys, this))
        return;
    SortRows(*m_lineGrid, keys);
    // After the rows have moved, the cell under the cursor holds another row's text. The edit
    // position and the text-on-entry are read again so that later comparisons with the entry text
    // use the new content.
    m_editCol = m_lineGrid->currentCol();
    m_editRow = m_lineGrid->currentRow();
    m_cellTextOnEntry = m_lineGrid->cell(m_editCol, m_editRow).trimmed();
    // The first column keeps counting from the top in the new order.
    RenumberRows();
    updateActions();
}

void TBaseVoucherForm::Action_FindExecute()
{
    // Refused while editing, because LoadVoucher would replace the unsaved note. Without a data
    // module there is nowhere to look.
    if (isEditing() || !dm())
        return;
    QString number;
    if (voucherPicker()) {
        // A picker's empty answer, such as a cancel, stops at the empty check below, just as an
        // empty input-box answer does.
        number = voucherPicker()(this);
    } else {
        // The action's text with its '&' shortcut marker removed serves as the input box's title.
        const QString caption = Action_Find->text().remove(u'&');
        if (!InputQueryBox(caption, TextByKey(QStringLiteral("VoucherNO")), &number))
            return;
    }
    number = number.trimmed();
    if (number.isEmpty())
        return;
    QString error;
    // The lookup is limited to this window's kind of note. Failed carries its reason in `error`,
    // NotFound reports the number, and any other result loads the note.
    const VoucherLookup found = FindVoucher(*dm(), m_session.kind(), number, &error);
    if (found == VoucherLookup::Failed) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    if (found == VoucherLookup::NotFound) {
        ui::Message(MessageKind::Information, InformationTitle(),
                    FormatText(TextByKey(QStringLiteral("VoucherNumberNotFound")), {number}), this);
        return;
    }
    LoadVoucher(number);
}

void TBaseVoucherForm::Action_ImportExecute()
{
    if (!isEditing())
        return;
    // Checked before anything touches the grid, so an operator without the right changes nothing.
    if (CurrentUser().NoImporting) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    // The lines go in through the grid's own cell logic: items looked up, prices and totals
    // computed as if typed.
    finishCellEdit();
    ImportIntoGrid(m_lineGrid, this);
    // The second commit closes whatever cell the import left open. RecalcTotals then brings the
    // foot up to date with the new lines.
    finishCellEdit();
    RecalcTotals();
}

void TBaseVoucherForm::Action_OutportExecute()
{
    // Export also works outside editing mode. The cell edit is committed first so that the
    // spreadsheet gets the text still in the editor.
    if (CurrentUser().NoExporting) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    finishCellEdit();
    ExportToSpreadsheet(m_lineGrid, this);
}

void TBaseVoucherForm::Action_InvoiceExecute()
{
    // Only a stored note that is merely being shown can be registered; an edited note has no
    // stable number yet.
    if (isEditing())
        return;
    const QString number = currentVoucherNo().trimmed();
    if (number.isEmpty()) {
        ui::Message(MessageKind::Warning, InformationTitle(), TextByKey(QStringLiteral("attachnonote")), this);
        return;
    }
    // The registration shown in the foot is what the dialog starts from.
    const RecXSDHZ& h = m_session.note().XSDHZ;
    // Only the date part of the stored invoice date is passed to the dialog.
    const InvoiceRegistration shown{h.InvoiceType, ParseSQLDateTime(h.InvoiceDate).date(), h.InvoiceNO, h.InvoiceAmount,
                                    h.InvoiceMemo};
    QString error;
    switch (RunInvoiceRegistration(this, m_session.kind(), number, shown, h.TotalAmount, &error)) {
    case InvoiceOutcome::Recorded:
        // Reloading shows the newly recorded registration in the foot.
        LoadVoucher(number);
        break;
    case InvoiceOutcome::Cancelled:
        break;
    case InvoiceOutcome::Failed:
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        break;
    }
}

void TBaseVoucherForm::Action_AttachmentExecute()
{
    if (isEditing()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("qxbc")), this);
        return;
    }
    const QString number = currentVoucherNo().trimmed();
    if (number.isEmpty()) {
        ui::Message(MessageKind::Warning, InformationTitle(), TextByKey(QStringLiteral("attachnonote")), this);
        return;
    }
    // Until the next load the button counts what the dialog listed, stored or not.
    Action_Attachment->setText(RunVoucherAttachments(this, m_session.kind(), number));
}

void TBaseVoucherForm::ColumnPropertyExecute()
{
    // The dialog works directly on the line grid, but its changes are applied only when it is
    // accepted. syncTotalColumns then runs after them.
    TFrmColumnProperty dialog(this);
    dialog.SetImpStringGrid(m_lineGrid);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.ApplyChanges();
    syncTotalColumns();
}

// --- The quick style panel ---------------------------------------------------------------------

void TBaseVoucherForm::buildStylePanel()
{
    // The panel is built hidden. Its close button only hides it, and each check box reports
    // through styleBoxToggled.
    m_stylePanel = new QWidget(this);
    m_stylePanel->setObjectName(QStringLiteral("PanelVoucherStyle"));
    auto* row = new QHBoxLayout(m_stylePanel);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(8);
    m_styleCloseButton = new QToolButton(m_stylePanel);
    m_styleCloseButton->setObjectName(QStringLiteral("btnUpdVoucherStyle"));
    m_styleCloseButton->setText(QStringLiteral("x"));
    m_styleCloseButton->setAutoRaise(true);
    connect(m_styleCloseButton, &QToolButton::clicked, m_stylePanel, &QWidget::hide);
    auto* caption = new QLabel(QStringLiteral("更改单据样式："), m_stylePanel);
    caption->setObjectName(QStringLiteral("lbUpdVoucherStyle"));
    auto box = [this](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, m_stylePanel);
        b->setObjectName(QLatin1String(name));
        // NoFocus keeps a click on a box from taking the keyboard focus away from the window's
        // current widget, such as the grid's cell editor.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QCheckBox::toggled, this, [this, b](bool on) { styleBoxToggled(b, on); });
        return b;
    };
    m_reverseDiscountBox = box("CheckBoxDRAt", QStringLiteral("使用反向折扣"));
    m_warehouseBox = box("CheckBoxMultWP", QStringLiteral("多库房货位"));
    m_batchBox = box("CheckBoxMultBatch", QStringLiteral("多批次"));
    m_multiTaxRateBox = box("CheckBoxMultTaxRate", QStringLiteral("多税率"));
    m_barcodeBox = box("CheckBoxBarCode", QStringLiteral("条码扫描时自动换行"));
    m_qtyEnterBox = box("chkqtyCRLF", QStringLiteral("数量回车后换行"));
    m_matchWarehouseBox = box("CheckBoxAutoMatchWhse", QStringLiteral("自动匹配库房货位"));
    // The delivery note has neither warehouses nor batches.
    for (QCheckBox* b : {m_warehouseBox, m_batchBox, m_matchWarehouseBox})
        b->hide();
    row->addWidget(m_styleCloseButton);
    row->addWidget(caption);
    // The layout order differs from the order of creation. The hidden boxes are still placed, so
    // showing one needs no relayout.
    for (QCheckBox* b : {m_multiTaxRateBox, m_reverseDiscountBox, m_barcodeBox, m_qtyEnterBox, m_warehouseBox, m_batchBox,
                         m_matchWarehouseBox})
        row->addWidget(b);
    row->addStretch(1);
    m_stylePanel->hide();
}

void TBaseVoucherForm::styleBoxToggled(QCheckBox* box, bool on)
{
    // Only the four boxes in this table act. The warehouse, batch and auto-match boxes are not in
    // it, so toggling them changes no option.
    ProcessOptions& o = Options();
    const struct {
        QCheckBox* box;
        bool* option;
        const char* key;
        bool reopen;  // the window takes the style only when it is opened again
    } switches[] = {
        {m_multiTaxRateBox, &o.bmulttaxrate, "bmulttaxrate", true},
        {m_reverseDiscountBox, &o.bdrat, "bdrat", true},
        {m_barcodeBox, &o.bbarcode, "bbarcode", false},
        {m_qtyEnterBox, &o.bqtyCRLF, "bqtyCRLF", false},
    };
    for (const auto& s : switches) {
        // A box set to the value its option already has, for instance while the panel is being
        // filled, writes nothing.
        if (s.box != box || *s.option == on)
            continue;
        *s.option = on;
        // The option stays changed in memory even when the ini write fails. The failure is logged
        // and shown.
        if (!IniWriteBoolIfChanged(StockIniPath(), ini::Switch, QLatin1String(s.key), on)) {
            WriteLog(QStringLiteral("Writing %1 into %2 failed").arg(QLatin1String(s.key), StockIniPath()));
            ui::Message(MessageKind::Warning, InformationTitle(),
                        FormatText(TextByKey(QStringLiteral("CannotWriteFile")), {StockIniPath()}), this);
        }
        // These options take effect at once. The others change the window's layout and need it
        // opened again.
        if (!s.reopen)
            return;
        // Declining leaves the option saved, but this window keeps its old style until it is
        // opened again.
        if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureUpdateVoucherStyle")), this))
            return;
        // The main window opens the note window again once this one is gone.
        QPointer<TFrmMain> main = MainWindow();
        // close() may be refused, for instance when the operator keeps unsaved edits. Then nothing
        // is reopened.
        if (!close())
            return;
        // destroyed fires only if the window deletes itself on close, as CreateSaleWindow sets.
        // The zero-delay timer opens the new window from the event loop after the deletion has
        // finished, and the QPointer skips this if the main window is gone by then.
        if (main)
            connect(this, &QObject::destroyed, main, [main] {
                QTimer::singleShot(0, main, [main] {
                    if (main)
                        main->OpenChild(QStringLiteral("xsckd"));
                });
            });
        return;
    }
}
