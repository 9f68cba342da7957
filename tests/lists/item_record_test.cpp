// One item with its lists on the demo company: the price relations, loading and saving the row
// with its unit conversions, customer and way-of-sale prices and promotions in one transaction,
// a changed code taking every row that names the item along (delivery-note lines too), deleting
// with the use checks and the item's own rows, and a failing save storing nothing.
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/texts.h"
#include "lists/item_prices.h"
#include "lists/class_tree.h"
#include "lists/item_record.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

TEST(ItemPrices, RelationsFollowTheTable)
{
    struct Case {
        const char* what;
        double purchase, profit, tax, selling;
    };
    const Case cases[] = {
        {"purchase 10, profit 20, tax 0.17", 10, 20, 0.17, 14.625},
        {"no tax", 8, 20, 0, 10},
        {"no profit", 5, 0, 0.13, 5.65},
        {"negative profit", 10, -25, 0, 8},
    };
    for (const Case& c : cases) {
        const PriceResult r = SellingFromProfit(c.purchase, c.profit, c.tax);
        ASSERT_TRUE(r.ok()) << c.what;
        EXPECT_NEAR(*r.value, c.selling, 1e-9) << c.what;
    }
    // selling 11.7, purchase 8, tax 0.17 → 20; the profit is rounded with a tie to the even digit.
    EXPECT_DOUBLE_EQ(*ProfitFromSelling(11.7, 8, 0.17).value, 20.0);
    EXPECT_DOUBLE_EQ(*ProfitFromSelling(3, 1, 0).value, 66.67);
    EXPECT_DOUBLE_EQ(RoundHalfEven(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(RoundHalfEven(0.135, 2), 0.14);
    EXPECT_DOUBLE_EQ(RoundHalfEven(-1.005, 2), -1.0);
}

TEST(ItemPrices, ImpossibleRatesGiveAReasonNotAPrice)
{
    testenv::ScratchProgramFolder folder;
    testenv::UseLanguage(QStringLiteral("ENGLISH"));
    for (double profit : {100.0, 150.0}) {
        const PriceResult r = SellingFromProfit(10, profit, 0.17);
        EXPECT_FALSE(r.ok()) << profit;
        EXPECT_EQ(r.reason, TextByKey(QStringLiteral("ProfitRateTooHigh")));
        EXPECT_FALSE(r.reason.isEmpty());
    }
    EXPECT_FALSE(ProfitFromSelling(0, 8, 0.17).ok());
    EXPECT_FALSE(PromotionDiscount(80, 0, true).ok());
}

TEST(ItemPrices, PromotionDiscountFollowsTheReverseSwitch)
{
    EXPECT_DOUBLE_EQ(*PromotionDiscount(80, 100, true).value, 20.0);
    EXPECT_DOUBLE_EQ(*PromotionDiscount(80, 100, false).value, 80.0);
    EXPECT_DOUBLE_EQ(PromotionPrice(20, 100, true), 80.0);
    EXPECT_DOUBLE_EQ(PromotionPrice(80, 100, false), 80.0);
    EXPECT_DOUBLE_EQ(StoredDiscount(20, true), 80.0);
    EXPECT_DOUBLE_EQ(ShownDiscount(80, true), 20.0);
    EXPECT_DOUBLE_EQ(StoredDiscount(80, false), 80.0);
}

TEST(ItemUnits, CheckLeavesOutEmptyRowsAndRefusesRatesNotAbove0)
{
    struct Case {
        const char* what;
        ItemGridRows rows;
        int keptRows, badRow;
    };
    const Case cases[] = {
        {"all empty", {{"", "12", "", ""}, {"", "", "", ""}}, 0, 0},
        {"good chain", {{"箱", "12", "", ""}, {"", "", "", ""}, {"个", "1", "*", "*"}}, 2, 0},
        {"rate 0 on the last row", {{"箱", "12", "", ""}, {"个", "0", "*", "*"}}, 2, 2},
        {"negative rate", {{"箱", "-12", "", ""}, {"个", "1", "*", "*"}}, 2, 1},
        {"rate not a number", {{"箱", "abc", "", ""}, {"个", "1", "*", "*"}}, 2, 1},
        {"row number counts kept rows", {{"", "", "", ""}, {"箱", "12", "", ""}, {"个", "", "*", "*"}}, 2, 2},
    };
    for (const Case& c : cases) {
        int bad = -1;
        const ItemGridRows kept = CheckedUnitRows(c.rows, &bad);
        EXPECT_EQ(kept.size(), c.keptRows) << c.what;
        EXPECT_EQ(bad, c.badRow) << c.what;
    }
}

class ItemRecordTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
        ASSERT_TRUE(connectCompany());
        loadDemoData();
        rights.edit = true;
    }
    void TearDown() override { SetDM(nullptr); }

    db::Connection& c() { return dm.dmglobal; }
    QString q(const QString& text) { return db::sql::text(c(), text); }
    qint64 count(const QString& sql) { return c().scalar(sql, QStringLiteral("-1")).toLongLong(); }
    qint64 rowsOf(const char* table, const QString& code)
    {
        return count(QStringLiteral("select count(*) from %1 where PartNumber=%2").arg(QLatin1String(table), q(code)));
    }
    ItemData item(const QString& code, const QString& name)
    {
        ItemData d;
        for (const QString& col : ItemRecordColumns())
            d.record.insert(col, QString());
        d.record[QStringLiteral("PartNumber")] = code;
        d.record[QStringLiteral("Name")] = name;
        d.record[QStringLiteral("Unit")] = QStringLiteral("个");
        d.record[QStringLiteral("ClassificationCode")] = QStringLiteral("0101000000");
        d.record[QStringLiteral("UnitPrice")] = QStringLiteral("10");
        d.record[QStringLiteral("SellingPrice")] = QStringLiteral("14.625");
        d.record[QStringLiteral("TaxRate")] = QStringLiteral("0.17");
        d.record[QStringLiteral("SupplierNO")] = QStringLiteral("000001");
        d.units = {{"箱", "12", "", ""}, {"个", "1", "*", "*"}, {"", "", "", ""}};
        d.customers = {{"000001", "", "0", "13.5", "12.34"}, {"", "", "", "", ""}};
        d.ways = {{"批发", "0", "12.8", "10"}};
        d.promotions = {{"100", "0", "12", "20", "", "", "批发"}, {"0", "", "", "", "", "", ""}};
        return d;
    }
    // Every stored value of the item's row and its lists, as one text.
    QString storedText(const QString& code)
    {
        QString text;
        for (const char* table : {"wz", "uomtrans", "cus_wz", "xsfs_wz", "promotion_wz"}) {
            db::ResultSet rs = c().query(QStringLiteral("select * from %1 where PartNumber=%2 order by 1,2").arg(QLatin1String(table), q(code)));
            while (rs.next())
                for (int i = 0; i < rs.fieldCount(); ++i)
                    text += (rs.isNull(i) ? QStringLiteral("<null>") : rs.text(i)) + u'|';
            text += u'\n';
        }
        return text;
    }
    ItemRights rights;
};

