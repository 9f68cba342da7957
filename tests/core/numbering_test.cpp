#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/user_messages.h"
#include "language/language.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A company database with the data module connected to it through stock.ini.
class NumberingDb : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        Options() = ProcessOptions{};
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58));
        SetMessageHandler([this](MessageKind kind, const QString& title, const QString& text) {
            messages.append({kind, title + u'|' + text});
            return true;
        });
    }
    void TearDown() override
    {
        SetMessageHandler(nullptr);
        SetDM(nullptr);
    }

    void exec(const QString& sql) { company.connection().exec(sql); }
    // Delivery-note headers with the given numbers, entered one minute apart in list order.
    void addNotes(const QStringList& numbers)
    {
        for (const QString& no : numbers)
            exec(QStringLiteral("insert into xsdhz (VoucherNO, OperatDate) values (\"%1\", '2026-12-01' + interval %2 minute)")
                     .arg(company.connection().escape(no))
                     .arg(noteCount++));
    }
    bool logMentions(const QString& text)
    {
        QFile log(LogFilePath());
        return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
    }

    QList<QPair<MessageKind, QString>> messages;
    int noteCount = 0;
};

}  // namespace

TEST_F(NumberingDb, NewNumberOfAColumn)
{
    // xsdhz.VoucherNO is varchar(12), customer.CustomerNO varchar(6).
    struct Case {
        const char* name;
        QStringList stored;
        bool fixed;
        QString head;
        QString expected;
    } cases[] = {
        {"empty table, head", {}, true, QStringLiteral("20261213"), QStringLiteral("202612130001")},
        {"empty table, no head", {}, true, QString(), QStringLiteral("000000000001")},
        {"highest serial of the head",
         {QStringLiteral("202612130007"), QStringLiteral("202612130012"), QStringLiteral("202612140099")},
         true, QStringLiteral("20261213"), QStringLiteral("202612130013")},
        // Shorter or longer than the column, or a serial that is no number: not counted.
        {"codes of another shape",
         {QStringLiteral("202612130003"), QStringLiteral("20261213999"), QStringLiteral("2026121399"),
          QStringLiteral("20261213ABCD"), QStringLiteral("X02612139999")},
         true, QStringLiteral("20261213"), QStringLiteral("202612130004")},
        // A serial after a sign or a blank is no number either (the server's cast would read
        // "-002" as 2^64 - 2 and propose a number of 28 characters).
        {"signed serials",
         {QStringLiteral("202612130003"), QStringLiteral("20261213-002"), QStringLiteral("20261213+009"),
          QStringLiteral("20261213 008")},
         true, QStringLiteral("20261213"), QStringLiteral("202612130004")},
        {"no head: only codes of the full width",
         {QStringLiteral("000000000041"), QStringLiteral("99999"), QStringLiteral("A00000000077")},
         true, QString(), QStringLiteral("000000000042")},
        {"head as long as the column", {QStringLiteral("ABCDEFGHIJKL")}, true, QStringLiteral("ABCDEFGHIJKL"),
         QStringLiteral("ABCDEFGHIJKL1")},
        {"head longer than the column", {}, true, QStringLiteral("ABCDEFGHIJKLMN"), QStringLiteral("ABCDEFGHIJKLMN1")},
        {"variable length, no head", {QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("C50")}, false,
         QString(), QStringLiteral("13")},
        {"variable length, head",
         {QStringLiteral("A7"), QStringLiteral("A0000000012"), QStringLiteral("AB90"), QStringLiteral("B95")}, false,
         QStringLiteral("A"), QStringLiteral("A13")},
        // Quotes, backslash and LIKE wildcards in a head are plain characters.
        {"awkward head",
         {QStringLiteral("%_\"\\'0000009"), QStringLiteral("ab\"\\'0000042"), QStringLiteral("%_\"\\x0000050")}, true,
         QStringLiteral("%_\"\\'"), QStringLiteral("%_\"\\'0000010")},
        // A Chinese head: the width counts characters, not bytes.
        {"Chinese head", {QStringLiteral("销售0000000041")}, true, QStringLiteral("销售"), QStringLiteral("销售0000000042")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from xsdhz"));
        addNotes(c.stored);
        EXPECT_EQ(dm.GetNewNO(QStringLiteral("xsdhz"), QStringLiteral("VoucherNO"), c.fixed, c.head), c.expected);
    }

    exec(QStringLiteral("insert into customer (CustomerNO) values ('000009'), ('C00020'), ('12')"));
    EXPECT_EQ(dm.GetNewNO(QStringLiteral("customer"), QStringLiteral("CustomerNO"), true, QString()), QStringLiteral("000010"));
    exec(QStringLiteral("insert into customer (CustomerNO) values ('-00001')"));
    EXPECT_EQ(dm.GetNewNO(QStringLiteral("customer"), QStringLiteral("CustomerNO"), true, QString()), QStringLiteral("000010"));
    // A serial that outgrows the width is not cut.
    exec(QStringLiteral("delete from xsdhz"));
    addNotes({QStringLiteral("N99999999999")});
    EXPECT_EQ(dm.GetNewNO(QStringLiteral("xsdhz"), QStringLiteral("VoucherNO"), true, QStringLiteral("N")),
              QStringLiteral("N100000000000"));

    // A serial beyond the largest 64-bit number counts on from that number instead of starting
    // again at 1.
    exec(QStringLiteral("delete from xsdhz"));
    exec(QStringLiteral("alter table xsdhz modify VoucherNO varchar(40) not null default ''"));
    addNotes({QStringLiteral("N0000000001"), QStringLiteral("N99999999999999999999999")});
    EXPECT_EQ(dm.GetNewNO(QStringLiteral("xsdhz"), QStringLiteral("VoucherNO"), false, QStringLiteral("N")),
              QStringLiteral("N18446744073709551616"));
}

TEST(NumberingSerial, SuccessorOfTheLastNumberInACode)
{
    struct Case {
        QString seed;
        QString expected;
    } cases[] = {
        {QStringLiteral("A0099"), QStringLiteral("A0100")},
        {QStringLiteral("X9"), QStringLiteral("X10")},
        {QStringLiteral("2024-007-B"), QStringLiteral("2024-008-B")},
        {QStringLiteral("99"), QStringLiteral("100")},
        {QStringLiteral("A1B2C"), QStringLiteral("A1B3C")},
        {QStringLiteral("ABC"), QString()},
        {QString(), QString()},
        {QStringLiteral("送货单１２"), QString()},  // full-width digits are not digits of a code
        {QStringLiteral("20261213000099"), QStringLiteral("20261213000100")},  // beyond 32 bits
        {QStringLiteral("SN9223372036854775807"), QStringLiteral("SN9223372036854775808")},  // beyond 63 bits
        {QStringLiteral("SN99999999999999999999X"), QStringLiteral("SN100000000000000000000X")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDM::GetNewSN(c.seed), c.expected) << c.seed.toStdString();
}

TEST_F(NumberingDb, DeliveryNoteNumberInEveryModeAcrossADayChange)
{
    const QDateTime evening(QDate(2026, 12, 13), QTime(23, 59, 58));
    const QDateTime nextMorning(QDate(2026, 12, 14), QTime(0, 0, 1));
    Options().AutoVoucherPrefix_XSCKD = QStringLiteral("XS");
    Options().AutoVoucherPrefix1_XSCKD = QStringLiteral("SH");
    struct Step {
        int configured;   // AutoVoucherNO_XSCKD
        QDateTime date;
        QString expected;  // GetNewDJBH(7, -1); stored afterwards when not empty
    } steps[] = {
        {1, evening, QStringLiteral("202612130001")},
        {1, evening, QStringLiteral("202612130002")},
        {1, nextMorning, QStringLiteral("202612140001")},
        {1, nextMorning, QStringLiteral("202612140002")},
        {3, evening, QStringLiteral("XS0000000001")},
        {3, nextMorning, QStringLiteral("XS0000000002")},
        {4, evening, QStringLiteral("SH2026121301")},
        {4, evening, QStringLiteral("SH2026121302")},
        {4, nextMorning, QStringLiteral("SH2026121401")},
        {1, nextMorning, QStringLiteral("202612140003")},
        {0, nextMorning, QString()},
        {7, nextMorning, QString()},
    };
    for (const Step& s : steps) {
        Options().AutoVoucherNO_XSCKD = s.configured;
        BusinessDate() = s.date;
        const QString number = dm.GetNewDJBH(kDeliveryNote, -1);
        EXPECT_EQ(number, s.expected) << "mode " << s.configured << " at " << s.date.toString().toStdString();
        if (!number.isEmpty())
            addNotes({number});
    }
    // An explicit mode wins over the configured one; other voucher kinds have no configured mode.
    Options().AutoVoucherNO_XSCKD = 0;
    EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, 3), QStringLiteral("XS0000000003"));
    Options().AutoVoucherNO_XSCKD = 1;
    EXPECT_EQ(dm.GetNewDJBH(8, -1), QString());

    // A widened column widens the serial; numbers of the old width no longer count.
    exec(QStringLiteral("alter table xsdhz modify VoucherNO varchar(14) not null default ''"));
    EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, 1), QStringLiteral("20261214000001"));
    addNotes({QStringLiteral("20261214000009")});
    EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, 1), QStringLiteral("20261214000010"));
}

