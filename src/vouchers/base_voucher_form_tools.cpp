// The voucher window's tools around the line grid: the search bar, sorting, finding a stored note
// by its number, the column properties, the quick style panel, and the entry points whose windows
// are not part of the program yet (they say so instead of doing nothing).
#include "vouchers/base_voucher_form.h"

#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "shell/column_property_dialog.h"
#include "shell/imp_stringgrid.h"
#include "shell/main_window.h"
#include "shell/ui_dialogs.h"
#include "vouchers/frm_sort.h"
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

TBaseVoucherForm::VoucherPicker& voucherPicker()
{
    static TBaseVoucherForm::VoucherPicker picker;
    return picker;
}

QString infoTitle()
{
    return TextByKey(QStringLiteral("MTInformation"));
}

}  // namespace

void TBaseVoucherForm::SetVoucherPicker(VoucherPicker picker)
{
    voucherPicker() = std::move(picker);
}

void TBaseVoucherForm::notAvailable()
{
    ui::Message(MessageKind::Information, infoTitle(), TextByKey(QStringLiteral("ModeNotAvailable")), this);
}

void TBaseVoucherForm::Action_SearchExecute()
{
    PanelSerchGrid->Start();
}

void TBaseVoucherForm::Action_SortExecute()
{
    if (!isEditing())
        return;
    finishCellEdit();
    QStringList captions;
    const int first = sgVoucherDetail->fixedCols();
    for (int c = first; c < sgVoucherDetail->colCount(); ++c)
        captions.append(sgVoucherDetail->column(c).Title.Caption);
    QList<SortKey> keys;
    if (!ChooseSortKeys(captions, first, &keys, this))
        return;
    SortRows(*sgVoucherDetail, keys);
    iCol = sgVoucherDetail->currentCol();
    iRow = sgVoucherDetail->currentRow();
    OldCellValue = sgVoucherDetail->cell(iCol, iRow).trimmed();
    RenumberRows();
    updateActions();
}

void TBaseVoucherForm::Action_FindExecute()
{
    if (isEditing() || !dm())
        return;
    QString number;
    if (voucherPicker()) {
        number = voucherPicker()(this);
    } else {
        const QString caption = Action_Find->text().remove(u'&');
        if (!InputQueryBox(caption, TextByKey(QStringLiteral("VoucherNO")), &number))
            return;
    }
    number = number.trimmed();
    if (number.isEmpty())
        return;
    QString error;
    const VoucherLookup found = FindVoucher(*dm(), session_.kind(), number, &error);
    if (found == VoucherLookup::Failed) {
        ui::Message(MessageKind::Warning, infoTitle(), error, this);
        return;
    }
    if (found == VoucherLookup::NotFound) {
        ui::Message(MessageKind::Information, infoTitle(),
                    FormatText(TextByKey(QStringLiteral("VoucherNumberNotFound")), {number}), this);
        return;
    }
    LoadVoucher(number);
}

