// Storage of delivery notes on a real database: what a save writes, what a load reads back, the
// refusals that leave the stored note untouched, deletion and the audit.
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "support/test_env.h"
#include "vouchers/voucher_storage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double cents(double v)
{
    return std::round(v * 100) / 100;
}

// A line priced with tax included; amounts rounded as the window stores them.
RecXSD makeLine(quint16 no, const QString& part, double quantity, double price, double taxRate = 0.13)
{
    // Traced for the first line of threeLines, 2 at 10.5 with a rate of 0.13. NoTaxSalePrice is
    // 10.5/1.13 = 9.292, which rounds to 9.29. ActualAmount is 21, NoTaxAmount is 21/1.13 = 18.58
    // and Tax is 21 − 18.58 = 2.42, so net plus tax gives back 21.
    RecXSD l;
    l.NO = no;
    l.PartNumber = part;
    l.Quantity = quantity;
    l.SalePrice = price;
    l.NoTaxSalePrice = cents(price / (1 + taxRate));
    l.FCNoTaxSalePrice = l.NoTaxSalePrice;
    l.TaxRate = taxRate;
    l.DR = 100;
    l.ActualAmount = cents(quantity * price);
    l.NoTaxAmount = cents(l.ActualAmount / (1 + taxRate));
    l.Tax = cents(l.ActualAmount - l.NoTaxAmount);
    l.Memo = QStringLiteral("行") + QString::number(no);
    return l;
}

// Sums every line first and rounds each total to cents only once, so the rounding of single lines
// does not add up. TotalDA sums DA, which makeLine does not set.
void setTotals(AXSCKD& note)
{
    RecXSDHZ& h = note.XSDHZ;
    h.TotalQuantity = h.TotalDA = h.NoTaxTotalAmount = h.TotalTax = h.TotalAmount = 0;
    for (const RecXSD& l : note.XSDS) {
        h.TotalQuantity += l.Quantity;
        h.TotalDA += l.DA;
        h.NoTaxTotalAmount += l.NoTaxAmount;
        h.TotalTax += l.Tax;
        h.TotalAmount += l.ActualAmount;
    }
    for (double* v : {&h.TotalQuantity, &h.TotalDA, &h.NoTaxTotalAmount, &h.TotalTax, &h.TotalAmount})
        *v = cents(*v);
}

// Fills every header text a save writes; the address holds double quotes and spaces. Each line
// takes the note's number, and the totals are then recomputed from the lines.
AXSCKD makeNote(const QString& number, const QList<RecXSD>& lines)
{
    AXSCKD note;
    RecXSDHZ& h = note.XSDHZ;
    h.VoucherNo = number;
    h.ContractNo = QStringLiteral("HT-01");
    h.SaleDate = QStringLiteral("2026-03-01 9:30:00");
    h.OperatDate = QStringLiteral("2026-03-01 9:31:05");
    h.Currency = QStringLiteral("人民币");
    h.ExchangeRate = 1;
    h.CustomerNo = QStringLiteral("C1");
    h.Saler = QStringLiteral("0001");
    h.Address = QStringLiteral("北京市 \"东城\" 1号");
    h.Contact = QStringLiteral("王五");
    h.Contact_Tel = QStringLiteral("138");
    h.WagonNo = QStringLiteral("京A-1");
    h.ShipType = QStringLiteral("汽运");
    h.WayOfSale = QStringLiteral("批发");
    h.Operator = QStringLiteral("alice");
    h.Memo = QStringLiteral("备注");
    note.XSDS = lines;
    for (RecXSD& l : note.XSDS)
        l.VoucherNO = number;
    setTotals(note);
    return note;
}

// The three lines hold 2 + 3 + 25 = 30 pieces. P5 has a unit chain, so its 25 pieces are also
// described in boxes.
QList<RecXSD> threeLines()
{
    return {makeLine(1, QStringLiteral("P1"), 2, 10.5), makeLine(2, QStringLiteral("P2"), 3, 20),
            makeLine(3, QStringLiteral("P5"), 25, 1.2)};
}

// A user allowed to draft, manage and audit delivery notes; the rights test takes these away one
// at a time.
RecUSER allRights(const QString& name)
{
    RecUSER u;
    u.ID = 1;
    u.UserName = name;
    u.DraftSellingBill = u.SellingBillManagement = u.KeepingAccountsOfSBill = true;
    return u;
}

class VoucherStorage : public testenv::CompanyDatabaseTest {
protected:
    // The business date later becomes the audit date, read back as 2026-03-02 14:05:09.
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
        Options() = ProcessOptions{};
        CurrentUser() = allRights(QStringLiteral("alice"));
        BusinessDate() = QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9));
        // Each kind of master record has a blocked counterpart: salesman 0002, customer C2,
        // supplier S2 and item P3. Item P4 is blocked only through its supplier S2. P2 is the only
        // encrypted item, and P1 and P2 carry the sizes and weights summed on load.
        exec("insert into bm (DepartmentNO, DepartmentName) values (\"01\", \"销售部\")");
        exec("insert into person (WorkingNO, Name, DepartmentNO, block) values (\"0001\", \"张三\", \"01\", 0),"
             " (\"0002\", \"停用员工\", \"01\", 1)");
        exec("insert into customer (CustomerNO, CropName, Block) values (\"C1\", \"一号客户\", 0), (\"C2\", \"停用客户\", 1)");
        exec("insert into gfdw (SupplierNo, CropName, Block) values (\"S1\", \"供方一\", 0), (\"S2\", \"停用供方\", 1)");
        exec("insert into wz (PartNumber, Name, Specification, Unit, UnitPrice, SupplierNO, block, CSize, GrossWeight, encrypt)"
             " values (\"P1\", \"螺丝\", \"M3\", \"个\", 7.25, \"S1\", 0, 0.5, 2, 0),"
             " (\"P2\", \"螺母\", \"M4\", \"个\", 12.5, \"S1\", 0, 1, 1, 1),"
             " (\"P3\", \"停用物品\", \"\", \"个\", 1, \"S1\", 1, 0, 0, 0),"
             " (\"P4\", \"停用供方的物品\", \"\", \"个\", 1, \"S2\", 0, 0, 0, 0),"
             " (\"P5\", \"垫片\", \"D8\", \"个\", 0.4, \"S1\", 0, 0, 0, 0)");
        // P5 is counted in boxes of ten pieces.
        exec("insert into uomtrans (PartNumber, ID, MainUOM, MainDescUOM, UOMDescribe, TransRate) values"
             " (\"P5\", 1, 0, 0, \"盒\", 10), (\"P5\", 2, 1, 0, \"个\", 1)");
    }

    void exec(const char* sql) { company.connection().exec(QString::fromUtf8(sql)); }
    QString scalar(const QString& sql) { return company.connection().scalar(sql); }

    // Everything stored of a note, as text, read on a connection of its own.
    QString stored(const QString& number)
    {
        // Each row becomes its fields joined by bars, with NULL written as <null> so it differs
        // from an empty text. Attachments are read without their bodies. Two calls give equal
        // strings only when the header, the lines and the attachment names all match.
        QString out;
        for (const QString& sql : {QStringLiteral("select * from xsdhz where VoucherNO='%1'"),
                                   QStringLiteral("select * from xsd where VoucherNO='%1' order by No"),
                                   QStringLiteral("select ID,TableName,VoucherNO,FileName from attachments_voucher"
                                                  " where VoucherNO='%1' order by ID")}) {
            db::ResultSet rs = company.connection().query(sql.arg(number));
            while (rs.next()) {
                for (int i = 0; i < rs.fieldCount(); ++i)
                    out += (rs.isNull(i) ? QStringLiteral("<null>") : rs.text(i)) + u'|';
                out += u'\n';
            }
        }
        return out;
    }

    // EXPECT is used rather than ASSERT because gtest's ASSERT macros only compile in functions
    // that return void.
    AXSCKD saveNew(const QString& number, const QList<RecXSD>& lines)
    {
        AXSCKD note = makeNote(number, lines);
        QString error;
        EXPECT_TRUE(SaveXSCKD(dm, note, true, &error)) << error.toStdString();
        return note;
    }
};

