#pragma once
// The search of the item picker: one typed text looked for in the item's codes, names,
// descriptions, prices, unit, producing area, supplier and pinyin code.
#include <QString>

class TDM;
namespace db {
class Connection;
}

// The where-condition over "wz LEFT JOIN gfdw" that finds `text` as a substring of any search
// column the current operator sees in the picker; empty for a blank text. Prices hidden by his
// rights are not searched; with HideEncryptGoods a confidential item is found only by its code
// and prices, not by the texts shown to him as "***". The text is escaped; "%" and "_" in it act
// as wildcards.
QString ItemSearchCondition(const QString& text);

// The picker's list: part number, name, specification, description 1, unit, selling and purchase
// price, producing area, supplier name, pinyin code and the confidential flag, ordered by part
// number, narrowed by the condition of `text`.
QString ItemSearchQuery(const QString& text);

// The item a text stands for when exactly one item matches it: true with its part number. False
// when none or several match, or on a database error (then *error holds the message).
bool UniqueItemMatch(TDM& dm, const QString& text, QString* partNumber, QString* error = nullptr);

// The item's 99 latest sales lines, newest first: customer number, name and owner, date, prices
// with and without tax, quantity, an empty quantity description (filled in by the window),
// tax rate, discount rate and amount, amount without tax, tax and amount. With `ownCustomersOf`
// (an operator restricted to his own customers) the names of other operators' customers read
// "***".
QString ItemSalesHistoryQuery(const db::Connection& connection, const QString& partNumber, const QString& ownCustomersOf);
