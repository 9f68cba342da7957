/*
 * Checks the company creation script for each interface language against kSchema. Each test builds
 * a scratch utf8mb4 database from the script named by the test parameter, then reads
 * information_schema. The first test loads every column into a hash and checks each expected
 * column with matches, plus which key codes are NOT NULL. The second checks engines, primary keys,
 * the columns that lead indexes, auto-increment IDs and the rows a new company starts with.
 * kSchema also fixes the table count: the database must hold exactly one table per entry.
 */
#include "core/db/connection.h"
#include "support/test_env.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// Expected column kinds: "v12" varchar(12), "c2" char(2), "t" any text, "d" decimal(48,8)
// defaulting to 0, "i" any integer, "date" a date or date-time, "dt" date-time, "b" a blob.
struct TableColumns {
    const char* table;
    // Blank-separated pairs; lookups are lower-cased, so the spelling case here need not match the
    // script.
    const char* columns;  // "Name:kind Name:kind ..."
};

// A table may have more columns than are listed, but every listed column must exist with its kind,
// and no table may exist beyond these entries.
const TableColumns kSchema[] = {
    {"xsdhz", "VoucherNO:v12 ContractNo:v12 SaleDate:date OperatDate:dt Currency:t ExchangeRate:d TotalQuantity:d "
              "TotalDA:d NoTaxTotalAmount:d TotalTax:d TotalAmount:d TotalCostAmount:d CustomerNO:v6 Address:t "
              "ArrivalsAddr:v255 Contact:t Contact_Tel:t WagonNo:t Saler:v4 WayOfSale:t ShipType:t Operator:t KAName:t "
              "KeepingAccountDate:date Memo:v50 InvoiceType:t InvoiceDate:date InvoiceNO:t InvoiceAmount:d InvoiceMemo:t "
              "printdate:dt Reserved0:t Reserved1:t Reserved2:t Reserved3:t Reserved4:t"},
    {"xsd", "VoucherNO:v12 No:i PartNumber:v13 Quantity:d FCNoTaxSalePrice:d SalePrice:d NoTaxSalePrice:d TaxRate:d "
            "DR:d DRDesc:t DA:d NoTaxAmount:d Tax:d ActualAmount:d CostPrice:d CostAmount:d Promotioned:t Memo:v50 "
            "Reserved0:t Reserved1:t Reserved2:t Reserved3:t Reserved4:t"},
    {"attachments_voucher", "ID:i TableName:t VoucherNO:v12 FileName:t FileBody:b"},
    {"wz", "PartNumber:v13 Name:v50 Specification:v50 description1:v50 description2:v50 description3:v50 Unit:t "
           "QtyDescMode:i UnitPrice:d SellingPrice:d TaxRate:d ProfitRate:d RoyaltyType:i RoyaltyBase:d RoyaltyRate:d "
           "ProducingArea:t SupplierNO:v6 ClassificationCode:t PYCode:t Memo:v50 encrypt:i block:i L:d W:d H:d BL:d "
           "BW:d BH:d GrossWeight:d NetWeight:d CSize:d BSize:d Photograph:b Photograph_thumb:b"},
    {"uomtrans", "PartNumber:v13 ID:i MainUOM:i MainDescUOM:i UOMDescribe:t TransRate:d"},
    {"cus_wz", "CustomerNO:v6 PartNumber:v13 FCSalePrice:d SalePrice:d ProfitRate:d Memo:v50"},
    {"xsfs_wz", "PartNumber:t WayOfSale:t FCSalePrice:d SalePrice:d ProfitRate:d"},
    {"promotion_wz", "PartNumber:t qty:d fcprice:d price:d DR:d promotionfrom:date promotionend:date promotiontype:t"},
    {"saleprice_his", "partnumber:v13 ModifyDate:date SalePrice:d rate:d"},
    {"unitprice_his", "partnumber:v13 ModifyDate:date UnitPrice:d rate:d"},
    {"attachments", "ID:i partnumber:v13 FileName:t FileBody:b"},
    {"fl", "ClassificationCode:t ClassificationName:v20"},
    {"customer", "CustomerNO:v6 CropName:v100 Address:v255 ZIPCode:t Tel:t Fax:t TaxNo:t BankOfDeposit:t AccountNO:t "
                 "Contact:t Contact_Tel:t Email:t QQ:t web:t Memo:v50 RegionalCode:t Owner:t RegistDate:date Block:i"},
    {"gfdw", "SupplierNo:v6 CropName:v100 Address:v255 ZIPCode:t Tel:t Fax:t TaxNo:t BankOfDeposit:t AccountNO:t "
             "Contact:t Contact_Tel:t Email:t QQ:t web:t Memo:v50 RegionalCode:t Owner:t RegistDate:date Block:i"},
    {"dqfl", "RegionalCode:t RegionName:v20"},
    {"dqfl_cus", "RegionalCode:t RegionName:v20"},
    {"other_contact_customer", "CustomerNO:v6 Contact:t Mobile:t Tel:t Fax:t Address:v255 ZIPCode:t QQ:t Email:t"},
    {"other_contact_supplier", "SupplierNo:v6 Contact:t Mobile:t Tel:t Fax:t Address:v255 ZIPCode:t QQ:t Email:t"},
    {"other_contact_ourcompany", "Contact:t Mobile:t Tel:t Fax:t Address:v255 ZIPCode:t QQ:t Email:t"},
    {"other_account_customer", "CustomerNO:v6 BankOfDeposit:t AccountNo:t AccountName:t"},
    {"other_account_supplier", "SupplierNo:v6 BankOfDeposit:t AccountNo:t AccountName:t"},
    {"attachments_customer", "ID:i CustomerNO:v6 FileName:t FileBody:b"},
    {"attachments_supplier", "ID:i SupplierNo:v6 FileName:t FileBody:b"},
    {"attachments_person", "ID:i WorkingNO:t FileName:t FileBody:b"},
    {"ourcompany", "ID:i CropName:t Address:v255 Tel:t Fax:t ZIPCode:t TaxNo:t BankOfDeposit:t AccountNo:t Contact:t "
                   "Contact_Tel:t Email:t QQ:t Memo:t"},
    {"bm", "DepartmentNO:c2 DepartmentName:t"},
    {"person", "WorkingNO:v4 Name:t Sex:t Position:t DepartmentNO:c2 addess:t phone:t idcard:t email:t Memo:v50 block:i "
               "photograph:b photograph_thumb:b"},
    {"dw", "Unit:t"},
    {"taxrate", "TaxRate:d"},
    {"currency", "Currency:t"},
    {"fyfs", "WayOfDispatch:t"},
    {"xsfs", "WayOfSale:t"},
    {"invoicetype", "invoicetype:t"},
    {"user", "ID:i UserName:t PassWord:t Login:i LoginDateTime:dt Version:t HideProhibited:i GoodsInfo:i GoodsInfoRead:i "
             "SupplierInfo:i SupplierInfoRead:i CustomerInfo:i CustomerInfoRead:i DepAndStaffMaintenance:i "
             "DepAndStaffMaintenanceRead:i UserManagement:i viewself:i PrintAfterKA:i Invoice:i ViewSelfSupplier:i "
             "ViewSelfCustomer:i HideEncryptGoods:i NoDuplicatePrint:i NoReportDesign:i CannotPrint:i NoImporting:i "
             "NoExporting:i SystemSetup:i Measurement:i HidePrice:i HideSellingPrice:i DraftSellingBill:i "
             "SellingBillManagement:i KeepingAccountsOfSBill:i SellingDetail:i SellingSummary:i CusSaleTotal:i "
             "xsckflhz:i NoEditSalePrice:i NoEditDR:i OperatingLog:i LogManage:i"},
    {"login", "userid:i token:t LoginTime:dt"},
    {"inbox", "ID:i OwnerID:i SenderID:i title:t datetime:dt read:i body:t"},
    {"outbox", "ID:i OwnerID:i ReceiverID:i title:t datetime:dt body:t"},
    {"attachments_inbox", "ID:i FileName:t FileBody:b"},
    {"attachments_outbox", "ID:i FileName:t FileBody:b"},
    {"orderhz", "CustomerNO:v6"},
    {"quotationhz", "CustomerNO:v6"},
    {"skdhz", "CustomerNO:v6"},
};

