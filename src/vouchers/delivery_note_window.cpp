/*
 * Builds the delivery-note editing window and moves a note between the session's stored record and
 * the window's widgets. CreateSaleWindow checks the operator's right and picks the variant: one
 * tax rate in the head, or a tax rate on each line. build creates the head widgets, their
 * selectors, the line-grid columns and the grid's pickers, then calls finishCreate. ShowVoucher
 * fills the head, the line grid and the totals from m_session.note() and then syncs lineRules();
 * CollectVoucher reads the same widgets back into an AXSCKD, which SaveVoucher hands to
 * m_session.save. The tax-rate and exchange-rate edits and the grid's edit button change lines
 * through lineRules() and then RecalcTotals.
 */
#include "vouchers/delivery_note_window.h"
#include "vouchers/value_pickers.h"

#include "core/help_topics.h"
#include "core/data_module.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "shell/imp_stringgrid.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"
#include "vouchers/frame_selector.h"
#include "vouchers/discount_chain_dialog.h"
#include "vouchers/quantity_list_dialog.h"
#include "vouchers/voucher_storage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimeEdit>

#include <algorithm>

namespace {

// Case-insensitive membership test on field names: in("quantity", {"Quantity", "DR"}) is true.
bool in(const QString& field, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (field.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

// Without a layout argument the window uses one tax rate in the head.
TFrmSale::TFrmSale(QWidget* parent, CMD command, const QString& voucherNo)
    : TBaseVoucherForm(parent, command, voucherNo), m_layout(TaxRateLayout::Header)
{
    build(TaxRateLayout::Header);
}

TFrmSale::TFrmSale(QWidget* parent, CMD command, const QString& voucherNo, TaxRateLayout layout)
    : TBaseVoucherForm(parent, command, voucherNo), m_layout(layout)
{
    build(layout);
}

// Differs from TFrmSale only in passing the per-line tax-rate layout.
TFrmSale_multtaxrate::TFrmSale_multtaxrate(QWidget* parent, CMD command, const QString& voucherNo)
    : TFrmSale(parent, command, voucherNo, TaxRateLayout::PerLine)
{
}

// Returns nullptr when the operator may not draft delivery notes, and the caller must allow for
// that. The variant follows the current bmulttaxrate option, which styleBoxToggled can change
// before the window is reopened.
TFrmSale* TFrmSale::CreateSaleWindow(QWidget* parent, CMD command, const QString& voucherNo)
{
    if (!CurrentUser().DraftSellingBill) {
        ui::Message(MessageKind::Information, InformationTitle(), StorageText(QStringLiteral("NoRightPlsContactAdmin")), parent);
        return nullptr;
    }
    TFrmSale* window = Options().bmulttaxrate ? new TFrmSale_multtaxrate(parent, command, voucherNo)
                                              : new TFrmSale(parent, command, voucherNo);
    // The window deletes itself on close. The style panel's reopen relies on the resulting
    // destroyed signal.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void TFrmSale::build(TaxRateLayout layout)
{
    setWindowTitle(QStringLiteral("送货单编制"));
    setTitleText(QStringLiteral("送货单"));
    setProperty("helpContext", help_context::DeliveryNote);

    m_customerEdit = new TSelectorEdit(this);
    m_customerEdit->setObjectName(QStringLiteral("edtCustomer"));
    m_contractNumberEdit = new QLineEdit(this);
    m_contractNumberEdit->setObjectName(QStringLiteral("edtContractNO"));
    m_salesmanEdit = new TSelectorEdit(this);
    m_salesmanEdit->setObjectName(QStringLiteral("edtEE"));
    m_shipTypeEdit = new TSelectorEdit(this);
    m_shipTypeEdit->setObjectName(QStringLiteral("edtFyfs"));
    // Editable combo boxes whose typed text is never added to their list (NoInsert). The history
    // lists are filled separately, from stored notes.
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        KeepStartVisible(c->lineEdit());
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    m_addressBox = combo("EdtDhdz");
    m_addressBox->setCompleter(nullptr);
    m_contactTelBox = combo("cboContact_Tel");
    m_contactBox = combo("cboContact");
    m_wagonNumberBox = combo("cboWagonNO");
    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setObjectName(QStringLiteral("dtpDate"));
    m_dateEdit->setCalendarPopup(true);
    m_dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_timeEdit = new QTimeEdit(this);
    m_timeEdit->setObjectName(QStringLiteral("dtpTime"));
    m_timeEdit->setDisplayFormat(QStringLiteral("H:mm:ss"));
    m_wayOfSaleEdit = new TSelectorEdit(this);
    m_wayOfSaleEdit->setObjectName(QStringLiteral("edtXsfs"));
    m_currencyEdit = new TSelectorEdit(this);
    m_currencyEdit->setObjectName(QStringLiteral("edtCurrency"));
    m_exchangeRateEdit = new QLineEdit(this);
    m_exchangeRateEdit->setObjectName(QStringLiteral("edtExchangeRate"));
    m_exchangeRateEdit->setMaximumWidth(70);
    m_taxRateEdit = new TSelectorEdit(this);
    m_taxRateEdit->setObjectName(QStringLiteral("edtTaxRate"));

    addHeadPanel(QStringLiteral("PanelCustomer"), QStringLiteral("客户"), {m_customerEdit});
    addHeadPanel(QStringLiteral("PanelContractNO"), QStringLiteral("合同号"), {m_contractNumberEdit});
    addHeadPanel(QStringLiteral("PanelEE"), QStringLiteral("业务员"), {m_salesmanEdit});
    addHeadPanel(QStringLiteral("PanelFyfs"), QStringLiteral("运输方式"), {m_shipTypeEdit});
    addHeadPanel(QStringLiteral("PanelDhdz"), QStringLiteral("到货地址"), {m_addressBox});
    addHeadPanel(QStringLiteral("PanelContact_Tel"), QStringLiteral("送货人电话"), {m_contactTelBox});
    addHeadPanel(QStringLiteral("PanelContact"), QStringLiteral("送货人"), {m_contactBox});
    addHeadPanel(QStringLiteral("PanelWagonNO"), QStringLiteral("送货车号"), {m_wagonNumberBox});
    addHeadPanel(QStringLiteral("PanelDate"), QStringLiteral("送货日期"), {m_dateEdit, m_timeEdit});
    addHeadPanel(QStringLiteral("PanelXsfs"), QStringLiteral("销售方式"), {m_wayOfSaleEdit});
    addHeadPanel(QStringLiteral("PanelCurrency"), QStringLiteral("币种"), {m_currencyEdit, m_exchangeRateEdit});
    // In the per-line layout the head's tax-rate panel is hidden. Its edit still exists, but
    // CollectVoucher then takes each line's own rate.
    QWidget* taxPanel = addHeadPanel(QStringLiteral("PanelTaxRate"), QStringLiteral("税率"), {m_taxRateEdit});
    if (layout == TaxRateLayout::PerLine)
        taxPanel->hide();
    // A new-expression never yields null, so this block always runs; the if only scopes the label.
    // Taking the exchange-rate edit out and appending label and edit puts the label after the
    // currency edit and before the rate, in the row layout that addHeadPanel gave both edits.
    if (QLabel* rateLabel = new QLabel(QStringLiteral("汇率"), m_exchangeRateEdit->parentWidget())) {
        rateLabel->setObjectName(QStringLiteral("lbExchangeRate"));
        auto* row = m_exchangeRateEdit->parentWidget()->layout();
        row->removeWidget(m_exchangeRateEdit);
        row->addWidget(rateLabel);
        row->addWidget(m_exchangeRateEdit);
    }

    // The casts only convert the selector edits to their QLineEdit base, so that one list can hold
    // all eight edits.
    for (QLineEdit* e : {static_cast<QLineEdit*>(m_customerEdit), m_contractNumberEdit, static_cast<QLineEdit*>(m_salesmanEdit),
                         static_cast<QLineEdit*>(m_shipTypeEdit), static_cast<QLineEdit*>(m_wayOfSaleEdit),
                         static_cast<QLineEdit*>(m_currencyEdit), m_exchangeRateEdit, static_cast<QLineEdit*>(m_taxRateEdit)})
        enableEnterToNext(e);
    enableNumberFilter(m_exchangeRateEdit);
    enableNumberFilter(m_taxRateEdit);
    for (QComboBox* c : {m_addressBox, m_contactTelBox, m_contactBox, m_wagonNumberBox})
        enableComboHistory(c);

    (new TFrameCustomerSelector(this))->Init(m_customerEdit);
    (new TFrameEESelector(this))->Init(m_salesmanEdit);
    (new TFrameFyfsSelector(this))->Init(m_shipTypeEdit);
    (new TFrameXsfsSelector(this))->Init(m_wayOfSaleEdit);
    (new TFrameCurrencySelector(this))->Init(m_currencyEdit);
    // The head tax rate gets its selector only in the head layout.
    if (layout == TaxRateLayout::Header)
        (new TFrameTaxRateSelector(this))->Init(m_taxRateEdit);

    // Both the selector and the end of typing report a tax-rate change. taxRateEdited returns when
    // the rate equals the rules' current rate, so a second signal for the same value does nothing.
    connect(m_customerEdit, &TSelectorEdit::OnSetValue, this, &TFrmSale::customerChosen);
    connect(m_taxRateEdit, &TSelectorEdit::OnSetValue, this, &TFrmSale::taxRateEdited);
    connect(m_taxRateEdit, &QLineEdit::editingFinished, this, &TFrmSale::taxRateEdited);
    connect(m_exchangeRateEdit, &QLineEdit::editingFinished, this, &TFrmSale::exchangeRateEdited);

    // The history lists hold the distinct values stored in the head table. Empty values are
    // dropped, and an index of -1 leaves each box blank instead of showing its first value.
    if (TDM* d = dm()) {
        const struct {
            QComboBox* box;
            const char* field;
        } lists[] = {{m_wagonNumberBox, "WagonNO"}, {m_contactBox, "Contact"}, {m_contactTelBox, "Contact_Tel"}};
        for (const auto& l : lists) {
            QStringList values;
            d->GetDistinctFieldValueList(values, QStringLiteral("xsdhz"), QLatin1String(l.field));
            values.removeAll(QString());
            l.box->addItems(values);
            l.box->setCurrentIndex(-1);
        }
    }

    buildColumns(layout);
    finishCreate(layout);
    // Columns the operator may not select are closed without the read-only colour.
    QList<int> closed;
    for (int c = lineGrid()->fixedCols(); c < lineGrid()->colCount(); ++c)
        if (!lineRules()->canSelectColumn(c))
            closed << c;
    lineGrid()->SetColumnReadOnly(closed, false);

    connect(lineGrid(), &TImpStringgrid::OnEditButtonClick, this, &TFrmSale::editButtonClicked);
    m_taxRateCol = colOf(QStringLiteral("TaxRate"));
    // Lists are filled only when empty, so clearing a column's PickList makes it refill on its
    // next opening. The tax-rate list gets the custom entry appended last, which is where
    // setPickerEntry expects it.
    connect(lineGrid(), &TImpStringgrid::OnPicklistDropdown, this, [this](int col, int, QStringList& list) {
        if (!list.isEmpty() || !dm())
            return;
        if (col == m_memoCol)
            dm()->GetDistinctFieldValueList(list, QStringLiteral("xsd"), QStringLiteral("memo"));
        else if (col == m_taxRateCol) {
            list = dm()->GetTaxRateList();
            list.append(TextByKey(QStringLiteral("zdy")));
        }
    });
    // The last entry of the tax-rate list stands for the tax-rate picker ("选择税率"), however the
    // entry was chosen or wherever its text arrived; a chosen rate is entered into the line as if
    // typed.
    lineGrid()->setPickerEntry(
        m_taxRateCol, [] { return TextByKey(QStringLiteral("zdy")); },
        [this](int row) { return row == m_editRow && m_taxRateCol == m_editCol ? m_cellTextOnEntry : lineGrid()->previousCell(m_taxRateCol, row); });
    connect(lineGrid(), &TImpStringgrid::OnPickerEntry, this, [this](int col, int row) { pickTaxRate(col, row); });
}

void TFrmSale::pickTaxRate(int col, int row)
{
    // Without a registered tax-rate picker the entry only reports that the mode is not available.
    const ValuePicker& picker = ValuePickerOf(PickedValue::TaxRate);
    if (!picker) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("ModeNotAvailable")), this);
        return;
    }
    QString picked;
    bool changed = false;
    const bool chosen = picker(this, &picked, &changed);
    // A change to the picker's own list makes the cached pick list stale, even when no rate is
    // chosen.
    if (changed)
        lineGrid()->column(m_taxRateCol).PickList.clear();  // filled again at its next opening
    bool number = false;
    const double rate = ParseNumberLenient(picked.trimmed(), &number);
    // Nothing is entered for a cancel or an unparsable text, or when editing has ended or the row
    // has gone while the dialog was open. A chosen rate then passes through enterCellValue just
    // like a typed one.
    if (!chosen || !number || !isEditing() || row >= lineGrid()->rowCount())
        return;
    enterCellValue(col, row, ShortestNumberText(rate));
}

void TFrmSale::LanguageChanged()
{
    // The base class handles the shared part of the language change first.
    TBaseVoucherForm::LanguageChanged();
    // The tax-rate list ends with the custom entry in the language it was filled in: it is filled
    // again at its next opening, so that the entry is the one this language recognises.
    if (m_taxRateCol >= 0)
        lineGrid()->column(m_taxRateCol).PickList.clear();
}

void TFrmSale::buildColumns(TaxRateLayout layout)
{
    TImpStringgrid* g = lineGrid();
    // The field list depends on the layout, so the per-line layout gets its own set of columns and
    // its own saved-layout key below.
    const QStringList fields = DeliveryNoteLineFields(layout);
    const int n = fields.size();
    g->setColCount(n);
    g->setFixedCols(1);
    g->setRowCount(2);
    g->SGColumnCommaTextIdent =
        layout == TaxRateLayout::PerLine ? QStringLiteral("xsdcolumn_multtaxrate") : QStringLiteral("xsdcolumn");
    // Captions come from the language text stored under the column identifier.
    QStringList captions = ParseCommaText(TextByKey(g->SGColumnCommaTextIdent));
    // A list of the wrong length (a damaged language file; the key test guards ours) titles the
    // columns it lacks by their field names rather than shifting every title.
    captions = captions.mid(0, n);
    while (captions.size() < n)
        captions.append(fields.at(captions.size()));
    QList<int> styles;
    QList<Qt::Alignment> aligns;
    for (int c = 0; c < n; ++c) {
        const QString& f = fields.at(c);
        // Each column's style code goes to InitGrid. The first column is centred, and the numeric
        // fields listed below are right-aligned.
        int style = 0;
        if (in(f, {"PartNumber", "Quantity", "DR"}))
            style = 1;
        else if (in(f, {"Memo", "TaxRate"}))
            style = 2;
        styles << style;
        Qt::Alignment a = Qt::AlignLeft;
        if (c == 0)
            a = Qt::AlignHCenter;
        else if (in(f, {"CSize", "BSize", "GrossWeight", "NetWeight", "Quantity", "QtyDesc", "SalePrice", "NoTaxSalePrice",
                        "DR", "DA", "NoTaxAmount", "Tax", "ActualAmount", "TCSize", "TBSize", "TGrossWeight",
                        "TNetWeight", "TaxRate"}))
            a = Qt::AlignRight;
        aligns << a;
    }
    g->InitGrid(captions, styles, aligns);
    // The language may carry a field list under the identifier plus "_". Only when that list's
    // length differs from the column count are the field names set from this list.
    const QStringList languageFields = ParseCommaText(TextByKey(QString(g->SGColumnCommaTextIdent + u'_')));
    if (languageFields.size() != n)
        for (int c = 0; c < n; ++c)
            g->column(c).FieldName = fields.at(c);

    QList<int> readOnly, masked;
    // Column 0 holds the line numbers and is skipped when setting read-only columns, masks and
    // widths.
    for (int c = 1; c < n; ++c) {
        const QString& f = fields.at(c);
        if (in(f, {"Name", "Specification", "Description1", "Description2", "Description3", "CSize", "BSize",
                   "GrossWeight", "NetWeight", "ProducingArea", "Unit", "QtyDesc", "DRDesc", "Tax", "TCSize", "TBSize",
                   "TGrossWeight", "TNetWeight"}))
            readOnly << c;
        if (in(f, {"FCNoTaxSalePrice", "SalePrice", "NoTaxSalePrice", "NoTaxAmount", "Tax", "ActualAmount"}))
            masked << c;
        // Additional columns get width -1, the same value given below to item-dependent columns.
        // The width > 0 guard keeps the caption width from overriding it.
        int width = 80;
        if (in(f, {"PartNumber"}))
            width = 110;
        else if (in(f, {"Name", "Specification", "Memo"}))
            width = 110;
        else if (in(f, {"Unit", "DR", "TaxRate"}))
            width = 50;
        else if (in(f, {"Quantity"}))
            width = 70;
        else if (f.startsWith(QLatin1String("Additional")))
            width = -1;
        // Wide enough for the column's title in the current language (a saved layout still wins).
        if (width > 0 && c < captions.size())
            width = std::max(width, g->horizontalHeader()->fontMetrics().horizontalAdvance(captions.at(c)) + 16);
        g->setColWidth(c, width);
    }
    g->setColWidth(0, 40);
    g->SetColumnReadOnly(readOnly, true);
    // Price and amount columns are hidden from an operator who may not see selling prices.
    if (CurrentUser().HideSellingPrice)
        g->HideMoneyColumn(masked);
    if (Options().bAutoShowHideByItem)
        for (const char* f : {"Description1", "Description2", "Description3", "CSize", "BSize", "GrossWeight",
                              "NetWeight", "ProducingArea", "TCSize", "TBSize", "TGrossWeight", "TNetWeight"})
            g->setColWidth(g->ToColIndex(QLatin1String(f)), -1);
}

void TFrmSale::syncRuleHeader()
{
    // The rules work with the customer's code taken from the edit's key, and with the trimmed way
    // of sale.
    lineRules()->setCustomerNo(m_customerEdit->KeyText());
    lineRules()->setWayOfSale(m_wayOfSaleEdit->text().trimmed());
}

void TFrmSale::resetRuleRates()
{
    // Both rates are parsed leniently from the head edits.
    lineRules()->setTaxRate(ParseNumberLenient(m_taxRateEdit->text()));
    lineRules()->setExchangeRate(ParseNumberLenient(m_exchangeRateEdit->text()));
}

void TFrmSale::loadAddressList(const QString& customerNo)
{
    // Cleared first, so that an unknown or empty customer leaves no addresses from the previous
    // one. Without a customer no query is made.
    m_addressBox->clear();
    if (dm() && !customerNo.isEmpty())
        m_addressBox->addItems(dm()->GetAddressList(customerNo));
}

void TFrmSale::customerChosen()
{
    loadAddressList(m_customerEdit->KeyText());
    // Choosing a customer replaces the address text with the customer's first address, when there
    // is one.
    if (m_addressBox->count() > 0)
        m_addressBox->setCurrentIndex(0);
    lineRules()->setCustomerNo(m_customerEdit->KeyText());
}

void TFrmSale::taxRateEdited()
{
    // In the per-line layout the rate lives in each line's column, so the head edit changes
    // nothing.
    if (!isEditing() || m_layout != TaxRateLayout::Header)
        return;
    const double rate = ParseNumberLenient(m_taxRateEdit->text());
    // The exact comparison makes a repeated signal with the same value do nothing, so the lines
    // are not recomputed twice.
    if (rate == lineRules()->taxRate())
        return;
    lineRules()->taxRateChanged(rate);
    RecalcTotals();
}

void TFrmSale::exchangeRateEdited()
{
    // Same pattern as the tax rate, but in both layouts.
    if (!isEditing())
        return;
    const double rate = ParseNumberLenient(m_exchangeRateEdit->text());
    if (rate == lineRules()->exchangeRate())
        return;
    lineRules()->exchangeRateChanged(rate);
    RecalcTotals();
}

void TFrmSale::editButtonClicked()
{
    if (!isEditing() || !dm())
        return;
    const int col = lineGrid()->currentCol();
    const int row = lineGrid()->currentRow();
    // Each of three columns has its own dialog; the edit button does nothing on other columns.
    if (col == m_partNumberCol) {
        // The picker searches for what the cell holds unless that is already an item.
        QLineEdit* editor = lineGrid()->inplaceEditor();
        // The editor's text is preferred, because what is being typed has not reached the cell
        // yet.
        const QString typed = (editor ? editor->text() : lineGrid()->cell(col, row)).trimmed();
        // A text that is already a valid part number opens the picker without a search. A partial
        // text becomes the search.
        pickItemsInto(dm()->IsValidPartNumber(typed) ? QString() : typed);
        return;
    }
    if (col == m_discountRateCol) {
        // The discount chain of the line; the rate it gives is charged, or taken off with the
        // reverse discount. The line follows when the cell is left.
        QString chain = lineGrid()->cell(m_discountTextCol, row);
        double rate = 100;
        if (!InputDiscountChain(&chain, &rate, this))
            return;
        if (m_discountTextCol >= 0) {
            lineGrid()->setCell(m_discountTextCol, row, chain);
            if (!chain.isEmpty() && lineGrid()->colWidth(m_discountTextCol) < 50)
                lineGrid()->setColWidth(m_discountTextCol, 50);
        }
        // With the reverse discount the dialog's rate is turned around: a chain giving 85 stores
        // 15.
        if (lineRules()->reverseDiscount())
            rate = 100 - rate;
        const QString text = FormatSQLFloat(rate, DecimalsOf(NumberKind::DiscountRate));
        lineGrid()->setCell(col, row, text);
        // The dialog took the focus: the cell's editor may be a new one by now.
        if (QLineEdit* e = lineGrid()->inplaceEditor()) {
            e->setText(text);
            e->setFocus();
        } else {
            lineGrid()->setFocus();
        }
        return;
    }
    // Needs the line's part number. setQuantityByUnits writes the cell, and the open editor is
    // then refreshed from it so that leaving the cell keeps the new quantity.
    if (col == m_quantityCol) {
        const QString part = lineGrid()->cell(m_partNumberCol, row).trimmed();
        double quantity = 0;
        QString description;
        if (!part.isEmpty() && InputQtyByUnits(*dm(), part, &quantity, &description, this)) {
            lineRules()->setQuantityByUnits(row, quantity, description);
            if (QLineEdit* editor = lineGrid()->inplaceEditor()) {
                editor->setText(lineGrid()->cell(col, row));
                editor->setFocus();
            }
        }
    }
}

void TFrmSale::ShowVoucher()
{
    const AXSCKD& xsckd = m_session.note();
    const RecXSDHZ& h = xsckd.XSDHZ;
    m_contractNumberEdit->setText(h.ContractNo);
    QString name;
    // The customer is shown as "code - name" only when the code is valid. The stored address text
    // is still placed in the emptied box below.
    if (dm() && !h.CustomerNo.isEmpty() && dm()->IsValidCustomer(h.CustomerNo, &name)) {
        m_customerEdit->setText(QString(h.CustomerNo + QStringLiteral(" - ") + name));
        loadAddressList(h.CustomerNo);
    } else {
        m_customerEdit->clear();
        m_addressBox->clear();
    }
    m_addressBox->setEditText(h.Address);
    m_contactBox->setEditText(h.Contact);
    m_contactTelBox->setEditText(h.Contact_Tel);
    m_wagonNumberBox->setEditText(h.WagonNo);
    QString eeName, dept;
    if (dm() && !h.Saler.isEmpty() && dm()->IsValidEE(h.Saler, &eeName, &dept))
        m_salesmanEdit->setText(QString(h.Saler + QStringLiteral(" - ") + eeName + QStringLiteral(" - ") + dept));
    else
        m_salesmanEdit->clear();
    m_wayOfSaleEdit->setText(h.WayOfSale);
    m_shipTypeEdit->setText(h.ShipType);
    m_currencyEdit->setText(h.Currency);
    m_exchangeRateEdit->setText(FormatNumber(h.ExchangeRate, NumberKind::ExchangeRate));
    // The head tax rate is the first line's rate, so a note with no lines leaves it blank.
    m_taxRateEdit->setText(xsckd.XSDS.isEmpty() ? QString() : ShortestNumberText(xsckd.XSDS.first().TaxRate));
    // A note with no stored sale date keeps the date and time the edits already show.
    if (!h.SaleDate.isEmpty()) {
        const QDateTime when = ParseSQLDateTime(h.SaleDate);
        m_dateEdit->setDate(when.date());
        m_timeEdit->setTime(when.time());
    }
    showNoteFrame(h);

    ClearLines();
    TImpStringgrid* g = lineGrid();
    // The row count includes the header row and one spare row, which is trimmed after the loop.
    // Three lines give 5 rows and then 4; a note with no lines keeps header plus one blank row.
    g->setRowCount(xsckd.XSDS.size() + 2);
    int row = 1;
    auto put = [&](const char* field, const QString& text) {
        const int col = g->ToColIndex(QLatin1String(field));
        if (col >= 0)
            g->setCell(col, row, text);
    };
    for (const RecXSD& l : xsckd.XSDS) {
        // The first column is the promotion mark followed by the line number, such as "*3".
        // CollectVoucher splits it apart again.
        g->setCell(0, row, QString(l.Promotioned + QString::number(l.NO)));
        put("PartNumber", l.PartNumber);
        put("Name", l.Name);
        put("Specification", l.Specification);
        put("Description1", l.description1);
        put("Description2", l.description2);
        put("Description3", l.description3);
        put("CSize", FormatNumber(l.CSize, NumberKind::Size));
        put("BSize", FormatNumber(l.BSize, NumberKind::Size));
        put("GrossWeight", FormatNumber(l.GrossWeight, NumberKind::Weight));
        put("NetWeight", FormatNumber(l.NetWeight, NumberKind::Weight));
        put("ProducingArea", l.producingarea);
        put("Unit", l.sunit);
        put("Quantity", FormatNumber(l.Quantity, NumberKind::Quantity));
        put("QtyDesc", l.QtyDesc);
        put("TaxRate", ShortestNumberText(l.TaxRate));
        put("FCNoTaxSalePrice", FormatNumber(l.FCNoTaxSalePrice, NumberKind::Price));
        put("SalePrice", FormatNumber(l.SalePrice, NumberKind::Price));
        put("NoTaxSalePrice", FormatNumber(l.NoTaxSalePrice, NumberKind::Price));
        put("DR", FormatNumber(l.DR, NumberKind::DiscountRate));
        put("DRDesc", l.DRDesc);
        put("DA", FormatNumber(l.DA, NumberKind::Amount));
        put("NoTaxAmount", FormatNumber(l.NoTaxAmount, NumberKind::Amount));
        put("Tax", FormatNumber(l.Tax, NumberKind::Amount));
        put("ActualAmount", FormatNumber(l.ActualAmount, NumberKind::Amount));
        put("Memo", l.Memo);
        put("TCSize", FormatNumber(l.TCSize, NumberKind::Size));
        put("TBSize", FormatNumber(l.TBSize, NumberKind::Size));
        put("TGrossWeight", FormatNumber(l.TGrossWeight, NumberKind::Weight));
        put("TNetWeight", FormatNumber(l.TNetWeight, NumberKind::Weight));
        put("Additional1", l.Reserved0);
        put("Additional2", l.Reserved1);
        put("Additional3", l.Reserved2);
        put("Additional4", l.Reserved3);
        put("Additional5", l.Reserved4);
        ++row;
    }
    if (g->rowCount() > 2)
        g->setRowCount(g->rowCount() - 1);

    // The stored totals are shown as they are.
    auto total = [this](const char* lineField, double value, NumberKind kind) {
        const int col = colOf(QLatin1String(lineField));
        if (col >= 0)
            totalsGrid()->setCell(col, 1, FormatNumber(value, kind));
    };
    total("Quantity", h.TotalQuantity, NumberKind::Quantity);
    total("DA", h.TotalDA, NumberKind::Amount);
    total("NoTaxAmount", h.NoTaxTotalAmount, NumberKind::Amount);
    total("Tax", h.TotalTax, NumberKind::Amount);
    total("ActualAmount", h.TotalAmount, NumberKind::Amount);
    total("TCSize", h.TotalCSize, NumberKind::Quantity);
    total("TBSize", h.TotalBSize, NumberKind::Quantity);
    total("TGrossWeight", h.TotalGrossWeight, NumberKind::Quantity);
    total("TNetWeight", h.TotalNetWeight, NumberKind::Quantity);

    // The rules take the tax rate from the edit set above, then the stored exchange rate and the
    // head's customer and way of sale. The base ShowVoucher runs last, once all of these are in
    // place.
    lineRules()->setTaxRate(ParseNumberLenient(m_taxRateEdit->text()));
    lineRules()->setExchangeRate(h.ExchangeRate);
    syncRuleHeader();
    TBaseVoucherForm::ShowVoucher();
}

AXSCKD TFrmSale::CollectVoucher() const
{
    AXSCKD note;
    RecXSDHZ& h = note.XSDHZ;
    collectNoteFrame(h);
    // The note's number comes from the note frame. Inside the loop, `number` is then the parsing
    // lambda, so the number must be taken here.
    const QString number = h.VoucherNo;
    h.ContractNo = m_contractNumberEdit->text().trimmed();
    h.CustomerNo = m_customerEdit->KeyText();
    h.Address = m_addressBox->currentText();
    h.Contact = m_contactBox->currentText();
    h.Contact_Tel = m_contactTelBox->currentText();
    h.WagonNo = m_wagonNumberBox->currentText();
    h.Saler = m_salesmanEdit->KeyText();
    h.WayOfSale = m_wayOfSaleEdit->text();
    h.ShipType = m_shipTypeEdit->text();
    h.SaleDate = FormatSQLDateTime(QDateTime(m_dateEdit->date(), m_timeEdit->time()));
    h.Currency = m_currencyEdit->text();
    h.ExchangeRate = ParseNumberLenient(m_exchangeRateEdit->text());
    auto totalOf = [this](const char* lineField) {
        const int col = colOf(QLatin1String(lineField));
        return col >= 0 ? ParseNumberLenient(totalsGrid()->cell(col, 1)) : 0.0;
    };
    // The totals are read back from the totals grid as shown, not summed from the lines.
    h.TotalQuantity = totalOf("Quantity");
    h.TotalDA = totalOf("DA");
    h.NoTaxTotalAmount = totalOf("NoTaxAmount");
    h.TotalTax = totalOf("Tax");
    h.TotalAmount = totalOf("ActualAmount");

    const TImpStringgrid* g = lineGrid();
    const double headerRate = ParseNumberLenient(m_taxRateEdit->text());
    // Every grid row from row 1 on becomes a line.
    for (int row = 1; row < g->rowCount(); ++row) {
        RecXSD l;
        l.VoucherNO = number;
        const QString first = g->cell(0, row).trimmed();
        l.Promotioned = first.startsWith(u'*') ? QStringLiteral("*") : QString();
        // The digits of the first cell form the line number: "*12" gives the mark "*" and number
        // 12.
        QString digits;
        for (QChar ch : first)
            if (ch.isDigit())
                digits += ch;
        l.NO = static_cast<quint16>(digits.toUInt());
        auto text = [&](const char* field) { return g->value(QLatin1String(field), row); };
        auto number = [&](const char* field) { return ParseNumberLenient(text(field)); };
        l.PartNumber = text("PartNumber").trimmed();
        l.Quantity = number("Quantity");
        l.QtyDesc = text("QtyDesc");
        l.FCNoTaxSalePrice = number("FCNoTaxSalePrice");
        // The per-line layout reads each line's column, while the head layout gives every line the
        // head's rate.
        l.TaxRate = m_layout == TaxRateLayout::PerLine ? number("TaxRate") : headerRate;
        l.SalePrice = number("SalePrice");
        l.NoTaxSalePrice = number("NoTaxSalePrice");
        l.DR = number("DR");
        l.DRDesc = text("DRDesc");
        l.DA = number("DA");
        l.NoTaxAmount = number("NoTaxAmount");
        l.Tax = number("Tax");
        l.ActualAmount = number("ActualAmount");
        l.Memo = text("Memo");
        l.Reserved0 = text("Additional1");
        l.Reserved1 = text("Additional2");
        l.Reserved2 = text("Additional3");
        l.Reserved3 = text("Additional4");
        l.Reserved4 = text("Additional5");
        note.XSDS << l;
    }
    return note;
}

bool TFrmSale::SaveVoucher()
{
    if (!dm())
        return false;
    QString error;
    // Any failure reported by the session's save is shown, and the note stays in editing.
    if (!m_session.save(CollectVoucher(), &error)) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return false;
    }
    return true;
}

