/*
 * Modal dialog for registering an invoice on a voucher, together with RunInvoiceRegistration,
 * which drives it. The dialog fills its type list from the data module, takes a proposal through
 * setInvoice and returns the entry through invoice(). The date check box switches every field on
 * or off, and while it is unchecked invoice() returns an empty registration and accept checks
 * nothing. The amount box shows a short number while it is edited and the formatted amount
 * otherwise. RunInvoiceRegistration checks MayRecordInvoice, proposes an amount, runs the dialog
 * and records the result, reporting Recorded, Cancelled or Failed.
 */
#include "vouchers/invoice_input_dialog.h"
#include "vouchers/value_pickers.h"

#include "core/data_module.h"
#include "core/help_topics.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "shell/ui_dialogs.h"
#include "vouchers/voucher_pricing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

TFrmInvoiceInput::TFrmInvoiceInput(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("登记发票"));
    setProperty("helpContext", help_context::Invoice);
    auto* grid = new QGridLayout(m_clientPanel);
    auto label = [this](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, m_clientPanel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    cboInvoiceType = new QComboBox(m_clientPanel);
    cboInvoiceType->setObjectName(QStringLiteral("cboInvoiceType"));
    cboInvoiceType->setMinimumWidth(200);
    btnInvoiceType = new QToolButton(m_clientPanel);
    btnInvoiceType->setObjectName(QStringLiteral("btnInvoiceType"));
    btnInvoiceType->setText(QStringLiteral("..."));
    chkInvoiceDate = new QCheckBox(m_clientPanel);
    chkInvoiceDate->setObjectName(QStringLiteral("chkInvoiceDate"));
    chkInvoiceDate->setChecked(true);
    dtpInvoiceDate = new QDateEdit(m_clientPanel);
    dtpInvoiceDate->setObjectName(QStringLiteral("dtpInvoiceDate"));
    dtpInvoiceDate->setCalendarPopup(true);
    dtpInvoiceDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    lbeInvoiceNO = new QLineEdit(m_clientPanel);
    lbeInvoiceNO->setObjectName(QStringLiteral("lbeInvoiceNO"));
    lbeInvoiceAmount = new QLineEdit(m_clientPanel);
    lbeInvoiceAmount->setObjectName(QStringLiteral("lbeInvoiceAmount"));
    lbeInvoiceAmount->setAlignment(Qt::AlignRight);
    // The event filter reformats the amount when the box gains or loses the focus; see
    // eventFilter.
    enableNumberFilter(lbeInvoiceAmount);
    lbeInvoiceAmount->installEventFilter(this);
    // Operators who may not see selling prices get the amount masked like a password.
    if (CurrentUser().HideSellingPrice)
        lbeInvoiceAmount->setEchoMode(QLineEdit::Password);
    MemoInvoice = new QPlainTextEdit(m_clientPanel);
    MemoInvoice->setObjectName(QStringLiteral("MemoInvoice"));
    MemoInvoice->setFixedHeight(70);

    grid->addWidget(label("lbInvoiceType", QStringLiteral("发票类型")), 0, 0);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cboInvoiceType, 1);
    typeRow->addWidget(btnInvoiceType);
    grid->addLayout(typeRow, 0, 1);
    grid->addWidget(label("lbInvoiceDate", QStringLiteral("开票日期")), 1, 0);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(chkInvoiceDate);
    dateRow->addWidget(dtpInvoiceDate, 1);
    grid->addLayout(dateRow, 1, 1);
    grid->addWidget(label("lbInvoiceNO", QStringLiteral("*票号")), 2, 0);
    grid->addWidget(lbeInvoiceNO, 2, 1);
    grid->addWidget(label("lbInvoiceAmount", QStringLiteral("发票金额")), 3, 0);
    grid->addWidget(lbeInvoiceAmount, 3, 1);
    grid->addWidget(label("lbInvoiceMemo", QStringLiteral("发票备注")), 4, 0, Qt::AlignTop);
    grid->addWidget(MemoInvoice, 4, 1);

    connect(chkInvoiceDate, &QCheckBox::toggled, this, &TFrmInvoiceInput::dateToggled);
    connect(btnInvoiceType, &QToolButton::clicked, this, &TFrmInvoiceInput::pickType);
    reloadTypes();
    FormCreate();
}

void TFrmInvoiceInput::reloadTypes()
{
    // The shown type survives the reload. If it is gone from the master data, for example after a
    // rename in the picker, it is added back as an extra item.
    const QString shown = cboInvoiceType->currentText();
    QStringList types;
    // Without a data module the list is left empty.
    if (TDM* dm = DM())
        types = InvoiceTypes(*dm);
    cboInvoiceType->clear();
    cboInvoiceType->addItems(types);
    if (!shown.isEmpty()) {
        if (cboInvoiceType->findText(shown) < 0)
            cboInvoiceType->addItem(shown);
        cboInvoiceType->setCurrentText(shown);
    }
}

