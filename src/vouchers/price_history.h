#pragma once
// The price histories of an item: every change of its sale price (saleprice_his) or purchase
// price (unitprice_his), with the day and the change in per cent.
#include <QString>

namespace db {
class Connection;
}

enum class PriceHistoryKind { Sale, Purchase };

// The column that holds the price in the history of that kind ("SalePrice", "UnitPrice").
QString PriceHistoryPriceColumn(PriceHistoryKind kind);

// The statement of one item's history: ModifyDate, the price column and rate, oldest first (so
// that the pages of a long history follow each other). The part number is escaped for
// `connection`. Running it gives no row for an item without changes; an error (a missing
// history table, a lost server) stays an error of the statement.
QString PriceHistoryQuery(const db::Connection& connection, PriceHistoryKind kind, const QString& partNumber);