// Builds a refusal the way the storage texts give it: the number in single quotes followed by the
// text for key.
QString quoted(const QString& number, const char* key)
{
    return u'\'' + number + u'\'' + StorageText(QLatin1String(key));
}

}  // namespace

TEST_F(VoucherStorage, NewNoteIsStoredAndLoadedBackWhole)
{
    // Promotioned, DRDesc, Reserved4 and Reserved2 are set so that the round trip covers optional
    // texts, a backslash and both kinds of quote.
    AXSCKD note = makeNote(QStringLiteral("2026030001"), threeLines());
    note.XSDS[0].Promotioned = QStringLiteral("*");
    note.XSDS[1].DRDesc = QStringLiteral("9折");
    note.XSDS[1].Reserved4 = QStringLiteral("back\\slash 'single'");
    note.XSDHZ.Reserved2 = QStringLiteral("附加\"三\"");
    QString error;
    ASSERT_TRUE(SaveXSCKD(dm, note, true, &error)) << error.toStdString();
    // A successful save sets OldVoucherNO to the stored number and keeps a fingerprint that a
    // later load of the same note must reproduce.
    EXPECT_EQ(note.OldVoucherNO, QStringLiteral("2026030001"));
    EXPECT_FALSE(note.StoredFingerprint.isEmpty());

    AXSCKD loaded;
    QString message;
    // The message argument reports problems found while loading; it stays empty when every line's
    // item exists.
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("2026030001"), loaded, &message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(loaded.OldVoucherNO, QStringLiteral("2026030001"));
    EXPECT_EQ(loaded.StoredFingerprint, note.StoredFingerprint);
    const RecXSDHZ& h = loaded.XSDHZ;
    EXPECT_EQ(h.SaleDate, QStringLiteral("2026-03-01 9:30:00"));
    EXPECT_EQ(h.OperatDate, QStringLiteral("2026-03-01 9:31:05"));
    EXPECT_EQ(h.Address, note.XSDHZ.Address);
    EXPECT_EQ(h.Reserved2, note.XSDHZ.Reserved2);
    EXPECT_EQ(h.Operator, QStringLiteral("alice"));
    EXPECT_EQ(h.CustomerNo, QStringLiteral("C1"));
    EXPECT_EQ(h.Saler, QStringLiteral("0001"));
    EXPECT_TRUE(h.KAName.isEmpty());
    EXPECT_TRUE(h.KeepingAccountDate.isEmpty());
    EXPECT_TRUE(h.InvoiceDate.isEmpty());
    EXPECT_DOUBLE_EQ(h.TotalAmount, note.XSDHZ.TotalAmount);
    // 30 is 2 + 3 + 25, the quantities of threeLines.
    EXPECT_DOUBLE_EQ(h.TotalQuantity, 30);
    // Sizes and weights come from the items: P1 0.5 and 2 per piece, P2 1 and 1.
    EXPECT_DOUBLE_EQ(h.TotalCSize, 2 * 0.5 + 3 * 1);
    EXPECT_DOUBLE_EQ(h.TotalGrossWeight, 2 * 2 + 3 * 1);

    ASSERT_EQ(loaded.XSDS.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const RecXSD& a = note.XSDS.at(i);
        const RecXSD& b = loaded.XSDS.at(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(b.NO, a.NO);
        EXPECT_EQ(b.PartNumber, a.PartNumber);
        EXPECT_DOUBLE_EQ(b.Quantity, a.Quantity);
        EXPECT_DOUBLE_EQ(b.SalePrice, a.SalePrice);
        EXPECT_DOUBLE_EQ(b.NoTaxSalePrice, a.NoTaxSalePrice);
        EXPECT_DOUBLE_EQ(b.ActualAmount, a.ActualAmount);
        EXPECT_DOUBLE_EQ(b.NoTaxAmount, a.NoTaxAmount);
        EXPECT_DOUBLE_EQ(b.Tax, a.Tax);
        EXPECT_DOUBLE_EQ(b.DR, 100);
        EXPECT_EQ(b.Memo, a.Memo);
        EXPECT_EQ(b.DRDesc, a.DRDesc);
        EXPECT_EQ(b.Promotioned, a.Promotioned);
        EXPECT_EQ(b.Reserved4, a.Reserved4);
        EXPECT_EQ(b.sunit, QStringLiteral("个"));
        // The description is the data module's, with or without a unit chain.
        EXPECT_EQ(b.QtyDesc, dm.GetQtyDesc(b.PartNumber, b.Quantity, b.sunit, 0));
    }
    EXPECT_EQ(loaded.XSDS[0].Name, QStringLiteral("螺丝"));
    // P5's 25 pieces at ten per box are described as 2 boxes and 5 pieces, each count with two
    // decimals.
    EXPECT_EQ(loaded.XSDS[2].QtyDesc, QStringLiteral("2.00盒5.00个"));
    // TCSize is the line's size: 2 pieces of P1 at 0.5 each.
    EXPECT_DOUBLE_EQ(loaded.XSDS[0].TCSize, 1);

    // The same number again as a new note is refused and changes nothing.
    const QString before = stored(QStringLiteral("2026030001"));
    AXSCKD again = makeNote(QStringLiteral("2026030001"), {makeLine(1, QStringLiteral("P1"), 99, 1)});
    // Saving as new checks the number first, so the duplicate is refused before any of its lines
    // are written.
    EXPECT_FALSE(SaveXSCKD(dm, again, true, &error));
    EXPECT_EQ(error, StorageText(QStringLiteral("VoucherAlreadyExist")));
    EXPECT_EQ(stored(QStringLiteral("2026030001")), before);

    // Encrypted items are masked for operators who may not see them.
    CurrentUser().HideEncryptGoods = true;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("2026030001"), loaded));
    EXPECT_EQ(loaded.XSDS[1].Name, QStringLiteral("***"));
    EXPECT_EQ(loaded.XSDS[0].Name, QStringLiteral("螺丝"));
}