void TBaseVoucherForm::Action_ImportExecute()
{
    if (!isEditing())
        return;
    if (CurrentUser().NoImporting) {
        ui::Message(MessageKind::Information, infoTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    notAvailable();
}

void TBaseVoucherForm::Action_OutportExecute()
{
    if (CurrentUser().NoExporting) {
        ui::Message(MessageKind::Information, infoTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    notAvailable();
}

void TBaseVoucherForm::Action_InvoiceExecute()
{
    if (isEditing())
        return;
    notAvailable();
}

void TBaseVoucherForm::Action_AttachmentExecute()
{
    if (isEditing()) {
        ui::Message(MessageKind::Information, infoTitle(), TextByKey(QStringLiteral("qxbc")), this);
        return;
    }
    notAvailable();
}

void TBaseVoucherForm::ColumnPropertyExecute()
{
    TFrmColumnProperty dialog(this);
    dialog.SetImpStringGrid(sgVoucherDetail);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.ApplyChanges();
    syncTotalColumns();
}

// --- The quick style panel ---------------------------------------------------------------------

void TBaseVoucherForm::buildStylePanel()
{
    PanelVoucherStyle = new QWidget(this);
    PanelVoucherStyle->setObjectName(QStringLiteral("PanelVoucherStyle"));
    auto* row = new QHBoxLayout(PanelVoucherStyle);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(8);
    btnUpdVoucherStyle = new QToolButton(PanelVoucherStyle);
    btnUpdVoucherStyle->setObjectName(QStringLiteral("btnUpdVoucherStyle"));
    btnUpdVoucherStyle->setText(QStringLiteral("x"));
    btnUpdVoucherStyle->setAutoRaise(true);
    connect(btnUpdVoucherStyle, &QToolButton::clicked, PanelVoucherStyle, &QWidget::hide);
    auto* caption = new QLabel(QStringLiteral("更改单据样式："), PanelVoucherStyle);
    caption->setObjectName(QStringLiteral("lbUpdVoucherStyle"));
    auto box = [this](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, PanelVoucherStyle);
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QCheckBox::toggled, this, [this, b](bool on) { styleBoxToggled(b, on); });
        return b;
    };
    CheckBoxDRAt = box("CheckBoxDRAt", QStringLiteral("使用反向折扣"));
    CheckBoxMultWP = box("CheckBoxMultWP", QStringLiteral("多库房货位"));
    CheckBoxMultBatch = box("CheckBoxMultBatch", QStringLiteral("多批次"));
    CheckBoxMultTaxRate = box("CheckBoxMultTaxRate", QStringLiteral("多税率"));
    CheckBoxBarCode = box("CheckBoxBarCode", QStringLiteral("条码扫描时自动换行"));
    chkqtyCRLF = box("chkqtyCRLF", QStringLiteral("数量回车后换行"));
    CheckBoxAutoMatchWhse = box("CheckBoxAutoMatchWhse", QStringLiteral("自动匹配库房货位"));
    // The delivery note has neither warehouses nor batches.
    for (QCheckBox* b : {CheckBoxMultWP, CheckBoxMultBatch, CheckBoxAutoMatchWhse})
        b->hide();
    row->addWidget(btnUpdVoucherStyle);
    row->addWidget(caption);
    for (QCheckBox* b : {CheckBoxMultTaxRate, CheckBoxDRAt, CheckBoxBarCode, chkqtyCRLF, CheckBoxMultWP, CheckBoxMultBatch,
                         CheckBoxAutoMatchWhse})
        row->addWidget(b);
    row->addStretch(1);
    PanelVoucherStyle->hide();
}

void TBaseVoucherForm::styleBoxToggled(QCheckBox* box, bool on)
{
    ProcessOptions& o = Options();
    const struct {
        QCheckBox* box;
        bool* option;
        const char* key;
        bool reopen;  // the window takes the style only when it is opened again
    } switches[] = {
        {CheckBoxMultTaxRate, &o.bmulttaxrate, "bmulttaxrate", true},
        {CheckBoxDRAt, &o.bdrat, "bdrat", true},
        {CheckBoxBarCode, &o.bbarcode, "bbarcode", false},
        {chkqtyCRLF, &o.bqtyCRLF, "bqtyCRLF", false},
    };
    for (const auto& s : switches) {
        if (s.box != box || *s.option == on)
            continue;
        *s.option = on;
        if (!IniWriteBoolIfChanged(StockIniPath(), ini::Switch, QLatin1String(s.key), on)) {
            WriteLog(QStringLiteral("Writing %1 into %2 failed").arg(QLatin1String(s.key), StockIniPath()));
            ui::Message(MessageKind::Warning, infoTitle(),
                        FormatText(TextByKey(QStringLiteral("CannotWriteFile")), {StockIniPath()}), this);
        }
        if (!s.reopen)
            return;
        if (!ui::Message(MessageKind::Question, infoTitle(), TextByKey(QStringLiteral("SureUpdateVoucherStyle")), this))
            return;
        // The main window opens the note window again once this one is gone.
        QPointer<TFrmMain> main = MainWindow();
        if (!close())
            return;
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
