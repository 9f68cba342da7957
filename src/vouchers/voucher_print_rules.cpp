#include "vouchers/voucher_print_rules.h"

#include "core/data_module.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/db/sql.h"
#include "vouchers/voucher_storage.h"

#include <QVariant>

PrintCheck CheckVoucherPrint(TDM& dm, const RecUSER& user, int kind, const QString& voucherNo, bool reprint)
{
    PrintCheck check;
    if (user.CannotPrint) {
        check.outcome = PrintCheck::Outcome::Refuse;
        check.messageKey = QStringLiteral("NoRightPlsContactAdmin");
        return check;
    }
    if (user.PrintAfterKA && !IsVoucherKeepedAccount(dm, kind, voucherNo)) {
        check.outcome = PrintCheck::Outcome::Refuse;
        check.messageKey = QStringLiteral("printafterka");
        return check;
    }
    const QVariant printed =
        dm.GetFieldValueByKey(VoucherHeaderTable(kind), QStringLiteral("printdate"), QStringLiteral("voucherno"), voucherNo);
    if (printed.isValid() && !printed.isNull()) {
        check.printTime = printed.typeId() == QMetaType::QDateTime ? FormatSQLDateTime(printed.toDateTime())
                                                                    : printed.toString().trimmed();
    }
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
    if (dm.ExecSQL(sql, &error))
        return true;
    WriteLog(QStringLiteral("The print time of note %1 was not recorded: %2").arg(voucherNo, error));
    return false;
}
