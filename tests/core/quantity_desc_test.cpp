#include "core/data_module.h"
#include "core/session.h"
#include "core/settings.h"
#include "support/test_env.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Items with unit chains (largest unit first; TransRate = units of the next row in one of this row).
class QuantityDescDb : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
        db::Connection& c = company.connection();
        c.exec(QStringLiteral(
            "insert into wz (PartNumber, Unit, QtyDescMode, CSize, BSize, GrossWeight, NetWeight) values"
            " ('BOX', '个', 0, 0, 0, 0, 0), ('CASE3', '盒', 0, 0, 0, 0, 0), ('BIGMAIN', '箱', 1, 0, 0, 0, 0),"
            " ('PLAIN', 'kg', 0, 0, 0, 0, 0), ('ZERO', '个', 0, 0, 0, 0, 0), ('NEG', '个', 0, 0, 0, 0, 0),"
            " ('ZEROMAIN', '箱', 1, 0, 0, 0, 0), ('NOFLAG', '个', 0, 0, 0, 0, 0),"
            " ('T1', '个', 0, 0.5, 0.25, 2, 1.5), ('T2', '个', 0, 1.25, 0, 0.333, 0)"));
        // (part, ID, MainUOM, MainDescUOM, name, TransRate)
        c.exec(QStringLiteral(
            "insert into uomtrans (PartNumber, ID, MainUOM, MainDescUOM, UOMDescribe, TransRate) values"
            " ('BOX', 1, 0, 1, '箱', 12), ('BOX', 2, 1, 0, '个', 1),"
            " ('CASE3', 1, 0, 0, '箱', 10), ('CASE3', 2, 1, 1, '盒', 12), ('CASE3', 3, 0, 0, '个', 1),"
            " ('BIGMAIN', 1, 1, 0, '箱', 12), ('BIGMAIN', 2, 0, 1, '个', 1),"
            " ('ZERO', 1, 0, 0, '箱', 0), ('ZERO', 2, 1, 0, '个', 1),"
            " ('NEG', 1, 0, 0, '箱', -12), ('NEG', 2, 1, 0, '个', 1),"
            " ('ZEROMAIN', 1, 1, 0, '箱', 0), ('ZEROMAIN', 2, 0, 1, '个', 1),"
            " ('NOFLAG', 1, 0, 0, '箱', 12), ('NOFLAG', 2, 0, 0, '个', 1)"));
    }
    void TearDown() override { SetDM(nullptr); }
};

}  // namespace

TEST_F(QuantityDescDb, DescriptionsInOneOrSeveralUnits)
{
    struct Case {
        const char* part;
        double quantity;
        const char* unit;  // "" = the item's unit and mode
        int mode;
        int decimals;      // FormatQTYDESCFloat
        const char* expected;
    } cases[] = {
        // Box of 12 pieces, counted in pieces.
        {"BOX", 30, "", -1, 0, "2箱6个"},
        {"BOX", 24, "", -1, 0, "2箱"},
        {"BOX", 5, "", -1, 0, "5个"},
        {"BOX", -30, "", -1, 0, "-2箱-6个"},
        {"BOX", -24, "", -1, 0, "-2箱"},
        {"BOX", 30.5, "", -1, 2, "2.00箱6.50个"},
        {"BOX", 0, "", -1, 0, ""},
        {"BOX", 1e-11, "", -1, 0, ""},
        // A remainder that shows as a whole box with the quantity decimals is a whole box.
        {"BOX", 23.999999, "", -1, 0, "2箱"},
        // Huge quantities take no time.
        {"BOX", 1e15, "", -1, 0, "83333333333333箱4个"},
        // Three units, counted in the middle one: down to pieces, then up again.
        {"CASE3", 25, "", -1, 0, "2箱5盒"},
        {"CASE3", 2.5, "", -1, 0, "2盒6个"},
        // One unit: towards the larger description unit, towards the smaller one, and the same unit.
        {"BOX", 30, "个", 1, 2, "2.50箱"},
        {"BOX", -30, "个", 1, 2, "-2.50箱"},
        {"BIGMAIN", 2, "", -1, 2, "24.00个"},
        {"CASE3", -3.5, "盒", 1, 2, "-3.50盒"},
        // No unit chain: the quantity and the unit, the caller's when given.
        {"PLAIN", 3.25, "", -1, 2, "3.25kg"},
        {"PLAIN", -3.25, "", -1, 2, "-3.25kg"},
        {"PLAIN", 3.5, "件", 0, 1, "3.5件"},
        {"NONE", 4, "米", -1, 0, "4米"},
        // No flagged rows: counted in the smallest unit, described in it.
        {"NOFLAG", 30, "", -1, 0, "2箱6个"},
        {"NOFLAG", 30, "个", 1, 0, "30个"},
        // A rate of 0 or below converts nothing: the quantity stays in the unit it has.
        {"ZERO", 30, "", -1, 0, "30个"},
        {"NEG", 30, "", -1, 0, "30个"},
        {"NEG", -30, "", -1, 0, "-30个"},
        {"ZEROMAIN", 3, "", -1, 2, "3.00箱"},
        {"ZEROMAIN", 3, "箱", 0, 0, "3箱"},
    };
    for (const Case& c : cases) {
        Options().FormatQTYDESCFloat = c.decimals;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(dm.GetQtyDesc(QString::fromUtf8(c.part), c.quantity, QString::fromUtf8(c.unit), c.mode),
                  QString::fromUtf8(c.expected))
            << c.part << " " << c.quantity << " mode " << c.mode;
        EXPECT_LT(timer.elapsed(), 1000) << c.part << " " << c.quantity;
    }
}

TEST_F(QuantityDescDb, VolumeAndWeightTotalsOfANote)
{
    company.connection().exec(QStringLiteral(
        "insert into xsd (VoucherNO, No, PartNumber, Quantity) values ('N1', 1, 'T1', 2), ('N1', 2, 'T2', 4),"
        " ('N2', 1, 'T2', 3)"));
    Options().FormatSizeFloat = 3;
    Options().FormatWeightFloat = 2;
    struct Case {
        const char* note;
        const char* csize;
        const char* bsize;
        const char* gross;
        const char* net;
    } cases[] = {
        {"N1", "6.000", "0.500", "5.33", "3.00"},
        {"N2", "3.750", "", "1.00", ""},  // zero sums are empty
        {"N9", "", "", "", ""},            // no lines
        {"N1\" or \"1\"=\"1", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const QString no = QString::fromUtf8(c.note);
        EXPECT_EQ(dm.GetTotalCSize(no), QString::fromUtf8(c.csize)) << c.note;
        EXPECT_EQ(dm.GetTotalBSize(no, kDeliveryNote), QString::fromUtf8(c.bsize)) << c.note;
        EXPECT_EQ(dm.GetTotalGrossWeight(no), QString::fromUtf8(c.gross)) << c.note;
        EXPECT_EQ(dm.GetTotalNetWeight(no), QString::fromUtf8(c.net)) << c.note;
    }
}