void TFrmSale::Action_SaveExecute()
{
    if (!isEditing())
        return;
    // A text whose key is no customer code (a beginning typed and left unchosen) is no customer.
    const QString customer = m_customerEdit->KeyText();
    // The key must also exist as a customer. Without a data module, only emptiness is checked.
    if (customer.isEmpty() || (dm() && !dm()->IsValidCustomer(customer))) {
        showBalloon(m_customerEdit, QStringLiteral("CustomerCodeEmpty"));
        return;
    }
    TBaseVoucherForm::Action_SaveExecute();
}

// Maps the delivery note's head parts to their widgets. Any other part is left to the base class.
QWidget* TFrmSale::part(NotePart which) const
{
    switch (which) {
    case NotePart::Customer: return m_customerEdit;
    case NotePart::ContractNo: return m_contractNumberEdit;
    case NotePart::Salesman: return m_salesmanEdit;
    case NotePart::ShipType: return m_shipTypeEdit;
    case NotePart::Address: return m_addressBox;
    case NotePart::ContactTel: return m_contactTelBox;
    case NotePart::Contact: return m_contactBox;
    case NotePart::WagonNo: return m_wagonNumberBox;
    case NotePart::DeliveryDate: return m_dateEdit;
    case NotePart::DeliveryTime: return m_timeEdit;
    case NotePart::WayOfSale: return m_wayOfSaleEdit;
    case NotePart::Currency: return m_currencyEdit;
    case NotePart::ExchangeRate: return m_exchangeRateEdit;
    case NotePart::TaxRate: return m_taxRateEdit;
    default: return TBaseVoucherForm::part(which);
    }
}
