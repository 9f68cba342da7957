#include "users/rights.h"

#include "core/db/result_set.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "shell/ui_dialogs.h"

#include <QHash>

namespace {

struct RightColumn {
    const char* column;
    bool RecUSER::*flag;
    bool loadedAtLogin;  // Measurement, OperatingLog and LogManage are stored only
};

const RightColumn kRightColumns[] = {
    {"HideProhibited", &RecUSER::HideProhibited, true},
    {"GoodsInfo", &RecUSER::GoodsInfo, true},
    {"GoodsInfoRead", &RecUSER::GoodsInfoRead, true},
    {"SupplierInfo", &RecUSER::SupplierInfo, true},
    {"SupplierInfoRead", &RecUSER::SupplierInfoRead, true},
    {"CustomerInfo", &RecUSER::CustomerInfo, true},
    {"CustomerInfoRead", &RecUSER::CustomerInfoRead, true},
    {"DepAndStaffMaintenance", &RecUSER::DepAndStaffMaintenance, true},
    {"DepAndStaffMaintenanceRead", &RecUSER::DepAndStaffMaintenanceRead, true},
    {"UserManagement", &RecUSER::UserManagement, true},
    {"viewself", &RecUSER::viewself, true},
    {"PrintAfterKA", &RecUSER::PrintAfterKA, true},
    {"Invoice", &RecUSER::Invoice, true},
    {"ViewSelfSupplier", &RecUSER::ViewSelfSupplier, true},
    {"ViewSelfCustomer", &RecUSER::ViewSelfCustomer, true},
    {"HideEncryptGoods", &RecUSER::HideEncryptGoods, true},
    {"NoDuplicatePrint", &RecUSER::NoDuplicatePrint, true},
    {"NoReportDesign", &RecUSER::NoReportDesign, true},
    {"CannotPrint", &RecUSER::CannotPrint, true},
    {"NoImporting", &RecUSER::NoImporting, true},
    {"NoExporting", &RecUSER::NoExporting, true},
    {"SystemSetup", &RecUSER::SystemSetup, true},
    {"Measurement", &RecUSER::Measurement, false},
    {"HidePrice", &RecUSER::HidePrice, true},
    {"HideSellingPrice", &RecUSER::HideSellingPrice, true},
    {"DraftSellingBill", &RecUSER::DraftSellingBill, true},
    {"SellingBillManagement", &RecUSER::SellingBillManagement, true},
    {"KeepingAccountsOfSBill", &RecUSER::KeepingAccountsOfSBill, true},
    {"SellingDetail", &RecUSER::SellingDetail, true},
    {"SellingSummary", &RecUSER::SellingSummary, true},
    {"CusSaleTotal", &RecUSER::CusSaleTotal, true},
    {"xsckflhz", &RecUSER::xsckflhz, true},
    {"NoEditSalePrice", &RecUSER::NoEditSalePrice, true},
    {"NoEditDR", &RecUSER::NoEditDR, true},
    {"OperatingLog", &RecUSER::OperatingLog, false},
    {"LogManage", &RecUSER::LogManage, false},
};

const QLatin1String kAdministrator("Administrator");

// Master-data window class → (write right, read right) of the current operator.
QHash<QString, int>& rightHash()
{
    static QHash<QString, int> hash;
    return hash;
}

void rebuildRightHash(const RecUSER& u)
{
    QHash<QString, int>& hash = rightHash();
    hash.clear();
    hash.insert(QStringLiteral("TFrmGfdw"), int(u.SupplierInfo) + int(u.SupplierInfoRead));
    hash.insert(QStringLiteral("TFrmCustomer"), int(u.CustomerInfo) + int(u.CustomerInfoRead));
    hash.insert(QStringLiteral("TFrmBmYg"), int(u.DepAndStaffMaintenance) + int(u.DepAndStaffMaintenanceRead));
    hash.insert(QStringLiteral("TFrmwz"), int(u.GoodsInfo) + int(u.GoodsInfoRead));
}

}  // namespace

RightsNotifier& RightsNotifier::instance()
{
    static RightsNotifier notifier;
    return notifier;
}

const QStringList& RightColumns()
{
    static const QStringList columns = [] {
        QStringList list;
        for (const RightColumn& c : kRightColumns)
            list.append(QString::fromLatin1(c.column));
        return list;
    }();
    return columns;
}

bool* RightFlag(RecUSER& user, const QString& column)
{
    for (const RightColumn& c : kRightColumns)
        if (column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return &(user.*c.flag);
    return nullptr;
}

void AssignRight(const db::ResultSet& row)
{
    RecUSER& user = CurrentUser();
    for (const RightColumn& c : kRightColumns) {
        if (!c.loadedAtLogin)
            continue;
        const int i = row.fieldIndex(QLatin1String(c.column));
        user.*c.flag = i >= 0 && !row.isNull(i) && row.toInt64(i) != 0;
    }
    rebuildRightHash(user);
    RightsNotifier::instance().notify();
}

int RightHashValue(const QString& className)
{
    return rightHash().value(className, -1);
}

bool RightHashIsEmpty()
{
    return rightHash().isEmpty();
}

void ResetRights()
{
    CurrentUser() = RecUSER{};
    rightHash().clear();
}

bool CheckRight(bool flag)
{
    if (!flag)
        ui::Message(MessageKind::Information, TextByKey(QStringLiteral("MTInformation")),
                    TextByKey(QStringLiteral("NoRightPlsContactAdmin")));
    return flag;
}

bool IsAdministrator(const QString& userName)
{
    return userName == kAdministrator;
}

bool IsAdministratorIgnoringCase(const QString& userName)
{
    return userName.compare(kAdministrator, Qt::CaseInsensitive) == 0;
}

bool IsAdministratorRow(const QString& userName)
{
    return userName.trimmed().compare(kAdministrator, Qt::CaseInsensitive) == 0;
}

bool CurrentUserIsAdministrator()
{
    const RecUSER& user = CurrentUser();
    return user.Login && user.ID > 0 && IsAdministrator(user.UserName);
}