TEST_F(ItemRecordTest, SavedItemReadsBackWithItsLists)
{
    rights.reverseDiscount = true;
    ItemData d = item(QStringLiteral("T0001"), QStringLiteral("螺丝钉 test"));
    d.record[QStringLiteral("SupplierNO")] = QString();  // no supplier is NULL, not ""
    d.photoChange = ItemPhoto::Replace;
    d.photo = QByteArray("\x89PNG full", 9);
    d.thumbnail = QByteArray("thumb\0bytes", 11);
    const ItemSaveResult r = SaveItem(c(), d, QString(), rights);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();

    ItemData back;
    ASSERT_TRUE(LoadItem(c(), QStringLiteral("T0001"), rights, &back));
    EXPECT_EQ(back.record.value("Name").toString(), QStringLiteral("螺丝钉 test"));
    EXPECT_EQ(back.record.value("PYCode").toString(), QStringLiteral("LSD TEST"));
    EXPECT_EQ(back.record.value("SellingPrice").toString(), QStringLiteral("14.625"));
    EXPECT_EQ(count("select count(*) from wz where PartNumber='T0001' and SupplierNO is null"), 1);
    EXPECT_EQ(back.units, (ItemGridRows{{"箱", "12", "", ""}, {"个", "1", "*", "*"}}));
    EXPECT_EQ(back.customers.size(), 1);
    EXPECT_EQ(back.customers[0].mid(0, 1) + back.customers[0].mid(3), (QStringList{"000001", "13.5", "12.34"}));
    EXPECT_FALSE(back.customers[0][1].isEmpty());  // the customer's name
    EXPECT_EQ(back.ways, (ItemGridRows{{"批发", "0", "12.8", "10"}}));
    // The promotion of quantity 0 is left out; without dates the row holds NULL; the discount
    // shown as the part taken off is stored as the part paid.
    ASSERT_EQ(back.promotions.size(), 1);
    EXPECT_EQ(back.promotions[0], (QStringList{"100", "0", "12", "20", "", "", "批发"}));
    EXPECT_EQ(count("select count(*) from promotion_wz where PartNumber='T0001' and promotionfrom is null "
                    "and promotionend is null and DR=80"),
              1);
    EXPECT_EQ(back.thumbnail, d.thumbnail);
    EXPECT_EQ(count("select count(*) from wz where PartNumber='T0001' and Photograph=0x89504e472066756c6c"), 1);
    // Rates are stored with their decimals.
    d.units = {{"箱", "12.125", "", ""}, {"个", "1", "*", "*"}};
    ASSERT_TRUE(SaveItem(c(), d, QStringLiteral("T0001"), rights).ok());
    EXPECT_EQ(count("select count(*) from uomtrans where PartNumber='T0001' and TransRate=12.125"), 1);

    // An all-empty unit list removes the stored one.
    d.units = {{"", "12", "", ""}};
    d.photoChange = ItemPhoto::Clear;
    ASSERT_TRUE(SaveItem(c(), d, QStringLiteral("T0001"), rights).ok());
    EXPECT_EQ(rowsOf("uomtrans", "T0001"), 0);
    EXPECT_EQ(count("select count(*) from wz where PartNumber='T0001' and Photograph is null and Photograph_thumb is null"), 1);
}