TEST_F(NumberingDb, DeliveryNoteNumberFollowingTheLastEnteredNote)
{
    EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, 2), QString());  // no notes: the user types one
    // The most recently entered note counts, not the highest number.
    addNotes({QStringLiteral("B-0100"), QStringLiteral("A-0009")});
    EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, 2), QStringLiteral("A-0010"));
    addNotes({QStringLiteral("NO-NUMBER")});
    EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, 2), QString());

    // A database error is logged and gives no number.
    exec(QStringLiteral("drop table xsdhz"));
    for (int mode : {1, 2, 3, 4})
        EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, mode), QString()) << mode;
    EXPECT_TRUE(logMentions(QStringLiteral("TDM.GetNewDJBH ")));
}

// Two workstations saving in the same second give notes with the same OperatDate; the number
// of the latest note must not depend on the order the server happens to return them in, or the
// proposal repeats a number in use. Among equal times the highest number counts.
TEST_F(NumberingDb, DeliveryNoteNumberAfterNotesSavedInTheSameSecond)
{
    // Company databases made by the earlier program keep their tables in MyISAM, where rows of
    // equal time come back in the order they were written (or wherever a freed row was reused),
    // not in number order.
    exec(QStringLiteral("alter table xsdhz engine=MyISAM"));
    addNotes({QStringLiteral("Z-9999")});  // an earlier note
    const QStringList sameSecond = {QStringLiteral("A-0007"), QStringLiteral("A-0012"), QStringLiteral("A-0001"),
                                    QStringLiteral("A-0010"), QStringLiteral("A-0003"), QStringLiteral("A-0011"),
                                    QStringLiteral("A-0005"), QStringLiteral("A-0002"), QStringLiteral("A-0009"),
                                    QStringLiteral("A-0004"), QStringLiteral("A-0008"), QStringLiteral("A-0006")};
    for (const QString& no : sameSecond) {
        exec(QStringLiteral("insert into xsdhz (VoucherNO, OperatDate) values (\"%1\", '2026-12-01 10:00:00')").arg(no));
        // Every proposal is a number that is not in use yet.
        const QString proposal = dm.GetNewDJBH(kDeliveryNote, 2);
        EXPECT_EQ(company.connection().scalar(
                      QStringLiteral("select count(*) from xsdhz where VoucherNO=\"%1\"").arg(proposal)).toInt(), 0)
            << proposal.toStdString() << " after " << no.toStdString();
    }
    EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, 2), QStringLiteral("A-0013"));
}

