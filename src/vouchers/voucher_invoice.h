#pragma once
// The sales invoice registered on a delivery note: type, date, number, amount and memo in the
// note's header row. A registration without a date is no registration: writing one removes it.
#include "core/data_module.h"

#include <QDate>
#include <QString>

struct InvoiceRegistration {
    QString type;
    QDate date;  // invalid: no invoice registered (the registration is removed)
    QString number;
    double amount = 0;
    QString memo;
};

// Whether the operator may register an invoice on note `voucherNo` now: the right Invoice
// (else NoRightPlsContactAdmin) and a stored note of that number (else "'number'" +
// VoucherNotExist, or the database's text). False with the text in *error.
bool MayRecordInvoice(TDM& dm, int kind, const QString& voucherNo, QString* error);

// Writes the registration into the note's header (checks as MayRecordInvoice first). An invalid
// date removes a registration: no type, date, number or memo, amount 0.
bool RecordInvoice(TDM& dm, int kind, const QString& voucherNo, const InvoiceRegistration& invoice, QString* error);

// The note's registered invoice amount and its total as stored, for proposing the amount where
// the caller holds no amounts (a list whose amount columns the rights hide reads them as empty:
// proposing from those would register 0 over an amount registered earlier). False with the
// reason when the note cannot be read.
bool StoredInvoiceAmounts(TDM& dm, int kind, const QString& voucherNo, double* registered, double* total, QString* error);

// The amount proposed for a registration: the registered amount, or the note's total when none.
double ProposedInvoiceAmount(double registeredAmount, double totalAmount);

// An amount typed by the operator ("1,234.50", "1234.5"), read the same whatever the desktop's
// locale; false when it is no number.
bool ParseInvoiceAmount(const QString& text, double* amount);

// --- The dictionary of invoice types (table invoicetype, one column, the key). False with the
// database's text in *error (a duplicate name among them).
QStringList InvoiceTypes(TDM& dm);
bool AddInvoiceType(TDM& dm, const QString& name, QString* error);
bool RenameInvoiceType(TDM& dm, const QString& oldName, const QString& newName, QString* error);
bool DeleteInvoiceType(TDM& dm, const QString& name, QString* error);