TEST_F(ItemRecordTest, ChecksRefuseInTheEditorsOrderAndStoreNothing)
{
    struct Case {
        const char* what;
        QString code, name, original;
        ItemGridRows units, customers;
        ItemCheck check;
        int row;
    };
    const ItemGridRows goodUnits{{"箱", "12", "", ""}, {"个", "1", "*", "*"}};
    const Case cases[] = {
        {"empty code", " ", "x", "", goodUnits, {}, ItemCheck::CodeEmpty, 0},
        {"existing code before empty name", "0101000000001", "", "", goodUnits, {}, ItemCheck::CodeExists, 0},
        {"existing code in other case", "t9", "x", "", goodUnits, {}, ItemCheck::Ok, 0},
        {"code changed onto another item", "0101000000002", "x", "0101000000001", goodUnits, {}, ItemCheck::CodeExists, 0},
        {"empty name", "T0002", " ", "", goodUnits, {}, ItemCheck::NameEmpty, 0},
        {"rate 0 on the last row", "T0002", "x", "", {{"箱", "12", "", ""}, {"个", "0", "*", "*"}}, {}, ItemCheck::UnitRate, 2},
        {"duplicate customer", "T0002", "x", "", goodUnits, {{"000001", "", "0", "1", "0"}, {"000001", "", "0", "2", "0"}},
         ItemCheck::DuplicateCustomer, 2},
    };
    for (const Case& k : cases) {
        ItemData d = item(k.code, k.name);
        d.units = k.units;
        d.customers = k.customers;
        const ItemSaveResult r = SaveItem(c(), d, k.original, rights);
        EXPECT_EQ(r.check, k.check) << k.what << ": " << r.message.toStdString();
        EXPECT_EQ(r.row, k.row) << k.what;
        if (k.check != ItemCheck::Ok) {
            EXPECT_FALSE(r.message.isEmpty()) << k.what;
            EXPECT_EQ(rowsOf("wz", "T0002"), 0) << k.what;
        }
    }
    // "t9" was stored; "T9" is the same code.
    EXPECT_EQ(SaveItem(c(), item(QStringLiteral("T9"), QStringLiteral("x")), QString(), rights).check, ItemCheck::CodeExists);
    // No right: nothing written.
    ItemRights none;
    EXPECT_EQ(SaveItem(c(), item(QStringLiteral("T0003"), QStringLiteral("x")), QString(), none).check, ItemCheck::Failed);
    EXPECT_EQ(rowsOf("wz", "T0003"), 0);
}