// Numbers without leading zeros: among notes of the same second the text order puts A-9 after
// A-10, whose successor A-10 is in use. The proposal continues the highest number of that second.
TEST_F(NumberingDb, DeliveryNoteNumberAfterUnpaddedNotesOfTheSameSecond)
{
    struct Case {
        const char* name;
        QStringList sameSecond;
        QString expected;
    } cases[] = {
        {"nine and ten", {QStringLiteral("A-9"), QStringLiteral("A-10")}, QStringLiteral("A-11")},
        {"ninety-nine and a hundred", {QStringLiteral("99"), QStringLiteral("100"), QStringLiteral("98")}, QStringLiteral("101")},
        {"letters after the number", {QStringLiteral("N9X"), QStringLiteral("N10X")}, QStringLiteral("N11X")},
        {"one note", {QStringLiteral("A-9")}, QStringLiteral("A-10")},
        {"padded", {QStringLiteral("A-0009"), QStringLiteral("A-0010")}, QStringLiteral("A-0011")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from xsdhz"));
        addNotes({QStringLiteral("Z-9999")});  // an earlier note
        for (const QString& no : c.sameSecond)
            exec(QStringLiteral("insert into xsdhz (VoucherNO, OperatDate) values (\"%1\", '2026-12-01 10:00:00')").arg(no));
        EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, 2), c.expected);
    }
    // Notes without a time at all: the last of them by number, as before.
    exec(QStringLiteral("delete from xsdhz"));
    exec(QStringLiteral("insert into xsdhz (VoucherNO, OperatDate) values ('B-7', null), ('B-6', null)"));
    EXPECT_EQ(dm.GetNewDJBH(kDeliveryNote, 2), QStringLiteral("B-8"));
}

