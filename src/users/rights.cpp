/*
 * Holds the current operator's right flags and the tables that tie each right column, master-data
 * window and main-window action to a RecUSER member. AssignRight copies a user row into
 * CurrentUser() through kRightColumns, rebuilds the per-window hash from kMasterWindows and then
 * emits RightsNotifier's signal, so listeners see both already updated. ActionGranted reads the
 * same member pointers for any given user without touching the shared state. ResetRights clears
 * both pieces of shared state. The administrator tests differ in letter case and trimming, and the
 * current-user test also requires a login and a positive ID.
 */
#include "users/rights.h"

#include "core/db/result_set.h"
#include "core/rec_user.h"
#include "core/texts.h"

#include <QHash>

namespace {

struct RightColumn {
    const char* column;
    bool RecUSER::*flag;
    bool loadedAtLogin;  // Measurement, OperatingLog and LogManage are stored only
};

// Member pointers let one loop read or set any right; the order here is the order RightColumns
// returns.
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
    // One hash for the whole process, created on first use and filled only by rebuildRightHash.
    static QHash<QString, int> hash;
    return hash;
}

// The master-data windows whose rights are split into write and read, with the main window's
// action that opens each (either right opens it).
struct MasterWindow {
    const char* className;
    const char* action;
    bool RecUSER::*write;
    bool RecUSER::*read;
};

const MasterWindow kMasterWindows[] = {
    {"TFrmGfdw", "gfdw", &RecUSER::SupplierInfo, &RecUSER::SupplierInfoRead},
    {"TFrmCustomer", "customer", &RecUSER::CustomerInfo, &RecUSER::CustomerInfoRead},
    {"TFrmBmYg", "bmyg", &RecUSER::DepAndStaffMaintenance, &RecUSER::DepAndStaffMaintenanceRead},
    {"TFrmwz", "wzwf", &RecUSER::GoodsInfo, &RecUSER::GoodsInfoRead},
};

// The other actions that need one right of their own.
const struct {
    const char* action;
    bool RecUSER::*right;
} kActionRights[] = {
    {"xsckd", &RecUSER::DraftSellingBill},   {"xsckdgl", &RecUSER::SellingBillManagement},
    {"setup", &RecUSER::SystemSetup},        {"xsckmx", &RecUSER::SellingDetail},
    {"xsckhz", &RecUSER::SellingSummary},    {"xskfwzhz", &RecUSER::CusSaleTotal},
    {"xsckflhz", &RecUSER::xsckflhz},
};

void rebuildRightHash(const RecUSER& u)
{
    QHash<QString, int>& hash = rightHash();
    hash.clear();
    for (const MasterWindow& w : kMasterWindows)
        hash.insert(QString::fromLatin1(w.className), int(u.*w.write) + int(u.*w.read));
}

}  // namespace

RightsNotifier& RightsNotifier::instance()
{
    static RightsNotifier notifier;
    return notifier;
}

const QStringList& RightColumns()
{
    // Built once, on the first call, from kRightColumns; later calls return the same list.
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
    // Linear search that ignores letter case. The pointer refers into `user`, so it is valid only
    // as long as that object lives.
    for (const RightColumn& c : kRightColumns)
        if (column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return &(user.*c.flag);
    return nullptr;
}

void AssignRight(const db::ResultSet& row)
{
    RecUSER& user = CurrentUser();
    for (const RightColumn& c : kRightColumns) {
        // Skipped columns keep whatever value CurrentUser() already holds.
        if (!c.loadedAtLogin)
            continue;
        const int i = row.fieldIndex(QLatin1String(c.column));
        // A missing column, a NULL or a zero gives false; any other integer gives true.
        user.*c.flag = i >= 0 && !row.isNull(i) && row.toInt64(i) != 0;
    }
    // The hash is rebuilt before the signal, so listeners that read RightHashValue see the new
    // rights.
    rebuildRightHash(user);
    RightsNotifier::instance().notify();
}

int RightHashValue(const QString& className)
{
    // Every window also gets -1 before the first AssignRight, since the hash is empty then.
    return rightHash().value(className, -1);
}

bool RightHashIsEmpty()
{
    return rightHash().isEmpty();
}

void ResetRights()
{
    // Replaces the whole current record with a default RecUSER{}, not only its flags.
    CurrentUser() = RecUSER{};
    rightHash().clear();
}

bool ActionGranted(const QString& action, const RecUSER& user)
{
    // Master windows are checked first, then single-right actions. An action found in neither
    // table that is not "usermanagement" is allowed, so a misspelt name is granted.
    for (const MasterWindow& w : kMasterWindows)
        if (action == QLatin1String(w.action))
            return user.*w.write || user.*w.read;
    for (const auto& a : kActionRights)
        if (action == QLatin1String(a.action))
            return user.*a.right;
    // Managing operators depends on the name alone, in any letter case, not on the UserManagement
    // flag.
    if (action == QLatin1String("usermanagement"))
        return IsAdministratorIgnoringCase(user.UserName);
    return true;  // every other action needs no right
}

RightRefusal NoRightRefusal()
{
    return {InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin"))};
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
    // Unlike ActionGranted, the name must match exactly, and the user must be logged in with a
    // positive ID.
    return user.Login && user.ID > 0 && IsAdministrator(user.UserName);
}