TEST_F(ItemRecordTest, FailingSaveReportsTheDatabaseAndStoresNothing)
{
    // The unit name is longer than its column: the insert of the list fails after the item row
    // was written, and the row goes back with it.
    ItemData d = item(QStringLiteral("T0004"), QStringLiteral("x"));
    d.units = {{QString(40, u'箱'), "12", "", ""}, {"个", "1", "*", "*"}};
    const ItemSaveResult r = SaveItem(c(), d, QString(), rights);
    EXPECT_EQ(r.check, ItemCheck::Failed);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(rowsOf("wz", "T0004"), 0);
    EXPECT_EQ(rowsOf("cus_wz", "T0004"), 0);
    EXPECT_FALSE(c().inTransaction());

    // The same for an attachment that cannot be stored.
    d = item(QStringLiteral("T0004"), QStringLiteral("x"));
    const ItemSaveResult r2 = SaveItem(c(), d, QString(), rights, [](const QString&, QString* error) {
        *error = QStringLiteral("disk full");
        return false;
    });
    EXPECT_EQ(r2.message, QStringLiteral("disk full"));
    EXPECT_EQ(rowsOf("wz", "T0004"), 0);
    EXPECT_EQ(rowsOf("uomtrans", "T0004"), 0);
}

TEST_F(ItemRecordTest, ChangedCodeMovesEveryRowNamingTheItem)
{
    const QString old = QStringLiteral("0202000000002");  // units, customer and way prices, promotion, note lines
    c().exec(QStringLiteral("insert into attachments (partnumber,FileName,FileBody) values ('0202000000002','a.txt','x')"));
    c().exec(QStringLiteral("insert into saleprice_his (partnumber,ModifyDate,SalePrice) values ('0202000000002',now(),1)"));
    const qint64 lines = rowsOf("xsd", old);
    ASSERT_GT(lines, 0);
    ItemData d;
    ASSERT_TRUE(LoadItem(c(), old, rights, &d));
    d.record[QStringLiteral("PartNumber")] = QStringLiteral("N0202");
    const ItemSaveResult r = SaveItem(c(), d, old, rights);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    for (const char* table : {"wz", "uomtrans", "cus_wz", "xsfs_wz", "promotion_wz", "attachments", "saleprice_his", "xsd"}) {
        EXPECT_EQ(rowsOf(table, old), 0) << table;
        EXPECT_GT(rowsOf(table, QStringLiteral("N0202")), 0) << table;
    }
    EXPECT_EQ(rowsOf("xsd", QStringLiteral("N0202")), lines);
    EXPECT_EQ(rowsOf("uomtrans", QStringLiteral("N0202")), 3);
}

TEST_F(ItemRecordTest, DeleteRefusesUsedItemsAndTakesItsOwnRows)
{
    QString error;
    // In a customer price list only (never sold): refused.
    const QString priced = QStringLiteral("T0006");
    ASSERT_TRUE(SaveItem(c(), item(priced, QStringLiteral("x")), QString(), rights).ok());
    ASSERT_EQ(rowsOf("xsd", priced), 0);
    EXPECT_FALSE(DeleteItem(c(), priced, rights, &error));
    EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QStringLiteral("cus_wz"))}));
    EXPECT_EQ(rowsOf("wz", priced), 1);

    // Sold: refused with the notes named.
    c().exec(QStringLiteral("delete from cus_wz where PartNumber='0202000000002'"));
    EXPECT_FALSE(DeleteItem(c(), QStringLiteral("0202000000002"), rights, &error));
    EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QStringLiteral("xsd"))}));

    // Free: goes with its units, way prices, promotions and attachments.
    ItemData d = item(QStringLiteral("T0005"), QStringLiteral("x"));
    d.customers.clear();
    ASSERT_TRUE(SaveItem(c(), d, QString(), rights).ok());
    c().exec(QStringLiteral("insert into attachments (partnumber,FileName,FileBody) values ('T0005','a.txt','x')"));
    ASSERT_TRUE(DeleteItem(c(), QStringLiteral("T0005"), rights, &error)) << error.toStdString();
    for (const char* table : {"wz", "uomtrans", "xsfs_wz", "promotion_wz", "attachments"})
        EXPECT_EQ(rowsOf(table, QStringLiteral("T0005")), 0) << table;
    // Gone already, or no right: refused with words.
    EXPECT_FALSE(DeleteItem(c(), QStringLiteral("T0005"), rights, &error));
    EXPECT_EQ(error, TextByKey(QStringLiteral("ListRowGone")));
    EXPECT_FALSE(DeleteItem(c(), QStringLiteral("0101000000003"), ItemRights{}, &error));
    EXPECT_EQ(rowsOf("wz", QStringLiteral("0101000000003")), 1);
}