TEST_F(NumberingDb, NextFreeChildClassCode)
{
    exec(QStringLiteral("insert into fl values ('0100000000','a'),('0200000000','b'),"
                        "('0101000000','aa'),('0101010000','aaa'),('0101010100','aaaa'),('0101010101','aaaaa'),"
                        "('0101010103','aaaac')"));
    exec(QStringLiteral("insert into dqfl values ('0100000000','华北'),('0300000000','华南')"));
    exec(QStringLiteral("insert into dqfl_cus values ('0500000000','华东'),('0501000000','上海')"));
    struct Case {
        const char* table;
        const char* parent;
        const char* expected;
    } cases[] = {
        {"fl", "0000000000", "0300000000"},
        {"fl", "0100000000", "0102000000"},
        {"fl", "0200000000", "0201000000"},
        {"fl", "0101000000", "0101020000"},
        {"fl", "0101010000", "0101010200"},
        {"fl", "0101010100", "0101010102"},
        {"fl", "0101010101", ""},  // fifth level: no children
        {"dqfl", "0000000000", "0200000000"},
        {"dqfl_cus", "0500000000", "0502000000"},
        {"wz", "0000000000", ""},  // not a class table
    };
    for (const Case& c : cases)
        EXPECT_EQ(dm.GetNewChildCode(QLatin1String(c.table), QLatin1String(c.parent)), QLatin1String(c.expected))
            << c.table << " " << c.parent;
    EXPECT_TRUE(messages.isEmpty());

    // All 99 children taken: the user is told and no code comes back.
    exec(QStringLiteral("insert into dqfl select concat('03', lpad(seq, 2, '0'), '000000'), 'x' from seq_1_to_99"));
    EXPECT_EQ(dm.GetNewChildCode(QStringLiteral("dqfl"), QStringLiteral("0300000000")), QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MessageKind::Information);
    EXPECT_EQ(messages[0].second, TextByKey(QStringLiteral("MTInformation")) + u'|' + TextByKey(QStringLiteral("MaxClassIs99")));
    EXPECT_FALSE(TextByKey(QStringLiteral("MaxClassIs99")).isEmpty());

    exec(QStringLiteral("drop table dqfl_cus"));
    EXPECT_EQ(dm.GetNewChildCode(QStringLiteral("dqfl_cus"), QStringLiteral("0000000000")), QString());
    EXPECT_TRUE(logMentions(QStringLiteral("TDM.GetNewChildCode ")));
}