TEST_F(VoucherStorage, ValuesAreStoredAsTyped)
{
    // Each case changes the note before saving and reads one stored column back.
    struct Case {
        const char* name;
        std::function<void(AXSCKD&)> change;
        const char* sql;
        const char* expected;
    } cases[] = {
        {"memo reading Null stays text", [](AXSCKD& n) { n.XSDHZ.Memo = QStringLiteral("Null"); },
         "select ifnull(Memo,'<null>') from xsdhz where VoucherNO='%1'", "Null"},
        {"reserved text null stays text", [](AXSCKD& n) { n.XSDS[0].Reserved0 = QStringLiteral("null"); },
         "select ifnull(Reserved0,'<null>') from xsd where VoucherNO='%1' and No=1", "null"},
        {"empty customer is NULL", [](AXSCKD& n) { n.XSDHZ.CustomerNo.clear(); },
         "select ifnull(CustomerNO,'<null>') from xsdhz where VoucherNO='%1'", "<null>"},
        {"empty salesman is NULL", [](AXSCKD& n) { n.XSDHZ.Saler.clear(); },
         "select ifnull(Saler,'<null>') from xsdhz where VoucherNO='%1'", "<null>"},
        {"empty contract is an empty text", [](AXSCKD& n) { n.XSDHZ.ContractNo.clear(); },
         "select ifnull(ContractNo,'<null>') from xsdhz where VoucherNO='%1'", ""},
        {"tax rate keeps all decimals", [](AXSCKD& n) { n.XSDS[0].TaxRate = 0.175; },
         "select TaxRate from xsd where VoucherNO='%1' and No=1", "0.17500000"},
        {"reverse discount 10 is stored as 90",
         [](AXSCKD& n) {
             // With bdrat on, DR is entered as the discount taken, so 10 is stored as 100 − 10 =
             // 90 and read back as 10 when bdrat is on again.
             Options().bdrat = true;
             n.XSDS[0].DR = 10;
         },
         "select DR from xsd where VoucherNO='%1' and No=1", "90.00000000"},
        {"quotes and backslashes survive", [](AXSCKD& n) { n.XSDHZ.Contact = QStringLiteral("O'Brien \\\"x\"\\"); },
         "select Contact from xsdhz where VoucherNO='%1'", "O'Brien \\\"x\"\\"},
        {"numbers use their decimals", [](AXSCKD& n) {
             // FormatQtyFloat of 3 gives quantities three decimals, so 1.23456 is stored as 1.235
             // padded to the column's eight decimals.
             Options().FormatQtyFloat = 3;
             n.XSDS[0].Quantity = 1.23456;
         },
         "select Quantity from xsd where VoucherNO='%1' and No=1", "1.23500000"},
    };
    // Notes are numbered V1, V2 and so on in case order. V1 is the Null memo, V6 the tax rate and
    // V7 the reverse discount; the reads at the end rely on this.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Options are reset for each case because two cases change bdrat or FormatQtyFloat, which
        // would otherwise carry into every later save.
        Options() = ProcessOptions{};
        const QString number = QStringLiteral("V%1").arg(++serial);
        AXSCKD note = makeNote(number, threeLines());
        c.change(note);
        QString error;
        ASSERT_TRUE(SaveXSCKD(dm, note, true, &error)) << error.toStdString();
        EXPECT_EQ(scalar(QString::fromUtf8(c.sql).arg(number)), QString::fromUtf8(c.expected));
        AXSCKD back;
        ASSERT_TRUE(GetAXSCKD(dm, number, back));
        // Comparing against a fresh load checks that the save took its fingerprint from what was
        // stored, not from the values as typed.
        EXPECT_EQ(back.StoredFingerprint, note.StoredFingerprint);
    }

    // Numbers in their decimals, rounded half away from zero, never a "-0"; the fingerprint the
    // save keeps is the one a load of the stored note gives.
    const struct {
        double value;
        const char* stored;
    } quantities[] = {{12.5, "12.50000000"},     {-3, "-3.00000000"},   {0, "0.00000000"},
                      {-0.001, "0.00000000"},    {2.675, "2.68000000"}, {1e-7, "0.00000000"},
                      {-0.125, "-0.13000000"},   {123456789012.5, "123456789012.50000000"}};
    Options() = ProcessOptions{};
    // All lines use P1 at price 1, so only the quantity differs. The last value checks that a
    // twelve-digit quantity keeps its two decimals.
    QList<RecXSD> lines;
    for (const auto& q : quantities)
        lines.append(makeLine(quint16(lines.size() + 1), QStringLiteral("P1"), q.value, 1));
    AXSCKD numbers = makeNote(QStringLiteral("V99"), lines);
    // The sale time here has a two-digit hour, unlike makeNote's 9:30:00; the fingerprint must
    // still match after the reload.
    numbers.XSDHZ.SaleDate = QStringLiteral("2026-03-01 09:05:00");
    QString error;
    ASSERT_TRUE(SaveXSCKD(dm, numbers, true, &error)) << error.toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(scalar(QStringLiteral("select Quantity from xsd where VoucherNO='V99' and No=%1").arg(i + 1)),
                  QString::fromLatin1(quantities[i].stored))
            << quantities[i].value;
    AXSCKD reloaded;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("V99"), reloaded));
    EXPECT_EQ(reloaded.StoredFingerprint, numbers.StoredFingerprint);

    // Read back: the tax rate unrounded, the reverse discount shown as entered.
    Options() = ProcessOptions{};
    // The tax rate is read without bdrat. bdrat is then switched on before reading V7, which was
    // saved with it.
    AXSCKD loaded;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("V6"), loaded));
    EXPECT_DOUBLE_EQ(loaded.XSDS[0].TaxRate, 0.175);
    Options().bdrat = true;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("V7"), loaded));
    EXPECT_DOUBLE_EQ(loaded.XSDS[0].DR, 10);
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("V1"), loaded));
    EXPECT_EQ(loaded.XSDHZ.Memo, QStringLiteral("Null"));
}