TEST_F(ItemRecordTest, HiddenPricesStayAsStored)
{
    ItemRights blind = rights;
    blind.hidePurchase = blind.hideSelling = true;
    const QString code = QStringLiteral("0202000000002");
    ItemData d;
    ASSERT_TRUE(LoadItem(c(), code, blind, &d));
    // Nothing hidden leaves the database, not even for the editor's read-only boxes.
    for (const char* column : {"UnitPrice", "SellingPrice", "ProfitRate"})
        EXPECT_TRUE(d.record.value(QLatin1String(column)).toString().isEmpty()) << column;
    for (const QStringList& r : d.customers)
        EXPECT_EQ(r.mid(2), QStringList({QString(), QString(), QString()}));
    for (const QStringList& r : d.ways)
        EXPECT_EQ(r.mid(1), QStringList({QString(), QString(), QString()}));
    d.record[QStringLiteral("UnitPrice")] = QStringLiteral("*****");
    d.record[QStringLiteral("SellingPrice")] = QStringLiteral("*****");
    d.customers.clear();
    d.ways.clear();
    d.record[QStringLiteral("Name")] = QStringLiteral("renamed");
    ASSERT_TRUE(SaveItem(c(), d, code, blind).ok());
    EXPECT_EQ(count("select count(*) from wz where PartNumber='0202000000002' and UnitPrice=5.8 and SellingPrice=11.5 and Name='renamed'"), 1);
    EXPECT_EQ(rowsOf("cus_wz", code), 1);
    EXPECT_EQ(rowsOf("xsfs_wz", code), 1);

    // A new item copied by this operator takes the hidden prices over on the server.
    ItemData copy = item(QStringLiteral("T0010"), QStringLiteral("copy"));
    copy.record[QStringLiteral("UnitPrice")] = QStringLiteral("*****");
    copy.record[QStringLiteral("SellingPrice")] = QStringLiteral("*****");
    copy.customers.clear();
    copy.ways.clear();
    copy.promotions.clear();
    copy.copiedFrom = code;
    ASSERT_TRUE(SaveItem(c(), copy, QString(), blind).ok());
    EXPECT_EQ(count("select count(*) from wz where PartNumber='T0010' and UnitPrice=5.8 and SellingPrice=11.5"), 1);
}