TEST_F(NumberingDb, SpecialPrices)
{
    exec(QStringLiteral("insert into cus_wz (CustomerNO, PartNumber, FCSalePrice, SalePrice) values ('C1', 'P1', 1.5, 10.25)"));
    exec(QStringLiteral("insert into xsfs_wz (PartNumber, WayOfSale, FCSalePrice, SalePrice) values ('P1', '批发', 2.5, 20.5)"));
    exec(QStringLiteral(
        "insert into promotion_wz (PartNumber, qty, fcprice, price, promotionfrom, promotionend, promotiontype) values"
        " ('P1', 10, 0.9, 9, curdate() - interval 1 day, curdate() + interval 1 day, '批发'),"
        " ('P1', 50, 0.8, 8, curdate(), curdate(), '批发'),"
        " ('P1', 100, 0.7, 7, curdate() - interval 9 day, curdate() + interval 9 day, '批发'),"
        " ('P1', 20, 0.1, 1, curdate() - interval 9 day, curdate() - interval 1 day, '批发'),"
        " ('P1', 30, 0.2, 2, curdate() + interval 1 day, curdate() + interval 9 day, '批发'),"
        " ('P1', 5, 0.5, 5, curdate(), curdate(), '零售'),"
        // A missing date is open on its side: saved without dates, a promotion always counts.
        " ('P1', 5, 0.6, 6, NULL, NULL, '开放'),"
        " ('P1', 6, 0.6, 5.8, curdate() + interval 1 day, NULL, '开放'),"
        " ('P1', 8, 0.6, 5.5, NULL, curdate() - interval 1 day, '开放')"));

    double fc = -1, price = -1;
    EXPECT_TRUE(dm.GetCus_Price(QStringLiteral("C1"), QStringLiteral("P1"), &fc, &price));
    EXPECT_DOUBLE_EQ(fc, 1.5);
    EXPECT_DOUBLE_EQ(price, 10.25);
    EXPECT_FALSE(dm.GetCus_Price(QStringLiteral("C2"), QStringLiteral("P1"), &fc, &price));
    EXPECT_FALSE(dm.GetCus_Price(QStringLiteral("C1\" or \"1\"=\"1"), QStringLiteral("P1"), &fc, &price));
    EXPECT_TRUE(dm.GetSaleTypePrice(QStringLiteral("P1"), QStringLiteral("批发"), &fc, &price));
    EXPECT_DOUBLE_EQ(fc, 2.5);
    EXPECT_DOUBLE_EQ(price, 20.5);
    EXPECT_FALSE(dm.GetSaleTypePrice(QStringLiteral("P1"), QStringLiteral("零售"), &fc, &price));

    // The valid promotion with the highest minimum quantity not above the quantity; expired and
    // future ones never count, one without dates always does. The quantity is compared with two decimals.
    struct Case {
        const char* type;
        double quantity;
        double expected;  // price, 0 = none
    } cases[] = {
        {"批发", 9.99, 0}, {"批发", 10, 9}, {"批发", 25, 9}, {"批发", 35, 9}, {"批发", 49.99, 9}, {"批发", 49.999, 8},
        {"批发", 50, 8},   {"批发", 99, 8}, {"批发", 1e6, 7}, {"零售", 5, 5},   {"团购", 1e6, 0},
        {"开放", 4, 0},    {"开放", 9, 6},
    };
    for (const Case& c : cases) {
        price = -1;
        const bool found = dm.GetPromotionPrice(QStringLiteral("P1"), QString::fromUtf8(c.type), c.quantity, &fc, &price);
        EXPECT_EQ(found, c.expected != 0) << c.type << " " << c.quantity;
        if (found) {
            EXPECT_DOUBLE_EQ(price, c.expected) << c.type << " " << c.quantity;
        }
    }

    // Errors: the promotion is logged and absent; the other two reach the caller.
    exec(QStringLiteral("drop table promotion_wz"));
    exec(QStringLiteral("drop table cus_wz"));
    EXPECT_FALSE(dm.GetPromotionPrice(QStringLiteral("P1"), QStringLiteral("批发"), 10, &fc, &price));
    EXPECT_TRUE(logMentions(QStringLiteral("TDM.GetPromotionPrice ")));
    EXPECT_THROW(dm.GetCus_Price(QStringLiteral("C1"), QStringLiteral("P1"), &fc, &price), db::DbError);
}