TEST_F(VoucherStorage, EditingRenumbersLinesAndCanBeSavedAgain)
{
    saveNew(QStringLiteral("E1"), {makeLine(1, QStringLiteral("P1"), 1, 10), makeLine(2, QStringLiteral("P2"), 2, 20),
                                   makeLine(3, QStringLiteral("P5"), 3, 30), makeLine(4, QStringLiteral("P1"), 4, 40)});
    // The invoice and print fields are written directly, so the edit below can show that a save
    // does not overwrite them.
    exec("update xsdhz set InvoiceType=\"增值税\", InvoiceDate=\"2026-03-05\", InvoiceNO=\"FP9\", InvoiceAmount=99.5,"
         " printdate=\"2026-03-04 10:00:00\" where VoucherNO=\"E1\"");

    AXSCKD note;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("E1"), note));
    EXPECT_EQ(note.XSDHZ.InvoiceNO, QStringLiteral("FP9"));
    EXPECT_EQ(note.XSDHZ.InvoiceDate, QStringLiteral("2026-03-05"));
    // The window drops the second line and renumbers the rest.
    note.XSDS.removeAt(1);
    for (int i = 0; i < note.XSDS.size(); ++i)
        note.XSDS[i].NO = quint16(i + 1);
    note.XSDS[2].Quantity = 5;
    note.XSDHZ.Memo = QStringLiteral("改过");
    setTotals(note);
    QString error;
    // Saving with false writes over the existing note. The removed line must disappear, which the
    // count of 3 below checks.
    ASSERT_TRUE(SaveXSCKD(dm, note, false, &error)) << error.toStdString();

    AXSCKD loaded;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("E1"), loaded));
    ASSERT_EQ(loaded.XSDS.size(), 3);
    const QStringList parts = {QStringLiteral("P1"), QStringLiteral("P5"), QStringLiteral("P1")};
    const double quantities[] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.XSDS[i].NO, i + 1);
        EXPECT_EQ(loaded.XSDS[i].PartNumber, parts[i]);
        EXPECT_DOUBLE_EQ(loaded.XSDS[i].Quantity, quantities[i]);
    }
    EXPECT_EQ(loaded.XSDHZ.Memo, QStringLiteral("改过"));
    // The registered invoice and the print stamp are not lost by the edit.
    EXPECT_EQ(loaded.XSDHZ.InvoiceNO, QStringLiteral("FP9"));
    EXPECT_EQ(loaded.XSDHZ.InvoiceType, QStringLiteral("增值税"));
    EXPECT_DOUBLE_EQ(loaded.XSDHZ.InvoiceAmount, 99.5);
    EXPECT_EQ(scalar(QStringLiteral("select printdate from xsdhz where VoucherNO='E1'")), QStringLiteral("2026-03-04 10:00:00"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from xsd where VoucherNO='E1'")), QStringLiteral("3"));

    // The saved record carries the new fingerprint: saving it again without reloading works.
    EXPECT_EQ(note.StoredFingerprint, loaded.StoredFingerprint);
    note.XSDHZ.Memo = QStringLiteral("再改");
    // The second save is accepted because the fingerprint in note already matches the stored note.
    ASSERT_TRUE(SaveXSCKD(dm, note, false, &error)) << error.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select Memo from xsdhz where VoucherNO='E1'")), QStringLiteral("再改"));
}

TEST_F(VoucherStorage, RenamingMovesAttachmentsAndRefusesAnExistingNumber)
{
    saveNew(QStringLiteral("R1"), threeLines());
    saveNew(QStringLiteral("R2"), {makeLine(1, QStringLiteral("P1"), 1, 1)});
    // Two attachments are inserted for R1 and one for R2, so the rename can be checked to move
    // only R1's.
    exec("insert into attachments_voucher (TableName, VoucherNO, FileName, FileBody) values"
         " (\"xsdhz\", \"R1\", \"a.pdf\", 0x01), (\"xsdhz\", \"R1\", \"b.png\", 0x02), (\"xsdhz\", \"R2\", \"c.txt\", 0x03)");

    // Onto an existing number: refused, both notes and their attachments as they were.
    const QString r1 = stored(QStringLiteral("R1")), r2 = stored(QStringLiteral("R2"));
    AXSCKD note;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("R1"), note));
    note.XSDHZ.VoucherNo = QStringLiteral("R2");
    QString error;
    EXPECT_FALSE(SaveXSCKD(dm, note, false, &error));
    EXPECT_EQ(error, StorageText(QStringLiteral("VoucherAlreadyExist")));
    // A refused rename leaves OldVoucherNO at R1, so the same record can be saved again under
    // another number.
    EXPECT_EQ(note.OldVoucherNO, QStringLiteral("R1"));
    EXPECT_EQ(stored(QStringLiteral("R1")), r1);
    EXPECT_EQ(stored(QStringLiteral("R2")), r2);

    // Onto a free number: the note and its attachments move; the other note's stay.
    note.XSDHZ.VoucherNo = QStringLiteral("R3");
    ASSERT_TRUE(SaveXSCKD(dm, note, false, &error)) << error.toStdString();
    // After the rename, OldVoucherNO follows the new number and no R1 header, line or attachment
    // remains.
    EXPECT_EQ(note.OldVoucherNO, QStringLiteral("R3"));
    EXPECT_FALSE(IsVoucherExist(dm, kDeliveryNote, QStringLiteral("R1")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from xsd where VoucherNO='R1'")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from xsd where VoucherNO='R3'")), QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(FileName order by ID) from attachments_voucher where VoucherNO='R3'")),
              QStringLiteral("a.pdf,b.png"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from attachments_voucher where VoucherNO='R1'")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("R2")), r2);

    // Onto its own number in another case: the server takes both for one number, but it is the
    // note itself, not another one, so the number is corrected.
    note.XSDHZ.VoucherNo = QStringLiteral("r3");
    ASSERT_TRUE(SaveXSCKD(dm, note, false, &error)) << error.toStdString();
    // The query matches 'R3' without regard to case, yet returns r3, so the stored number took the
    // new case. The binary comparisons show that the lines and attachments were renamed too.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(VoucherNO) from xsdhz where VoucherNO='R3'")), QStringLiteral("r3"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from xsd where binary VoucherNO='r3'")), QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from attachments_voucher where binary VoucherNO='r3'")), QStringLiteral("2"));
}