// Every save keeps what its operator may not see as it is stored, in the item row and in its
// price lists (a save that only renames the item, too); what he sees and changes is stored, and
// the rows he removes from a list he sees go.
TEST_F(ItemRecordTest, EverySaveKeepsWhatTheOperatorMayNotSee)
{
    enum Hidden { ByPurchase = 1, BySelling = 2, ByEither = 3 };
    using Set = std::function<void(ItemData&, const QString&)>;
    const auto record = [](const char* column) -> Set {
        return [column](ItemData& d, const QString& v) { d.record[QLatin1String(column)] = v; };
    };
    const auto cell = [](ItemGridRows ItemData::*list, int col) -> Set {
        return [list, col](ItemData& d, const QString& v) { (d.*list)[0][col] = v; };
    };
    const struct {
        const char* table;
        const char* column;
        int hiddenBy;  // the rights that hide it
        Set set;       // where the editor holds it
        const char* changed;
    } cells[] = {
        {"wz", "UnitPrice", ByPurchase, record("UnitPrice"), "11"},
        {"wz", "SellingPrice", BySelling, record("SellingPrice"), "16"},
        {"wz", "ProfitRate", ByEither, record("ProfitRate"), "27"},
        {"cus_wz", "FCSalePrice", BySelling, cell(&ItemData::customers, 2), "1.75"},
        {"cus_wz", "SalePrice", BySelling, cell(&ItemData::customers, 3), "14"},
        {"cus_wz", "ProfitRate", ByEither, cell(&ItemData::customers, 4), "13.5"},
        {"xsfs_wz", "FCSalePrice", BySelling, cell(&ItemData::ways, 1), "2.75"},
        {"xsfs_wz", "SalePrice", BySelling, cell(&ItemData::ways, 2), "13"},
        {"xsfs_wz", "ProfitRate", ByEither, cell(&ItemData::ways, 3), "11"},
        {"promotion_wz", "fcprice", BySelling, cell(&ItemData::promotions, 1), "3.5"},
        {"promotion_wz", "price", BySelling, cell(&ItemData::promotions, 2), "11.5"},
        {"promotion_wz", "DR", BySelling, cell(&ItemData::promotions, 3), "25"},
    };
    const struct {
        const char* name;
        bool hidePurchase, hideSelling;
    } operators[] = {
        {"sees every price", false, false},
        {"HidePrice", true, false},
        {"HideSellingPrice", false, true},
        {"HidePrice and HideSellingPrice", true, true},
    };
    const QString code = QStringLiteral("T0100");
    ItemData original = item(code, QStringLiteral("priced"));
    original.record[QStringLiteral("ProfitRate")] = QStringLiteral("25");
    original.customers = {{"000001", "", "1.5", "13.5", "12.34"}, {"000003", "", "0", "12", "8.5"}};
    original.ways = {{"批发", "2.5", "12.8", "10"}};
    original.promotions = {{"100", "3", "12", "20", "", "", "批发"}};
    const auto stored = [&](const char* table, const char* column) {
        const QString where = QLatin1String(table) == QLatin1String("cus_wz") ? QStringLiteral(" and CustomerNO='000001'") : QString();
        return c().scalar(QStringLiteral("select %1 from %2 where PartNumber=%3%4").arg(QLatin1String(column), QLatin1String(table), q(code), where))
            .toDouble();
    };
    const auto customers = [&] {
        QStringList numbers;
        for (db::ResultSet rs = c().query(QStringLiteral("select CustomerNO from cus_wz where PartNumber=%1 order by CustomerNO").arg(q(code)));
             rs.next();)
            numbers.append(rs.text(0));
        return numbers;
    };
    ASSERT_TRUE(SaveItem(c(), original, QString(), rights).ok());
    for (const auto& o : operators) {
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(SaveItem(c(), original, code, rights).ok());  // as stored before each operator
        // A customer price's remark, which no editor shows (an import writes it).
        c().exec(QStringLiteral("update cus_wz set Memo='kept' where PartNumber=%1 and CustomerNO='000001'").arg(q(code)));
        const auto memoKept = [&] {
            return count(QStringLiteral("select count(*) from cus_wz where PartNumber=%1 and CustomerNO='000001' and Memo='kept'")
                             .arg(q(code)));
        };
        QList<double> before;
        for (const auto& k : cells)
            before.append(stored(k.table, k.column));
        ItemRights own = rights;
        own.hidePurchase = o.hidePurchase;
        own.hideSelling = o.hideSelling;
        const auto hidden = [&](int hiddenBy) {
            return ((hiddenBy & ByPurchase) && o.hidePurchase) || ((hiddenBy & BySelling) && o.hideSelling);
        };

        // Only the name changed: every stored price and rate stays.
        ItemData d;
        ASSERT_TRUE(LoadItem(c(), code, own, &d));
        d.record[QStringLiteral("Name")] = QStringLiteral("renamed");
        ASSERT_TRUE(SaveItem(c(), d, code, own).ok());
        for (int i = 0; i < std::size(cells); ++i)
            EXPECT_DOUBLE_EQ(stored(cells[i].table, cells[i].column), before[i]) << cells[i].table << '.' << cells[i].column;
        EXPECT_EQ(customers(), (QStringList{"000001", "000003"}));
        EXPECT_EQ(memoKept(), 1);

        // Every value he sees changed, the second customer's row removed: those are stored, the
        // rest stays.
        ASSERT_TRUE(LoadItem(c(), code, own, &d));
        for (const auto& k : cells)
            if (!hidden(k.hiddenBy))
                k.set(d, QString::fromUtf8(k.changed));
        d.customers.removeAt(1);
        ASSERT_TRUE(SaveItem(c(), d, code, own).ok());
        for (int i = 0; i < std::size(cells); ++i)
            EXPECT_DOUBLE_EQ(stored(cells[i].table, cells[i].column),
                             hidden(cells[i].hiddenBy) ? before[i] : QString::fromUtf8(cells[i].changed).toDouble())
                << cells[i].table << '.' << cells[i].column;
        EXPECT_EQ(customers(), o.hideSelling ? (QStringList{"000001", "000003"}) : QStringList{"000001"});
        EXPECT_EQ(memoKept(), 1);
    }

    // A new item the HidePrice operator copies from this one takes over the profits he may not
    // see for the rows it shares with it, as it takes over the item's own hidden prices; a row
    // of its own starts at the table's default.
    ASSERT_TRUE(SaveItem(c(), original, code, rights).ok());
    ItemRights noPurchase = rights;
    noPurchase.hidePurchase = true;
    ItemData copy;
    ASSERT_TRUE(LoadItem(c(), code, noPurchase, &copy));
    copy.record[QStringLiteral("PartNumber")] = QStringLiteral("T0101");
    copy.customers.append({"000002", "", "0", "9", ""});
    copy.copiedFrom = code;
    ASSERT_TRUE(SaveItem(c(), copy, QString(), noPurchase).ok());
    EXPECT_EQ(count("select count(*) from wz where PartNumber='T0101' and UnitPrice=10 and ProfitRate=25"), 1);
    EXPECT_EQ(count("select count(*) from cus_wz where PartNumber='T0101' and ((CustomerNO='000001' and ProfitRate=12.34) "
                    "or (CustomerNO='000003' and ProfitRate=8.5) or (CustomerNO='000002' and ProfitRate=0 and SalePrice=9))"),
              3);
    EXPECT_EQ(count("select count(*) from xsfs_wz where PartNumber='T0101' and ProfitRate=10 and SalePrice=12.8"), 1);
}

