#pragma once
// One delivery note in memory, shared by the storage, the note window and the report: the header
// (a row of xsdhz), the lines (rows of xsd, in line-number order) and what the storage needs to
// recognise the stored version the note was loaded from.
#include <QList>
#include <QString>
#include <QtGlobal>

// Header of a note. Text fields are strings, numbers doubles; date-times are in the program's SQL
// date-time text ("2026-12-13 8:05:09"), empty when the column is NULL.
struct RecXSDHZ {
    QString VoucherNo;  // number, the key of xsdhz
    QString ContractNo;
    QString Contact, Contact_Tel;  // person delivering and that person's telephone
    QString WagonNo;               // vehicle number
    QString Address;               // delivery address line as chosen
    QString SaleDate;              // delivery date and time
    QString OperatDate;            // creation date-time of the note
    QString ShipType;              // way of dispatch
    double ExchangeRate = 0;
    QString Currency;
    double TotalQuantity = 0, TotalDA = 0, NoTaxTotalAmount = 0, TotalTax = 0, TotalAmount = 0;
    double TotalCostAmount = 0;  // read when loading, never written
    QString CustomerNo;          // stored as NULL when empty
    QString Saler;               // salesman's working number; stored as NULL when empty
    QString WayOfSale;
    QString Operator;            // column Operator: who created the note
    QString KAName, KeepingAccountDate;  // who audited the note and when; empty while not audited
    QString Memo;
    // Registered invoice; InvoiceDate is "yyyy-MM-dd", empty when none is registered.
    QString InvoiceDate, InvoiceType, InvoiceNO;
    double InvoiceAmount = 0;
    QString InvoiceMemo;
    // Computed on load: sums of the lines' total sizes and weights.
    double TotalCSize = 0, TotalBSize = 0, TotalGrossWeight = 0, TotalNetWeight = 0;
    QString Reserved0, Reserved1, Reserved2, Reserved3, Reserved4;
};

// One line of a note.
struct RecXSD {
    QString VoucherNO;
    quint16 NO = 0;  // line number, 1-based
    QString PartNumber;
    // Item attributes, taken from the item master when loading (not stored in xsd); empty when the
    // item no longer exists.
    QString Name, Specification, description1, description2, description3, producingarea, sunit;
    double CSize = 0, BSize = 0, GrossWeight = 0, NetWeight = 0;
    double TaxRate = 0;  // fraction: 0.17 = 17 %
    double FCNoTaxSalePrice = 0;
    double Quantity = 0;
    QString QtyDesc;  // quantity description, computed, not stored
    double CostPrice = 0, CostAmount = 0;  // set by the audit
    double SalePrice = 0, NoTaxSalePrice = 0, NoTaxAmount = 0;
    double DR = 0;  // discount rate in percent as the user enters it (inverted on storage with bdrat)
    QString DRDesc;
    double DA = 0, Tax = 0, ActualAmount = 0;
    QString Memo;
    QString Reserved0, Reserved1, Reserved2, Reserved3, Reserved4;
    QString Promotioned;  // "*" when the price came from a promotion
    double TCSize = 0, TBSize = 0, TGrossWeight = 0, TNetWeight = 0;  // unit value × quantity
};

struct AXSCKD {
    // Number under which the note is stored (empty for a new one); the save replaces that note.
    QString OldVoucherNO;
    int BatchsCount = 0;  // not used by the delivery note
    RecXSDHZ XSDHZ;
    QList<RecXSD> XSDS;
    // Fingerprint of the stored header and lines this note was loaded from (or last saved as).
    // Saving an edited note compares it with what is stored at that moment and refuses when another
    // workstation changed the note meanwhile. Carry it over when a new record is collected from a
    // window for saving an edit; empty means "not known" and skips the comparison.
    QString StoredFingerprint;
};
