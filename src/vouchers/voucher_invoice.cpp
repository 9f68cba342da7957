/*
 * Registers, reads and proposes the invoice fields of a note's header row, and maintains the
 * invoicetype dictionary. RecordInvoice first runs the MayRecordInvoice checks, then writes all
 * five fields through UpdateVoucherHeader under the data module's mutex. Reads and dictionary
 * changes take the same mutex, and each reports failure through the optional error text.
 */
#include "vouchers/voucher_invoice.h"

#include "core/db/sql.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "vouchers/voucher_storage.h"

#include <QMutexLocker>

#include <algorithm>

bool MayRecordInvoice(TDM& dm, int kind, const QString& voucherNo, QString* error)
{
    // The right is checked before any lookup, so an operator without it causes no database read.
    if (!CurrentUser().Invoice) {
        if (error)
            *error = StorageText(QStringLiteral("NoRightPlsContactAdmin"));
        return false;
    }
    QString lookupError;
    // The trimmed number is looked up, so spaces typed around it do not hide a stored note.
    switch (FindVoucher(dm, kind, voucherNo.trimmed(), &lookupError)) {
    case VoucherLookup::Found:
        return true;
    case VoucherLookup::NotFound:
        if (error)
            *error = u'\'' + voucherNo.trimmed() + u'\'' + StorageText(QStringLiteral("VoucherNotExist"));
        return false;
    case VoucherLookup::Failed:
        // Failed leaves the switch, and the lookup's own text is passed on below.
        break;
    }
    if (error)
        *error = lookupError;
    return false;
}

bool RecordInvoice(TDM& dm, int kind, const QString& voucherNo, const InvoiceRegistration& invoice, QString* error)
{
    if (!MayRecordInvoice(dm, kind, voucherNo, error))
        return false;
    // The lock is taken after the checks, so the lookup in MayRecordInvoice runs outside it.
    QMutexLocker locker(&dm.mutex);
    const db::Connection& c = dm.dmglobal;
    // A valid date writes all five values; the amount's decimals come from FormatAmountFloat
    // clamped to 0..8, so e.g. a setting of 10 writes 8 decimals. An invalid date empties type,
    // number and memo, sets the date to NULL and the amount to 0.
    const QString assignments =
        invoice.date.isValid()
            ? QStringLiteral("InvoiceType=%1,InvoiceDate=%2,InvoiceNO=%3,InvoiceAmount=%4,InvoiceMemo=%5")
                  .arg(db::sql::text(c, invoice.type), db::sql::text(c, FormatSQLDate(invoice.date)),
                       db::sql::text(c, invoice.number),
                       db::sql::number(invoice.amount, std::clamp(Options().FormatAmountFloat, 0, 8)),
                       db::sql::text(c, invoice.memo))
            : QStringLiteral("InvoiceType=\"\",InvoiceDate=NULL,InvoiceNO=\"\",InvoiceAmount=0,InvoiceMemo=\"\"");
    return UpdateVoucherHeader(dm, kind, voucherNo.trimmed(), assignments, error);
}

bool StoredInvoiceAmounts(TDM& dm, int kind, const QString& voucherNo, double* registered, double* total, QString* error)
{
    QMutexLocker locker(&dm.mutex);
    db::Connection& c = dm.dmglobal;
    try {
        db::ResultSet rs = c.query(QStringLiteral("select InvoiceAmount,TotalAmount from %1 where VoucherNO=%2")
                                       .arg(db::sql::identifier(VoucherHeaderTable(kind)), db::sql::text(c, voucherNo.trimmed())));
        // No row means the note is not stored; the outputs are left untouched.
        if (!rs.next()) {
            if (error)
                *error = u'\'' + voucherNo.trimmed() + u'\'' + StorageText(QStringLiteral("VoucherNotExist"));
            return false;
        }
        *registered = rs.toDouble(0);
        *total = rs.toDouble(1);
        return true;
    } catch (const db::DbError& e) {
        // Database errors are logged and turned into the data module's text, and nothing is thrown
        // to the caller.
        WriteLog(QStringLiteral("StoredInvoiceAmounts ") + e.message());
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

double ProposedInvoiceAmount(double registeredAmount, double totalAmount)
{
    // Any nonzero registered amount wins, even a negative one; e.g. (0, 250) gives 250 and (120,
    // 250) gives 120.
    return registeredAmount != 0 ? registeredAmount : totalAmount;
}

bool ParseInvoiceAmount(const QString& text, double* amount)
{
    bool ok = false;
    // Blank or whitespace-only text reads as 0, so clearing the field registers amount 0 rather
    // than failing; *amount is written only on success.
    const double value = ParseNumberLenient(text.trimmed().isEmpty() ? QStringLiteral("0") : text, &ok);
    if (ok && amount)
        *amount = value;
    return ok;
}

QStringList InvoiceTypes(TDM& dm)
{
    QStringList types;
    dm.GetFieldValueList(types, QStringLiteral("invoicetype"), QStringLiteral("invoicetype"), QString(),
                         QStringLiteral("invoicetype"));
    return types;
}

bool AddInvoiceType(TDM& dm, const QString& name, QString* error)
{
    QMutexLocker locker(&dm.mutex);
    // The name is stored trimmed, and duplicates are left to the table's key to refuse.
    return dm.ExecSQL(QStringLiteral("insert into invoicetype (invoicetype) values (%1)").arg(db::sql::text(dm.dmglobal, name.trimmed())),
                      error);
}

bool RenameInvoiceType(TDM& dm, const QString& oldName, const QString& newName, QString* error)
{
    QMutexLocker locker(&dm.mutex);
    // The new name is trimmed, but the old one is matched as given, so it must equal the stored
    // text; delete matches the same way.
    return dm.ExecSQL(QStringLiteral("update invoicetype set invoicetype=%1 where invoicetype=%2")
                          .arg(db::sql::text(dm.dmglobal, newName.trimmed()), db::sql::text(dm.dmglobal, oldName)),
                      error);
}

bool DeleteInvoiceType(TDM& dm, const QString& name, QString* error)
{
    QMutexLocker locker(&dm.mutex);
    return dm.ExecSQL(QStringLiteral("delete from invoicetype where invoicetype=%1").arg(db::sql::text(dm.dmglobal, name)), error);
}