void TFrmInvoiceInput::setInvoice(const InvoiceRegistration& invoice)
{
    // An empty type leaves the combo on whatever it already shows, which after reloadTypes is its
    // first item.
    if (!invoice.type.isEmpty()) {
        if (cboInvoiceType->findText(invoice.type) < 0)
            cboInvoiceType->addItem(invoice.type);
        cboInvoiceType->setCurrentText(invoice.type);
    }
    // An invalid proposal date falls back to today.
    dtpInvoiceDate->setDate(invoice.date.isValid() ? invoice.date : QDate::currentDate());
    lbeInvoiceNO->setText(invoice.number);
    lbeInvoiceAmount->setText(FormatNumber(invoice.amount, NumberKind::Amount));
    MemoInvoice->setPlainText(invoice.memo);
}

InvoiceRegistration TFrmInvoiceInput::invoice() const
{
    InvoiceRegistration r;
    // With the check box off no field is read, so the caller gets a default-constructed
    // registration.
    if (!chkInvoiceDate->isChecked())
        return r;
    r.type = cboInvoiceType->currentText();
    r.date = dtpInvoiceDate->date();
    r.number = lbeInvoiceNO->text().trimmed();
    // The parse result is ignored here; accept has already refused unparsable text while the box
    // was checked.
    ParseInvoiceAmount(lbeInvoiceAmount->text(), &r.amount);
    r.memo = MemoInvoice->toPlainText();
    return r;
}

void TFrmInvoiceInput::dateToggled(bool on)
{
    // The check box starts checked, so everything starts enabled; this only runs when the state
    // changes.
    dtpInvoiceDate->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{cboInvoiceType, btnInvoiceType, lbeInvoiceNO, lbeInvoiceAmount, MemoInvoice})
        w->setEnabled(on);
}

void TFrmInvoiceInput::pickType()
{
    // The type button does nothing without the master data's picker.
    const ValuePicker& picker = ValuePickerOf(PickedValue::InvoiceType);
    if (!picker)
        return;
    QString type;
    bool changed = false;
    // The picker reports whether a type was picked, the type itself, and whether the master data
    // changed.
    const bool picked = picker(this, &type, &changed);
    // The list is reloaded even when nothing was picked, because the picker may have edited the
    // types; reloadTypes keeps the current choice.
    if (changed)
        reloadTypes();
    type = type.trimmed();
    // A picked type that is empty after trimming is ignored and the combo stays as it is.
    if (picked && !type.isEmpty()) {
        if (cboInvoiceType->findText(type) < 0)
            cboInvoiceType->addItem(type);
        cboInvoiceType->setCurrentText(type);
    }
}

bool TFrmInvoiceInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbeInvoiceAmount) {
        double amount = 0;
        // On entry the formatted amount becomes ShortestNumberText for editing; on leaving it is
        // formatted as an Amount again. Text that does not parse is left untouched both ways, and
        // the event is never consumed.
        if (event->type() == QEvent::FocusIn && ParseInvoiceAmount(lbeInvoiceAmount->text(), &amount))
            lbeInvoiceAmount->setText(ShortestNumberText(amount));
        else if (event->type() == QEvent::FocusOut && ParseInvoiceAmount(lbeInvoiceAmount->text(), &amount))
            lbeInvoiceAmount->setText(FormatNumber(amount, NumberKind::Amount));
    }
    return TBaseModalInputForm::eventFilter(watched, event);
}

void TFrmInvoiceInput::accept()
{
    // Both checks apply only while the check box is on; with it off the dialog closes with nothing
    // entered.
    if (chkInvoiceDate->isChecked()) {
        if (lbeInvoiceNO->text().trimmed().isEmpty()) {
            ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("invoicenonotempty")), this);
            lbeInvoiceNO->setFocus();
            return;
        }
        // A null output pointer means only the validity of the text is tested.
        if (!ParseInvoiceAmount(lbeInvoiceAmount->text(), nullptr)) {
            ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("invoiceamountinvalid")), this);
            lbeInvoiceAmount->setFocus();
            return;
        }
    }
    TBaseModalInputForm::accept();
}

InvoiceOutcome RunInvoiceRegistration(QWidget* parent, int kind, const QString& voucherNo, InvoiceRegistration proposal,
                                      double total, QString* error)
{
    TDM* dm = DM();
    // Without a data module, or when MayRecordInvoice refuses, the dialog is never shown.
    if (!dm || !MayRecordInvoice(*dm, kind, voucherNo, error))
        return InvoiceOutcome::Failed;
    proposal.amount = ProposedInvoiceAmount(proposal.amount, total);
    TFrmInvoiceInput dialog(parent);
    dialog.setInvoice(proposal);
    if (dialog.exec() != QDialog::Accepted)
        return InvoiceOutcome::Cancelled;
    // The registration is read while the dialog is still alive, right after exec returned
    // Accepted.
    return RecordInvoice(*dm, kind, voucherNo, dialog.invoice(), error) ? InvoiceOutcome::Recorded : InvoiceOutcome::Failed;
}