// One information_schema.COLUMNS row: the full COLUMN_TYPE text, COLUMN_DEFAULT as text, and
// whether IS_NULLABLE reads YES.
struct ColumnInfo {
    QString type;
    QString defaultValue;
    bool nullable = true;
};

// Decides whether a column fits a kind code from the legend above; an unknown code returns false,
// so a misspelt kind in kSchema fails the check instead of passing silently.
bool matches(const QString& kind, const ColumnInfo& c)
{
    // Lower-cased so the comparisons hold whatever case the server reports types in.
    const QString t = c.type.toLower();
    // A letter followed by digits fixes the width exactly: "v13" accepts only varchar(13), not
    // varchar(20) or text.
    if (kind.startsWith(u'v') && kind.size() > 1 && kind.at(1).isDigit())
        return t == QStringLiteral("varchar(%1)").arg(kind.mid(1));
    if (kind.startsWith(u'c') && kind.size() > 1 && kind.at(1).isDigit())
        return t == QStringLiteral("char(%1)").arg(kind.mid(1));
    if (kind == QLatin1String("t"))
        return t.startsWith(QLatin1String("varchar")) || t.startsWith(QLatin1String("char")) || t.endsWith(QLatin1String("text"));
    if (kind == QLatin1String("d"))
        return t == QLatin1String("decimal(48,8)") && c.defaultValue.toDouble() == 0 && !c.defaultValue.isEmpty();
    if (kind == QLatin1String("i"))
        return t.contains(QLatin1String("int"));
    if (kind == QLatin1String("date"))
        return t == QLatin1String("date") || t == QLatin1String("datetime");
    if (kind == QLatin1String("dt"))
        return t == QLatin1String("datetime") || t == QLatin1String("timestamp");
    if (kind == QLatin1String("b"))
        return t.endsWith(QLatin1String("blob"));
    return false;
}

}  // namespace

