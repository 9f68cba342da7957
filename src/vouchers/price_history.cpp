/*
 * Builds the statement that lists one item's price changes: the kind picks both the history table
 * and its price column, and the part number is escaped for the connection before it goes into the
 * text.
 */
#include "vouchers/price_history.h"

#include "core/db/connection.h"
#include "core/db/sql.h"

namespace {

QString historyTable(PriceHistoryKind kind)
{
    return kind == PriceHistoryKind::Purchase ? QStringLiteral("unitprice_his") : QStringLiteral("saleprice_his");
}

}  // namespace

QString PriceHistoryPriceColumn(PriceHistoryKind kind)
{
    return kind == PriceHistoryKind::Purchase ? QStringLiteral("UnitPrice") : QStringLiteral("SalePrice");
}

QString PriceHistoryQuery(const db::Connection& connection, PriceHistoryKind kind, const QString& partNumber)
{
    return QStringLiteral("select ModifyDate,%1,rate from %2 where partnumber=%3 order by ModifyDate,ID")
        .arg(PriceHistoryPriceColumn(kind), historyTable(kind), db::sql::text(connection, partNumber));
}