// Deleting the items of a class takes their own rows along, as deleting one item does: a later
// item given a freed code must not inherit its unit list, prices or files.
TEST_F(ItemRecordTest, DeletingAClassesItemsTakesTheirOwnRows)
{
    ItemData d = item(QStringLiteral("T0011"), QStringLiteral("x"));
    d.customers.clear();
    d.record[QStringLiteral("ClassificationCode")] = QStringLiteral("0101000000");
    ASSERT_TRUE(SaveItem(c(), d, QString(), rights).ok());
    c().exec(QStringLiteral("insert into attachments (partnumber,FileName,FileBody) values ('T0011','a.txt','x')"));
    ASSERT_GT(rowsOf("uomtrans", QStringLiteral("T0011")), 0);
    const ClassResult r = ClassTree(c(), ClassListKind::Items).deleteMembers(QStringLiteral("0101000000"), QStringLiteral("Administrator"));
    ASSERT_TRUE(r.message.isEmpty() || r.kept > 0) << r.message.toStdString();
    for (const char* table : {"wz", "uomtrans", "xsfs_wz", "promotion_wz", "attachments"})
        EXPECT_EQ(rowsOf(table, QStringLiteral("T0011")), 0) << table;
}

}  // namespace

TEST_F(ItemRecordTest, PromotionDatesInTheirCommonFormsAndRefusedWhenUnreadable)
{
    // A date that was typed or imported in another form must not become "no limit" silently.
    const struct {
        const char* typed;
        const char* stored;  // nullptr: NULL
        ItemCheck check;
    } cases[] = {
        {"2026-01-05", "2026-01-05", ItemCheck::Ok},
        {"2026/1/5", "2026-01-05", ItemCheck::Ok},
        {"2026.1.5", "2026-01-05", ItemCheck::Ok},
        {" 2026-1-5 ", "2026-01-05", ItemCheck::Ok},
        {"", nullptr, ItemCheck::Ok},
        {"next week", nullptr, ItemCheck::PromotionDate},
        {"2026-02-30", nullptr, ItemCheck::PromotionDate},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        ItemData d = item(QStringLiteral("T0005"), QStringLiteral("x"));
        d.promotions = {{"0", "", "", "", "", "", ""}, {"100", "0", "12", "20", QString::fromUtf8(k.typed), "", "批发"}};
        const ItemSaveResult r = SaveItem(c(), d, rowsOf("wz", "T0005") ? QStringLiteral("T0005") : QString(), rights);
        EXPECT_EQ(r.check, k.check) << r.message.toStdString();
        if (k.check != ItemCheck::Ok) {
            EXPECT_EQ(r.row, 2);
            EXPECT_TRUE(r.message.contains(QString::fromUtf8(k.typed))) << r.message.toStdString();
            continue;
        }
        const QString stored = c().scalar(QStringLiteral("select ifnull(promotionfrom, 'NULL') from promotion_wz where PartNumber='T0005'"));
        EXPECT_EQ(stored, k.stored ? QString::fromLatin1(k.stored) : QStringLiteral("NULL"));
    }
}

TEST_F(ItemRecordTest, DeleteWaitsForANoteBeingSavedWithTheItem)
{
    // Another workstation is saving a note with the item (its line written, not committed yet)
    // as the item is deleted: the delete must see that note, not take the item from under it.
    ItemData unused = item(QStringLiteral("T0006"), QStringLiteral("x"));
    unused.customers.clear();  // in no customer's price list
    ASSERT_TRUE(SaveItem(c(), unused, QString(), rights).ok());
    db::Connection noteSaver;
    noteSaver.open(c().params());
    noteSaver.exec(QStringLiteral("start transaction"));
    noteSaver.exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity) values ('RACE1', 1, 'T0006', 1)"));
    std::atomic<int> outcome{-1};
    QString error;
    std::thread deleter([&] {
        db::Connection other;
        other.open(c().params());
        outcome = DeleteItem(other, QStringLiteral("T0006"), rights, &error) ? 1 : 0;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    noteSaver.exec(QStringLiteral("commit"));
    deleter.join();
    EXPECT_EQ(outcome.load(), 0) << "the item is in use by the note just saved";
    EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QStringLiteral("xsd"))}));
    EXPECT_EQ(rowsOf("wz", "T0006"), 1);
}