TEST_F(VoucherStorage, BlockedCustomerSalesmanOrItemLeavesTheStoredNoteIntact)
{
    saveNew(QStringLiteral("B1"), threeLines());
    const QString before = stored(QStringLiteral("B1"));
    struct Case {
        const char* name;
        std::function<void(AXSCKD&)> change;
        QString expected;
    } cases[] = {
        {"blocked customer", [](AXSCKD& n) { n.XSDHZ.CustomerNo = QStringLiteral("C2"); },
         FormatText(StorageText(QStringLiteral("customerblocked")), {QStringLiteral("C2")})},
        {"blocked salesman", [](AXSCKD& n) { n.XSDHZ.Saler = QStringLiteral("0002"); },
         FormatText(StorageText(QStringLiteral("staffblocked")), {QStringLiteral("0002")})},
        {"blocked item on line 3", [](AXSCKD& n) { n.XSDS[2].PartNumber = QStringLiteral("P3"); },
         FormatText(StorageText(QStringLiteral("itemblocked")), {QStringLiteral("3"), QStringLiteral("P3")})},
        {"item of a blocked supplier on line 3, written in lower case",
         [](AXSCKD& n) {
             n.XSDS[2].PartNumber = QStringLiteral("p4");
             n.XSDS.append(makeLine(4, QStringLiteral("P3"), 1, 1));
         },
         FormatText(StorageText(QStringLiteral("itemblocked")), {QStringLiteral("3"), QStringLiteral("p4")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AXSCKD note;
        ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("B1"), note));
        note.XSDS[0].Quantity = 77;
        c.change(note);
        // The copy lets the test check that a refused save leaves the record's fingerprint and its
        // lines untouched.
        const AXSCKD input = note;
        QString error;
        EXPECT_FALSE(SaveXSCKD(dm, note, false, &error));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(stored(QStringLiteral("B1")), before);
        EXPECT_EQ(note.StoredFingerprint, input.StoredFingerprint);
        EXPECT_EQ(note.XSDS.size(), input.XSDS.size());
        // A new note with the same fault is not stored either.
        note.XSDHZ.VoucherNo = QStringLiteral("B9");
        // Saving the same faulty record under B9 as a new note checks that the same refusals
        // happen before an insert.
        EXPECT_FALSE(SaveXSCKD(dm, note, true, &error));
        EXPECT_EQ(error, c.expected);
        EXPECT_FALSE(IsVoucherExist(dm, kDeliveryNote, QStringLiteral("B9")));
    }
}

TEST_F(VoucherStorage, LinesOfDeletedItemsAreLoadedAndSavedAgain)
{
    saveNew(QStringLiteral("M1"), threeLines());
    // The item row for P2 is removed while the line that uses it stays stored.
    exec("delete from wz where PartNumber='P2'");
    AXSCKD note;
    QString message;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("M1"), note, &message));
    ASSERT_EQ(note.XSDS.size(), 3);
    EXPECT_EQ(note.XSDS[1].PartNumber, QStringLiteral("P2"));
    // The name and unit come from the item table, so they are empty for the deleted item, while
    // the stored quantity still loads.
    EXPECT_TRUE(note.XSDS[1].Name.isEmpty());
    EXPECT_TRUE(note.XSDS[1].sunit.isEmpty());
    EXPECT_DOUBLE_EQ(note.XSDS[1].Quantity, 3);
    // The missing item is reported with its line number, yet the load still returns true.
    EXPECT_EQ(message, FormatText(StorageText(QStringLiteral("LineItemMissing")), {QStringLiteral("2"), QStringLiteral("P2")}));

    QString error;
    // Unlike a blocked item, a line whose item no longer exists is not refused, and all three
    // lines are kept in order.
    ASSERT_TRUE(SaveXSCKD(dm, note, false, &error)) << error.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(PartNumber order by No) from xsd where VoucherNO='M1'")),
              QStringLiteral("P1,P2,P5"));
}

TEST_F(VoucherStorage, TheFirstFaultIsReportedAndNothingIsStored)
{
    // F1 is the note each case loads and spoils; F2 is the number used by the cases that save as
    // new.
    saveNew(QStringLiteral("F1"), threeLines());
    const QString before = stored(QStringLiteral("F1"));
    // A value the server refuses is named with its line; of several faults the one met first
    // (customer and salesman, then the lines in order) is reported.
    const QString lineNo2 = FormatText(StorageText(QStringLiteral("lineno")), {QStringLiteral("2")});
    // The tests expect 51 characters to be more than the memo and contact columns take, so the
    // server refuses that write.
    const QString tooLong(51, u'长');
    struct Case {
        const char* name;
        bool asNew;
        std::function<void(AXSCKD&)> spoil;
        QString expected;  // empty: a database error ending with lineNo2
    } cases[] = {
        {"memo longer than its column, new note", true, [&](AXSCKD& n) { n.XSDS[1].Memo = tooLong; }, QString()},
        {"memo longer than its column, edit", false, [&](AXSCKD& n) { n.XSDS[1].Memo = tooLong; }, QString()},
        {"line number used twice, edit", false, [](AXSCKD& n) { n.XSDS[1].NO = 1; }, QString()},
        {"blocked item after the long memo", false,
         [&](AXSCKD& n) {
             n.XSDS[1].Memo = tooLong;
             n.XSDS[2].PartNumber = QStringLiteral("P3");
         },
         QString()},
        {"blocked item before the long memo", false,
         [&](AXSCKD& n) {
             n.XSDS[0].PartNumber = QStringLiteral("P3");
             n.XSDS[1].Memo = tooLong;
         },
         FormatText(StorageText(QStringLiteral("itemblocked")), {QStringLiteral("1"), QStringLiteral("P3")})},
        {"blocked customer and a header text too long", true,
         [&](AXSCKD& n) {
             // The customer check comes first, so the over-long contact is never reported.
             n.XSDHZ.CustomerNo = QStringLiteral("C2");
             n.XSDHZ.Contact = tooLong;
         },
         FormatText(StorageText(QStringLiteral("customerblocked")), {QStringLiteral("C2")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AXSCKD note;
        ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("F1"), note));
        if (c.asNew)
            note.XSDHZ.VoucherNo = QStringLiteral("F2");
        c.spoil(note);
        QString error;
        EXPECT_FALSE(SaveXSCKD(dm, note, c.asNew, &error));
        // A server refusal is expected as the server's message followed by the line-number text,
        // so only the ending is compared, plus that something precedes it.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(error.endsWith(lineNo2)) << error.toStdString();
            EXPECT_GT(error.size(), lineNo2.size());
        } else {
            EXPECT_EQ(error, c.expected);
        }
        EXPECT_EQ(stored(QStringLiteral("F1")), before);
        EXPECT_FALSE(IsVoucherExist(dm, kDeliveryNote, QStringLiteral("F2")));
        // A refused save must also end the transaction it opened.
        EXPECT_FALSE(dm.dmglobal.inTransaction());
    }
}

