// The statements of an item's price histories on a real database: the item's rows oldest first,
// none for an item without changes, and an error (not an empty history) when the history cannot
// be read.
#include "core/db/connection.h"
#include "support/test_env.h"
#include "vouchers/price_history.h"

#include <gtest/gtest.h>

namespace {

QStringList rowsOf(db::Connection& c, const QString& sql)
{
    QStringList out;
    db::ResultSet rs = c.query(sql);
    while (rs.next())
        out.append(rs.text(0).left(10) + u' ' + QString::number(rs.toDouble(1)) + u' ' + QString::number(rs.toDouble(2)));
    return out;
}

}  // namespace

TEST(PriceHistory, RowsOfOneItemOldestFirstNoneForOthersAndErrorsStayErrors)
{
    testenv::ScratchDatabase company;
    db::Connection& c = company.connection();
    c.exec(QStringLiteral("insert into saleprice_his (partnumber, ModifyDate, SalePrice, rate) values"
                          " ('P1','2017-05-02',10,-3),('P1','2017-05-01',12,5),('P2','2017-05-03',77,1),"
                          " ('A''B\"C\\\\','2017-05-04',5,0)"));
    c.exec(QStringLiteral("insert into unitprice_his (partnumber, ModifyDate, UnitPrice, rate) values ('P1','2017-04-01',8,-2)"));

    const struct {
        PriceHistoryKind kind;
        const char* partNumber;
        QStringList rows;
    } cases[] = {
        {PriceHistoryKind::Sale, "P1", {"2017-05-01 12 5", "2017-05-02 10 -3"}},
        {PriceHistoryKind::Purchase, "P1", {"2017-04-01 8 -2"}},
        {PriceHistoryKind::Purchase, "P2", {}},
        {PriceHistoryKind::Sale, "A'B\"C\\", {"2017-05-04 5 0"}},
        {PriceHistoryKind::Sale, "P1\" or \"1\"=\"1", {}},
        {PriceHistoryKind::Sale, "", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.partNumber);
        const QString sql = PriceHistoryQuery(c, k.kind, QString::fromUtf8(k.partNumber));
        EXPECT_EQ(rowsOf(c, sql), k.rows);
    }
    EXPECT_EQ(PriceHistoryPriceColumn(PriceHistoryKind::Sale), QStringLiteral("SalePrice"));
    EXPECT_EQ(PriceHistoryPriceColumn(PriceHistoryKind::Purchase), QStringLiteral("UnitPrice"));

    // Without the history table the statement fails; it does not read as "no changes".
    c.exec(QStringLiteral("drop table unitprice_his"));
    EXPECT_THROW(rowsOf(c, PriceHistoryQuery(c, PriceHistoryKind::Purchase, QStringLiteral("P1"))), db::DbError);
}