namespace {

// Another workstation's change to one of the item's rows while an editor has it open.
struct ChangeMeanwhile {
    const char* what;
    const char* sql;  // %1: the item's code, quoted
};

}  // namespace

// An editor saves only over the item as it loaded it: a change another workstation made
// meanwhile (another editor, a note storing the customer's price) is not overwritten but
// refused, with everything as the other workstation left it; a save with nothing changed
// meanwhile goes through, and an item deleted meanwhile is reported as gone.
TEST_F(ItemRecordTest, SaveRefusesWhatAnotherWorkstationChangedMeanwhile)
{
    const QString code = QStringLiteral("T0200");
    ItemData original = item(code, QStringLiteral("shared"));
    original.customers = {{"000001", "", "0", "13.5", "12.34"}};
    ASSERT_TRUE(SaveItem(c(), original, QString(), rights).ok());
    const ChangeMeanwhile changes[] = {
        {"the name", "update wz set Name='theirs' where PartNumber=%1"},
        {"a hidden price", "update wz set UnitPrice=UnitPrice+1 where PartNumber=%1"},
        {"the customer's price, as a note stores it", "update cus_wz set SalePrice=15 where PartNumber=%1"},
        {"a new customer price", "insert into cus_wz (CustomerNO,PartNumber,SalePrice) values ('000002',%1,9)"},
        {"a unit's rate", "update uomtrans set TransRate=24 where PartNumber=%1 and ID=1"},
        {"two units exchanging their names",
         "update uomtrans set UOMDescribe=if(ID=1,'个','箱') where PartNumber=%1 and ID in (1,2)"},
        {"a way of sale removed", "delete from xsfs_wz where PartNumber=%1"},
        {"a promotion's end", "update promotion_wz set promotionend='2030-01-01' where PartNumber=%1"},
        {"a value set to NULL", "update wz set Memo=NULL where PartNumber=%1"},
    };
    for (const ChangeMeanwhile& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(SaveItem(c(), original, code, rights).ok());
        c().exec(QStringLiteral("update wz set Memo='' where PartNumber=%1").arg(q(code)));
        ItemData mine;
        ASSERT_TRUE(LoadItem(c(), code, rights, &mine));
        EXPECT_FALSE(mine.loadedVersion.isEmpty());
        c().exec(QString::fromLatin1(change.sql).arg(q(code)));
        const QString theirs = storedText(code);
        mine.record[QStringLiteral("Name")] = QStringLiteral("mine");
        const ItemSaveResult r = SaveItem(c(), mine, code, rights);
        EXPECT_EQ(r.check, ItemCheck::ChangedMeanwhile) << r.message.toStdString();
        EXPECT_EQ(r.message, TextByKey(QStringLiteral("RecordChangedMeanwhile")));
        EXPECT_EQ(storedText(code), theirs);
        EXPECT_FALSE(c().inTransaction());
    }

    // Nothing changed meanwhile: saved, also by an operator who sees no price.
    for (const bool hideAll : {false, true}) {
        ItemRights own = rights;
        own.hidePurchase = own.hideSelling = hideAll;
        ItemData mine;
        ASSERT_TRUE(LoadItem(c(), code, own, &mine));
        mine.record[QStringLiteral("Name")] = hideAll ? QStringLiteral("saved blind") : QStringLiteral("saved");
        const ItemSaveResult r = SaveItem(c(), mine, code, own);
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber=%1 and Name='saved blind'").arg(q(code))), 1);

    // Deleted meanwhile: gone, not saved anew.
    ItemData mine;
    ASSERT_TRUE(LoadItem(c(), code, rights, &mine));
    for (const char* table : {"wz", "uomtrans", "cus_wz", "xsfs_wz", "promotion_wz"})
        c().exec(QStringLiteral("delete from %1 where PartNumber=%2").arg(QLatin1String(table), q(code)));
    const ItemSaveResult r = SaveItem(c(), mine, code, rights);
    EXPECT_EQ(r.check, ItemCheck::Failed);
    EXPECT_EQ(r.message, TextByKey(QStringLiteral("ListRowGone")));
    EXPECT_EQ(rowsOf("wz", code), 0);
    EXPECT_EQ(rowsOf("uomtrans", code), 0);
}