TEST_F(VoucherStorage, AuditFixesCostsOnceAndFreezesTheNote)
{
    AXSCKD note = saveNew(QStringLiteral("A1"), threeLines());
    QString error;
    // The audit writes the current user and the business date into KAName and KeepingAccountDate.
    ASSERT_TRUE(KeepingAccount(dm, kDeliveryNote, QStringLiteral("A1"), &error)) << error.toStdString();
    EXPECT_TRUE(IsVoucherKeepedAccount(dm, kDeliveryNote, QStringLiteral("A1")));
    EXPECT_EQ(scalar(QStringLiteral("select concat(KAName,'|',KeepingAccountDate) from xsdhz where VoucherNO='A1'")),
              QStringLiteral("alice|2026-03-02 14:05:09"));
    // Cost = the item's purchase price, cost amount = that price × quantity.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(concat(CostPrice,'*',Quantity,'=',CostAmount) order by No)"
                                    " from xsd where VoucherNO='A1'")),
              QStringLiteral("7.25000000*2.00000000=14.50000000,12.50000000*3.00000000=37.50000000,"
                             "0.40000000*25.00000000=10.00000000"));
    // Also for a note with more lines than there are items, where the server reads the items first
    // and assigns the columns from the values read before the update.
    QList<RecXSD> many;
    // Six lines alternate P1 and P2, with the quantity equal to the line number and price 1. They
    // are saved as ten notes, so xsd holds many more lines than wz holds items.
    for (quint16 no = 1; no <= 6; ++no)
        many.append(makeLine(no, no % 2 ? QStringLiteral("P1") : QStringLiteral("P2"), no, 1));
    for (int i = 10; i < 20; ++i)
        saveNew(QStringLiteral("A%1").arg(i), many);
    // Removing P3 and P4 leaves three items, and analyze table refreshes the statistics of both
    // tables before the audit runs.
    exec("delete from wz where PartNumber in ('P3','P4')");
    exec("analyze table wz, xsd");
    ASSERT_TRUE(KeepingAccount(dm, kDeliveryNote, QStringLiteral("A15"), &error)) << error.toStdString();
    // Counts the lines of A15 whose cost differs from their item's UnitPrice; 0 means every line
    // got its own item's price.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from xsd join wz using (PartNumber) where VoucherNO='A15' and"
                                    " (CostPrice<>UnitPrice or CostAmount<>UnitPrice*Quantity)")),
              QStringLiteral("0"));
    // Without bAutoCusPrice no customer price is remembered.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cus_wz")), QStringLiteral("0"));

    // A second audit, a delete and an edit of the audited note are refused; nothing changes.
    const QString audited = stored(QStringLiteral("A1"));
    // A second audit of A1 is refused with the number in quotes followed by the audited text.
    EXPECT_FALSE(KeepingAccount(dm, kDeliveryNote, QStringLiteral("A1"), &error));
    EXPECT_EQ(error, quoted(QStringLiteral("A1"), "VoucherKeepedAccount"));
    EXPECT_FALSE(DeleteVoucher(dm, kDeliveryNote, QStringLiteral("A1"), &error));
    EXPECT_EQ(error, StorageText(QStringLiteral("VoucherCannotBeDelete")));
    AXSCKD edit;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("A1"), edit));
    // Loading the audited note returns the cost the audit fixed: 7.25 × 2 = 14.5.
    EXPECT_DOUBLE_EQ(edit.XSDS[0].CostAmount, 14.5);
    EXPECT_EQ(edit.XSDHZ.KeepingAccountDate, QStringLiteral("2026-03-02 14:05:09"));
    edit.XSDS[0].Quantity = 1;
    EXPECT_FALSE(SaveXSCKD(dm, edit, false, &error));
    EXPECT_EQ(error, quoted(QStringLiteral("A1"), "VoucherKeepedAccount"));
    EXPECT_EQ(stored(QStringLiteral("A1")), audited);

    // An unknown number is refused with the not-exist text and is not reported as audited.
    EXPECT_FALSE(KeepingAccount(dm, kDeliveryNote, QStringLiteral("NOPE"), &error));
    EXPECT_EQ(error, quoted(QStringLiteral("NOPE"), "VoucherNotExist"));
    EXPECT_FALSE(IsVoucherKeepedAccount(dm, kDeliveryNote, QStringLiteral("NOPE")));
}

