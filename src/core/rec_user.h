#pragma once
// The signed-in operator: identity and one flag per right (columns of the `user` table).
// The operator's password is never held here: it is checked against the stored hash at login
// and whenever it is changed, and nowhere else.
#include <QDateTime>
#include <QString>

struct RecUSER {
    int ID = 0;
    QString UserName;
    bool Login = false;        // set by a successful login of this process
    QDateTime LoginDateTime;   // when that login happened (computer clock)

    bool HideProhibited = false, GoodsInfo = false, GoodsInfoRead = false, SupplierInfo = false,
         SupplierInfoRead = false, CustomerInfo = false, CustomerInfoRead = false, DepAndStaffMaintenance = false,
         DepAndStaffMaintenanceRead = false, UserManagement = false, viewself = false, PrintAfterKA = false,
         Invoice = false, ViewSelfSupplier = false, ViewSelfCustomer = false, HideEncryptGoods = false,
         NoDuplicatePrint = false, NoReportDesign = false, CannotPrint = false, NoImporting = false,
         NoExporting = false, SystemSetup = false, Measurement = false, HidePrice = false, HideSellingPrice = false,
         DraftSellingBill = false, SellingBillManagement = false, KeepingAccountsOfSBill = false,
         SellingDetail = false, SellingSummary = false, CusSaleTotal = false, xsckflhz = false,
         NoEditSalePrice = false, NoEditDR = false, OperatingLog = false, LogManage = false;
};

// The current operator of this process (empty until login).
RecUSER& CurrentUser();

// Whether two operator names name the same operator. The database finds an operator whatever
// letter case is typed at login, so every comparison of names (the Owner of a customer or
// supplier with the current operator) ignores case as well.
bool SameOperatorName(const QString& a, const QString& b);