// The parameter is the language name of the creation script, supplied by the instantiation at the
// end of the file.
class Schema : public ::testing::TestWithParam<const char*> {};

// Both creation scripts define every column the program uses, with its type, width and default.
TEST_P(Schema, EveryColumnWithItsType)
{
    // Each run builds its own database from that language's script, so the two languages are
    // checked separately.
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), true, QString::fromLatin1(GetParam()));
    db::Connection& c = scratch.connection();
    // Keyed by lower-cased "table.column", so "xsd.PartNumber" is found as "xsd.partnumber".
    QHash<QString, ColumnInfo> columns;  // "table.column" lower-cased
    db::ResultSet rs = c.query(QStringLiteral(
        "SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, COLUMN_DEFAULT, IS_NULLABLE FROM information_schema.COLUMNS"
        " WHERE TABLE_SCHEMA = DATABASE()"));
    while (rs.next())
        columns.insert((rs.text(0) + u'.' + rs.text(1)).toLower(),
                       ColumnInfo{rs.text(2), rs.text(3), rs.text(4) == QLatin1String("YES")});

    for (const TableColumns& table : kSchema) {
        for (const QString& entry : QString::fromLatin1(table.columns).split(u' ', Qt::SkipEmptyParts)) {
            const QString column = entry.section(u':', 0, 0);
            const QString kind = entry.section(u':', 1, 1);
            const QString key = (QString::fromLatin1(table.table) + u'.' + column).toLower();
            // The assert ends the test at the first missing column; otherwise columns[key] below
            // would insert an empty ColumnInfo and report a misleading type.
            ASSERT_TRUE(columns.contains(key)) << "missing column " << key.toStdString();
            EXPECT_TRUE(matches(kind, columns[key])) << key.toStdString() << " is " << columns[key].type.toStdString()
                                                     << " default " << columns[key].defaultValue.toStdString()
                                                     << ", expected " << kind.toStdString();
        }
    }
    // Codes that are keys may not be NULL.
    for (const char* key : {"bm.departmentno", "person.departmentno", "person.workingno", "customer.customerno",
                            "gfdw.supplierno", "wz.partnumber", "xsd.partnumber"})
        EXPECT_FALSE(columns[QString::fromLatin1(key)].nullable) << key;
}