TEST_F(VoucherStorage, AuditRemembersCustomerPricesWhenAsked)
{
    Options().bAutoCusPrice = true;
    // Rows already exist for C1 and C2, so the audit's updates and inserts can be told apart from
    // the rows it must leave alone.
    exec("insert into cus_wz (CustomerNO, PartNumber, FCSalePrice, SalePrice) values"
         " (\"C1\", \"P1\", 5, 1), (\"C1\", \"P9\", 5, 9), (\"C2\", \"P1\", 5, 3)");
    // P1 twice: the later line's price is the one remembered.
    saveNew(QStringLiteral("A2"), {makeLine(1, QStringLiteral("P1"), 1, 12), makeLine(2, QStringLiteral("P2"), 1, 20),
                                   makeLine(3, QStringLiteral("P1"), 1, 13)});
    // A note without a customer still audits, but its P2 at 50 must not appear in cus_wz.
    AXSCKD withoutCustomer = makeNote(QStringLiteral("A3"), {makeLine(1, QStringLiteral("P2"), 1, 50)});
    withoutCustomer.XSDHZ.CustomerNo.clear();
    QString error;
    ASSERT_TRUE(SaveXSCKD(dm, withoutCustomer, true, &error)) << error.toStdString();

    ASSERT_TRUE(KeepingAccount(dm, kDeliveryNote, QStringLiteral("A2"), &error)) << error.toStdString();
    ASSERT_TRUE(KeepingAccount(dm, kDeliveryNote, QStringLiteral("A3"), &error)) << error.toStdString();
    // C1/P1 takes 13 from the later line and its FCSalePrice becomes 0. C1/P2 is added at 20.
    // C1/P9 and C2's row, which are not on the note, keep their values.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(concat(CustomerNO,'/',PartNumber,'=',SalePrice,'/',FCSalePrice)"
                                    " order by CustomerNO,PartNumber) from cus_wz")),
              QStringLiteral("C1/P1=13.00000000/0.00000000,C1/P2=20.00000000/0.00000000,"
                             "C1/P9=9.00000000/5.00000000,C2/P1=3.00000000/5.00000000"));
}

