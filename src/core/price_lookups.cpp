// Special prices of an item: the customer's remembered price, the price for a way of sale and the
// quantity promotion. Each gives true with (foreign-currency price, price) when a row is found.
#include "core/data_module.h"

#include "core/db/sql.h"
#include "core/log.h"
#include "core/number_text.h"

namespace {

bool readPrices(db::ResultSet& rs, double* fcPrice, double* price)
{
    if (!rs.next())
        return false;
    if (fcPrice)
        *fcPrice = rs.toDouble(0);
    if (price)
        *price = rs.toDouble(1);
    return true;
}

}  // namespace

// Database errors reach the caller.
bool TDM::GetCus_Price(const QString& customerNo, const QString& partNumber, double* fcPrice, double* price)
{
    db::ResultSet rs = dmglobal.query(QStringLiteral("select FCSalePrice,SalePrice from cus_wz where CustomerNo=")
                                      + db::sql::text(dmglobal, customerNo) + QStringLiteral(" and partnumber=")
                                      + db::sql::text(dmglobal, partNumber));
    return readPrices(rs, fcPrice, price);
}

// Database errors reach the caller.
bool TDM::GetSaleTypePrice(const QString& partNumber, const QString& wayOfSale, double* fcPrice, double* price)
{
    db::ResultSet rs = dmglobal.query(QStringLiteral("select FCSalePrice,SalePrice from xsfs_wz where partnumber=")
                                      + db::sql::text(dmglobal, partNumber) + QStringLiteral(" and WayOfSale=")
                                      + db::sql::text(dmglobal, wayOfSale));
    return readPrices(rs, fcPrice, price);
}

// The promotion of the given type valid on the server's current date (a missing date limits
// nothing) whose minimum quantity is the largest one not above `quantity`. A database error is logged and gives false.
bool TDM::GetPromotionPrice(const QString& partNumber, const QString& type, double quantity, double* fcPrice,
                            double* price)
{
    try {
        db::ResultSet rs = dmglobal.query(
            QStringLiteral("select fcprice,price from promotion_wz where partnumber=") + db::sql::text(dmglobal, partNumber)
            + QStringLiteral(" and promotiontype=") + db::sql::text(dmglobal, type) + QStringLiteral(" and ")
            + db::sql::number(quantity, 2)
            // A promotion saved without a start or an end date is open on that side (the item
            // editor stores a missing date as NULL, which "between" would never match).
            + QStringLiteral(">=qty and (promotionfrom is null or date(now())>=promotionfrom)"
                             " and (promotionend is null or date(now())<=promotionend) order by qty desc limit 0,1"));
        return readPrices(rs, fcPrice, price);
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetPromotionPrice ") + e.message());
        return false;
    }
}
