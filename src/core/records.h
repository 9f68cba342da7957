#pragma once
// Records of master data filled by the data module. Texts are strings, numbers doubles.
#include <QString>

struct RecWZ {
    QString PartNumber, Name, Specification, description1, description2, description3;
    QString sUnit;  // the main unit
    double SellingPrice = 0, UnitPrice = 0;
    QString SupplierNO, ProducingArea, ClassificationCode;
    double L = 0, W = 0, H = 0, BL = 0, BW = 0, BH = 0, GrossWeight = 0, NetWeight = 0, CSize = 0, BSize = 0;
    QString Memo, PYCode;
    int RoyaltyType = 0;
    double RoyaltyBase = 0, RoyaltyRate = 0, ProfitRate = 0, TaxRate = 0;
};

struct RecCustomer {
    QString CustomerNO, CropName, Address, ZIPCode, Tel, Fax, TaxNo, BankOfDeposit, AccountNO, Contact, Contact_Tel;
    QString QQSKYPE;  // from column QQ
    QString Email, Memo;
};

// A supplier; also carries the own company (GetOurCompany).
struct RecSupplier {
    QString SupplierNo, CropName, Address, Tel, Fax, ZIPCode, TaxNo, BankOfDeposit, AccountNo, Contact, Contact_Tel;
    QString QQSKYPE;  // from column QQ
    QString Email, Memo;
};