TEST_F(VoucherStorage, RightsAreCheckedByTheOperations)
{
    saveNew(QStringLiteral("G1"), threeLines());
    AXSCKD note;
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("G1"), note));
    const QString before = stored(QStringLiteral("G1"));
    const QString noRight = StorageText(QStringLiteral("NoRightPlsContactAdmin"));
    struct Case {
        const char* name;
        std::function<void(RecUSER&)> restrict;
        std::function<bool(QString*)> operation;
    } cases[] = {
        {"save without DraftSellingBill", [](RecUSER& u) { u.DraftSellingBill = false; },
         [&](QString* e) { return SaveXSCKD(dm, note, false, e); }},
        {"new note without DraftSellingBill", [](RecUSER& u) { u.DraftSellingBill = false; },
         [&](QString* e) {
             AXSCKD other = makeNote(QStringLiteral("G2"), threeLines());
             return SaveXSCKD(dm, other, true, e);
         }},
        {"delete without DraftSellingBill", [](RecUSER& u) { u.DraftSellingBill = false; },
         [&](QString* e) { return DeleteVoucher(dm, kDeliveryNote, QStringLiteral("G1"), e); }},
        {"audit without KeepingAccountsOfSBill", [](RecUSER& u) { u.KeepingAccountsOfSBill = false; },
         [&](QString* e) { return KeepingAccount(dm, kDeliveryNote, QStringLiteral("G1"), e); }},
        {"another operator's note, viewself, save", [](RecUSER& u) { u.UserName = QStringLiteral("bob"); u.viewself = true; },
         [&](QString* e) { return SaveXSCKD(dm, note, false, e); }},
        {"another operator's note, viewself, delete", [](RecUSER& u) { u.UserName = QStringLiteral("bob"); u.viewself = true; },
         [&](QString* e) { return DeleteVoucher(dm, kDeliveryNote, QStringLiteral("G1"), e); }},
        {"another operator's note, viewself, audit", [](RecUSER& u) { u.UserName = QStringLiteral("bob"); u.viewself = true; },
         [&](QString* e) { return KeepingAccount(dm, kDeliveryNote, QStringLiteral("G1"), e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from full rights and either removes one right or makes bob, with
        // viewself, act on alice's note. Every case must get the same refusal and change nothing.
        CurrentUser() = allRights(QStringLiteral("alice"));
        c.restrict(CurrentUser());
        QString error;
        EXPECT_FALSE(c.operation(&error));
        EXPECT_EQ(error, noRight);
        EXPECT_EQ(stored(QStringLiteral("G1")), before);
        // Only the new-note case tries G2, and it must never be created.
        EXPECT_FALSE(IsVoucherExist(dm, kDeliveryNote, QStringLiteral("G2")));
    }

    // viewself hides another operator's note from loading; one's own loads, whatever the case.
    CurrentUser() = allRights(QStringLiteral("bob"));
    CurrentUser().viewself = true;
    AXSCKD loaded = note;
    // A refused load clears the record, which held G1's data before the call.
    EXPECT_FALSE(GetAXSCKD(dm, QStringLiteral("G1"), loaded));
    EXPECT_TRUE(loaded.XSDHZ.VoucherNo.isEmpty());
    EXPECT_TRUE(loaded.XSDS.isEmpty());
    // The operator name is matched without regard to case, so ALICE loads alice's note.
    CurrentUser().UserName = QStringLiteral("ALICE");
    EXPECT_TRUE(GetAXSCKD(dm, QStringLiteral("G1"), loaded));
    EXPECT_EQ(loaded.XSDS.size(), 3);
}

TEST_F(VoucherStorage, DeleteRemovesNoteLinesAndAttachments)
{
    saveNew(QStringLiteral("D1"), threeLines());
    saveNew(QStringLiteral("D2"), threeLines());
    exec("insert into attachments_voucher (TableName, VoucherNO, FileName, FileBody) values"
         " (\"xsdhz\", \"D1\", \"a.pdf\", 0x01), (\"xsdhz\", \"D2\", \"b.pdf\", 0x02)");
    const QString d2 = stored(QStringLiteral("D2"));
    QString error;
    ASSERT_TRUE(DeleteVoucher(dm, kDeliveryNote, QStringLiteral("D1"), &error)) << error.toStdString();
    // stored also reads attachments, so an empty result shows that D1's header, lines and
    // attachment are all gone, while D2's stay.
    EXPECT_TRUE(stored(QStringLiteral("D1")).isEmpty());
    EXPECT_EQ(stored(QStringLiteral("D2")), d2);
    AXSCKD gone;
    EXPECT_FALSE(GetAXSCKD(dm, QStringLiteral("D1"), gone));
}

TEST_F(VoucherStorage, OperationsRefuseToNestInAnOpenTransaction)
{
    // note keeps the fingerprint of this save, which the later save inside the caller's
    // transaction relies on.
    AXSCKD note = saveNew(QStringLiteral("T1"), threeLines());
    const QString before = stored(QStringLiteral("T1"));
    const QString inTransaction = StorageText(QStringLiteral("InTransaction"));
    // An open transaction on the data module's connection makes each operation refuse rather than
    // nest inside it.
    dm.dmglobal.begin();
    QString error;
    EXPECT_FALSE(SaveXSCKD(dm, note, false, &error));
    EXPECT_EQ(error, inTransaction);
    EXPECT_FALSE(DeleteVoucher(dm, kDeliveryNote, QStringLiteral("T1"), &error));
    EXPECT_EQ(error, inTransaction);
    EXPECT_FALSE(KeepingAccount(dm, kDeliveryNote, QStringLiteral("T1"), &error));
    EXPECT_EQ(error, inTransaction);
    // The caller's own transaction is used when it says so, and left open.
    note.XSDHZ.Memo = QStringLiteral("外部事务");
    // The last argument lets SaveXSCKD write inside the caller's transaction, which it leaves
    // open.
    EXPECT_TRUE(SaveXSCKD(dm, note, false, &error, true)) << error.toStdString();
    EXPECT_TRUE(dm.dmglobal.inTransaction());
    // Rolling back the caller's transaction undoes the memo change, so the stored note is as it
    // was.
    dm.dmglobal.rollback();
    EXPECT_EQ(stored(QStringLiteral("T1")), before);

    // An empty number is refused when saving as new.
    AXSCKD empty = makeNote(QString(), threeLines());
    EXPECT_FALSE(SaveXSCKD(dm, empty, true, &error));
    EXPECT_EQ(error, StorageText(QStringLiteral("VoucherNOEmpty")));
}

TEST_F(VoucherStorage, ARefusalInTheCallersTransactionUndoesOnlyItsOwnWork)
{
    // The caller's transaction goes on after a refused save and is committed: the stored note must
    // be as it was, and the caller's own work kept.
    struct Case {
        const char* name;
        std::function<void(AXSCKD&)> edit;  // of the loaded note, before it is saved
        std::function<void()> meanwhile;     // elsewhere, after it was loaded
        QString refusal;
    } cases[] = {
        {"a line changed meanwhile", [](AXSCKD&) {},
         [&] { dm.ExecSQL(QStringLiteral("update xsd set Quantity=9 where VoucherNO='T2' and No=2")); },
         u'\'' + QStringLiteral("T2") + u'\'' + StorageText(QStringLiteral("VoucherChangedMeanwhile"))},
        {"a blocked item on line 3", [](AXSCKD& n) { n.XSDS[2].PartNumber = QStringLiteral("P3"); }, [] {},
         FormatText(StorageText(QStringLiteral("itemblocked")), {QStringLiteral("3"), QStringLiteral("P3")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case deletes T2 and saves it afresh, so one case's changes cannot carry into the
        // next.
        dm.ExecSQL(QStringLiteral("delete from xsd where VoucherNO='T2'"));
        dm.ExecSQL(QStringLiteral("delete from xsdhz where VoucherNO='T2'"));
        saveNew(QStringLiteral("T2"), threeLines());
        AXSCKD mine;
        ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("T2"), mine));
        // The change elsewhere happens after the load and before the snapshot, so the snapshot
        // includes it and the refused save must keep it.
        c.meanwhile();
        const QString before = stored(QStringLiteral("T2"));
        c.edit(mine);
        mine.XSDHZ.Memo = QStringLiteral("外部事务");

        dm.dmglobal.begin();
        dm.dmglobal.exec(QStringLiteral("update customer set Memo='the caller' where CustomerNO='C1'"));
        QString error;
        // The save runs in the caller's transaction. Its refusal must undo its own writes but
        // leave the transaction open and the caller's customer update in place.
        EXPECT_FALSE(SaveXSCKD(dm, mine, false, &error, true));
        EXPECT_EQ(error, c.refusal);
        ASSERT_TRUE(dm.dmglobal.inTransaction());
        // Committing after the refusal shows that none of the save's writes remained in the
        // transaction.
        dm.dmglobal.commit();
        EXPECT_EQ(stored(QStringLiteral("T2")), before);
        EXPECT_EQ(dm.dmglobal.scalar(QStringLiteral("select Memo from customer where CustomerNO='C1'")),
                  QStringLiteral("the caller"));
    }
}

TEST_F(VoucherStorage, NotesAreFoundByPositionInEntryOrder)
{
    // Entered out of number order; two in the same second are ordered by number.
    const struct {
        const char* number;
        const char* entered;
    } notes[] = {{"N3", "2026-01-01 8:00:00"}, {"N1", "2026-01-02 8:00:00"}, {"N2", "2026-01-02 8:00:00"}};
    // N3 is entered first though its number sorts last; N1 and N2 share the same second.
    for (const auto& n : notes) {
        AXSCKD note = makeNote(QString::fromLatin1(n.number), threeLines());
        note.XSDHZ.OperatDate = QString::fromLatin1(n.entered);
        QString error;
        ASSERT_TRUE(SaveXSCKD(dm, note, true, &error)) << error.toStdString();
    }
    // Positions are zero-based, ordered by entry time and then by number. A position past the end
    // or a negative one gives an empty number.
    EXPECT_EQ(GetVoucherNOByRecordNO(dm, 0), QStringLiteral("N3"));
    EXPECT_EQ(GetVoucherNOByRecordNO(dm, 1), QStringLiteral("N1"));
    EXPECT_EQ(GetVoucherNOByRecordNO(dm, 2), QStringLiteral("N2"));
    EXPECT_TRUE(GetVoucherNOByRecordNO(dm, 3).isEmpty());
    EXPECT_TRUE(GetVoucherNOByRecordNO(dm, -1).isEmpty());
    AXSCKD note;
    // The qint64 overload loads by position; when it fails it leaves the record's number empty.
    ASSERT_TRUE(GetAXSCKD(dm, qint64(2), note));
    EXPECT_EQ(note.XSDHZ.VoucherNo, QStringLiteral("N2"));
    EXPECT_FALSE(GetAXSCKD(dm, qint64(3), note));
    EXPECT_TRUE(note.XSDHZ.VoucherNo.isEmpty());
    // An empty number loads nothing.
    EXPECT_FALSE(GetAXSCKD(dm, QString(), note));

    // A note without lines exists and loads.
    AXSCKD bare = makeNote(QStringLiteral("N4"), {});
    QString error;
    ASSERT_TRUE(SaveXSCKD(dm, bare, true, &error)) << error.toStdString();
    EXPECT_TRUE(IsVoucherExist(dm, kDeliveryNote, QStringLiteral("N4")));
    ASSERT_TRUE(GetAXSCKD(dm, QStringLiteral("N4"), note));
    EXPECT_TRUE(note.XSDS.isEmpty());
    // The fingerprint of a note with no lines also survives the round trip.
    EXPECT_EQ(note.StoredFingerprint, bare.StoredFingerprint);
}