TEST_P(Schema, KeysEnginesAndIndexes)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), true, QString::fromLatin1(GetParam()));
    db::Connection& c = scratch.connection();
    // Every table: InnoDB with a primary key.
    db::ResultSet tables = c.query(QStringLiteral(
        "SELECT t.TABLE_NAME, t.ENGINE, (SELECT COUNT(*) FROM information_schema.TABLE_CONSTRAINTS k"
        "   WHERE k.TABLE_SCHEMA = t.TABLE_SCHEMA AND k.TABLE_NAME = t.TABLE_NAME AND k.CONSTRAINT_TYPE = 'PRIMARY KEY')"
        " FROM information_schema.TABLES t WHERE t.TABLE_SCHEMA = DATABASE()"));
    // Tallies the tables so an extra or missing table shows up against the size of kSchema.
    int count = 0;
    while (tables.next()) {
        ++count;
        EXPECT_EQ(tables.text(1), QStringLiteral("InnoDB")) << tables.text(0).toStdString();
        // The subquery counts PRIMARY KEY constraints per table, so 1 means the table has exactly
        // one primary key.
        EXPECT_EQ(tables.toInt64(2), 1) << tables.text(0).toStdString() << " has no primary key";
    }
    // Together with the per-table checks, this ties the created tables one-to-one to the kSchema
    // entries.
    EXPECT_EQ(count, int(std::size(kSchema)));

    // Returns the columns of one index in index order, joined by commas, for example
    // "VoucherNO,No" for xsd's primary key.
    auto keyColumns = [&](const QString& table, const QString& index) {
        return c.scalar(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS"
                                       " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' AND INDEX_NAME = '%2'")
                            .arg(table, index));
    };
    EXPECT_EQ(keyColumns(QStringLiteral("xsdhz"), QStringLiteral("PRIMARY")), QStringLiteral("VoucherNO"));
    EXPECT_EQ(keyColumns(QStringLiteral("xsd"), QStringLiteral("PRIMARY")), QStringLiteral("VoucherNO,No"));
    EXPECT_EQ(keyColumns(QStringLiteral("uomtrans"), QStringLiteral("PRIMARY")), QStringLiteral("PartNumber,ID"));
    EXPECT_EQ(keyColumns(QStringLiteral("cus_wz"), QStringLiteral("PRIMARY")), QStringLiteral("CustomerNO,PartNumber"));

    // The columns the program joins and filters on lead an index.
    for (const char* tc : {"xsd.PartNumber", "xsdhz.OperatDate", "xsdhz.SaleDate", "xsdhz.CustomerNO", "xsdhz.Saler",
                           "wz.ClassificationCode", "wz.SupplierNO", "customer.RegionalCode", "gfdw.RegionalCode",
                           "person.DepartmentNO", "xsfs_wz.PartNumber", "promotion_wz.PartNumber", "inbox.OwnerID",
                           "outbox.OwnerID"}) {
        // Splits "table.column" at the dot into the table and the column.
        const QString t = QString::fromLatin1(tc).section(u'.', 0, 0);
        const QString col = QString::fromLatin1(tc).section(u'.', 1, 1);
        // SEQ_IN_INDEX = 1 requires the column to come first in some index; being second in a
        // composite index does not count, and a count of "0" fails.
        EXPECT_NE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()"
                                          " AND TABLE_NAME = '%1' AND COLUMN_NAME = '%2' AND SEQ_IN_INDEX = 1")
                               .arg(t, col)),
                  QStringLiteral("0"))
            << tc << " leads no index";
    }

    // Auto-increment keys where inserts name no ID.
    for (const char* t : {"attachments_voucher", "attachments", "attachments_customer", "attachments_supplier",
                          "attachments_person", "inbox", "outbox"})
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT EXTRA FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
                                          " AND TABLE_NAME = '%1' AND COLUMN_NAME = 'ID'").arg(QString::fromLatin1(t))),
                  QStringLiteral("auto_increment"))
            << t;

    // A new company starts with its administrator and the root classes.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM user WHERE UserName = 'Administrator' AND UserManagement = 1")),
              QStringLiteral("1"));
    // Exactly one root class row with code 0000000000 must be seeded, just as there must be
    // exactly one Administrator with UserManagement.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM fl WHERE ClassificationCode = '0000000000'")), QStringLiteral("1"));
}

// Every TEST_P above runs once for each of these two script languages.
INSTANTIATE_TEST_SUITE_P(Languages, Schema, ::testing::Values("CHINESE_SIMPLIFIED", "ENGLISH"));
