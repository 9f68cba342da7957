#pragma once
#include <functional>
// TFrmInvoiceInput: registers the sales invoice of a delivery note (type, date, number, amount,
// memo). Clearing the date box and confirming removes a registration.
#include "shell/base_form.h"
#include "vouchers/voucher_invoice.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class TFrmInvoiceInput : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmInvoiceInput(QWidget* parent = nullptr);
    // Shows `invoice` (an invalid date: today's, the box checked) with the invoice types of
    // the database.
    void setInvoice(const InvoiceRegistration& invoice);
    // What the operator entered; an invalid date when the date box is cleared.
    InvoiceRegistration invoice() const;
    void accept() override;
    // Reloads the list of invoice types, keeping the shown type.
    void reloadTypes();

    QComboBox* cboInvoiceType;
    QToolButton* btnInvoiceType;
    QCheckBox* chkInvoiceDate;
    QDateEdit* dtpInvoiceDate;
    QLineEdit* lbeInvoiceNO;
    QLineEdit* lbeInvoiceAmount;
    QPlainTextEdit* MemoInvoice;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dateToggled(bool on);
    void pickType();
};

// The registration from a note window or the note list: the right and the note are checked, the
// dialog shows `proposal` (amount 0: `total` is proposed), and the registration is written.
enum class InvoiceOutcome { Recorded, Cancelled, Failed };
InvoiceOutcome RunInvoiceRegistration(QWidget* parent, int kind, const QString& voucherNo, InvoiceRegistration proposal,
                                      double total, QString* error);
