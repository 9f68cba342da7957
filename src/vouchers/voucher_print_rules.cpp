/*
 * Decides from the operator's rights and the note's stored print time whether a note may be
 * printed now, and records the server's time as the print time afterwards. CheckVoucherPrint only
 * builds a PrintCheck and shows nothing; its caller shows the message key or text. After a print,
 * the caller calls StampPrintDate so that the next check sees the note as printed.
 */
#include "vouchers/voucher_print_rules.h"

#include "core/data_module.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/db/db_error.h"
#include "core/db/result_set.h"
#include "core/db/sql.h"
#include "vouchers/voucher_storage.h"

#include <QVariant>

PrintCheck CheckVoucherPrint(TDM& dm, const RecUSER& user, int kind, const QString& voucherNo, bool reprint)
{
    PrintCheck check;
    // CannotPrint outranks every other rule and is decided before the note is read at all.
    if (user.CannotPrint) {
        check.outcome = PrintCheck::Outcome::Refuse;
        check.messageKey = QStringLiteral("NoRightPlsContactAdmin");
        return check;
    }
    // Only operators with PrintAfterKA need the audit state, so the lookup is skipped for everyone
    // else.
    if (user.PrintAfterKA && !IsVoucherKeepedAccount(dm, kind, voucherNo)) {
        check.outcome = PrintCheck::Outcome::Refuse;
        check.messageKey = QStringLiteral("printafterka");
        return check;
    }
    try {
        db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select printdate from %1 where voucherno=%2")
                                                 .arg(db::sql::identifier(VoucherHeaderTable(kind)), db::sql::text(dm.dmglobal, voucherNo)));
        // No row or a NULL printdate leaves printTime empty, which the test below reads as never
        // printed.
        if (rs.next() && !rs.isNull(0)) {
            const QVariant printed = rs.value(0);
            // A date-time value is brought into the program's SQL text form; any other type is
            // kept as trimmed text.
            check.printTime = printed.typeId() == QMetaType::QDateTime ? FormatSQLDateTime(printed.toDateTime())
                                                                        : printed.toString().trimmed();
        }
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("The print time of note %1 cannot be read: %2").arg(voucherNo, e.message()));
        // Unknown is not "never printed" for an operator who may print a note only once.
        if (reprint && user.NoDuplicatePrint) {
            check.outcome = PrintCheck::Outcome::Refuse;
            check.message = TDM::ShowDbError(e);
            return check;
        }
    }
    // With reprint off, a printed note prints without asking. Only a known earlier print time with
    // reprint on leads to Refuse or Ask, both carrying printTime for the message.
    if (check.printTime.isEmpty() || !reprint)
        return check;
    check.outcome = user.NoDuplicatePrint ? PrintCheck::Outcome::Refuse : PrintCheck::Outcome::Ask;
    check.messageKey = user.NoDuplicatePrint ? QStringLiteral("NoDuplicatePrint") : QStringLiteral("askprint");
    return check;
}

bool StampPrintDate(TDM& dm, int kind, const QString& voucherNo)
{
    QString error;
    const QString sql = QStringLiteral("update %1 set printdate=now() where voucherno=%2")
                            .arg(VoucherHeaderTable(kind), db::sql::text(dm.dmglobal, voucherNo));
    // The server's now() is written rather than the workstation clock, so every workstation stamps
    // one time base.
    if (dm.ExecSQL(sql, &error))
        return true;
    WriteLog(QStringLiteral("The print time of note %1 was not recorded: %2").arg(voucherNo, error));
    return false;
}
