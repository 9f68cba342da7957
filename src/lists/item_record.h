#pragma once
// One item (`wz`) as the item editor edits it: the row with its four lists (unit conversions
// `uomtrans`, prices per customer `cus_wz`, prices per way of sale `xsfs_wz`, quantity
// promotions `promotion_wz`) and its photograph. Reading it, checking it, saving all of it in one
// transaction (a changed code moves every row that names the item, delivery-note lines
// included), and deleting it with its own rows after the use checks, which run inside the same
// transaction. Every operator value reaches SQL escaped on the connection.
#include "lists/list_writer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
}

// The columns of the item row the editor reads and writes (not the photograph).
QStringList ItemRecordColumns();
// The numeric columns among them.
QStringList ItemNumberColumns();

// The lists in the cells of their grids, numbers as text ("1,234.5" is read too):
//   units:      unit, rate, main-unit mark ("*" or empty), description-unit mark
//   customers:  customer number, customer name (shown only), foreign-currency price, price, profit
//   ways:       way of sale, foreign-currency price, price, profit
//   promotions: quantity, foreign-currency price, price, discount (as shown, see the switch),
//               from, to (yyyy-MM-dd or empty), way of sale
using ItemGridRows = QList<QStringList>;
enum class ItemPhoto { Keep, Clear, Replace };

struct ItemData {
    ListRowValues record;  // ItemRecordColumns
    ItemGridRows units, customers, ways, promotions;
    ItemPhoto photoChange = ItemPhoto::Keep;
    QByteArray photo, thumbnail;  // for Replace
    // A new item copied from this one: the prices the operator may not see are taken over from
    // it on the server (he never had them).
    QString copiedFrom;
    // The stored version LoadItem read (empty for a new item): a save is refused when the item
    // or one of its lists changed since.
    QString loadedVersion;
};

// What the editor's operator may do and see.
struct ItemRights {
    bool edit = false;            // GoodsInfo
    bool hidePurchase = false;    // HidePrice: purchase price and profit kept as stored
    bool hideSelling = false;     // HideSellingPrice: selling price, profit and list prices kept
    QString ownCustomersOf;       // ViewSelfCustomer: other operators' customer names read as "***"
    bool reverseDiscount = false; // bdrat: promotion discounts shown as the part taken off
};

// Reads the item with its lists; false when it is gone, with the text in *error on a database
// error. The photograph's thumbnail is read into `thumbnail` (the full picture is not). Prices
// the rights hide are read as empty: the purchase price and the profits with HidePrice; the
// selling price, the profits and the list prices with HideSellingPrice.
bool LoadItem(db::Connection& connection, const QString& code, const ItemRights& rights, ItemData* data,
              QString* error = nullptr);
// The tables of an item's own rows (unit list, way-of-sale prices, promotions, attachments, price
// histories) with the column naming the item: they go with the item, also when a whole class of
// items is deleted.
QList<std::pair<QString, QString>> ItemOwnRowTables();

// The columns of the item row the rights hide: the purchase price with HidePrice, the selling
// price with HideSellingPrice, the profit rate with either (it tells one price from the other).
QStringList HiddenItemPriceColumns(const ItemRights& rights);

// Reads only the unit list (the copy of a new item takes it from the copied one).
ItemGridRows LoadItemUnits(db::Connection& connection, const QString& code, QString* error = nullptr);

// The unit-list check: unless every row is without a unit, rows without a unit are left out and
// every remaining row needs a rate above 0. Returns the cleaned rows; *badRow is the 1-based
// number of the first row without a valid rate (0 when all are fine).
ItemGridRows CheckedUnitRows(const ItemGridRows& rows, int* badRow);

enum class ItemCheck {
    Ok,
    CodeEmpty,
    CodeExists,
    NameEmpty,
    UnitRate,
    DuplicateCustomer,
    DuplicateWay,
    PromotionDate,
    ChangedMeanwhile,  // another workstation changed the item after it was loaded
    Failed
};
struct ItemSaveResult {
    ItemCheck check = ItemCheck::Ok;
    QString message;  // the operator's text (validation or database)
    int row = 0;      // the list row at fault (1-based) for UnitRate and the duplicates
    bool ok() const { return check == ItemCheck::Ok; }
};

// Checks and writes the item row and its four lists and photograph, all or nothing, in one
// transaction. `originalCode` is the code the item had (empty for a new item); a changed code
// moves every row naming the item (lists, attachments, price histories, delivery-note lines).
// Refused when the connection is already inside a transaction. `alsoStore` writes the editor's
// attachments under the saved code inside the same transaction; its failure rolls all back.
// What the rights hide (LoadItem read it as empty) is kept as stored, in the row and in the
// price lists; a new item copied from another (`copiedFrom`) takes it over from that one.
// With a `loadedVersion` the item is saved only over the version it was loaded from.
using ItemSaveAlongside = std::function<bool(const QString& code, QString* error)>;
ItemSaveResult SaveItem(db::Connection& connection, const ItemData& data, const QString& originalCode,
                        const ItemRights& rights, const ItemSaveAlongside& alsoStore = {});

// The use checks of Delete (per-customer prices, delivery-note lines): the message naming the
// first use, or empty when the item may go.
QString ItemUseRefusal(db::Connection& connection, const QString& code);
// Deletes the item with its unit list, way-of-sale prices, promotions, attachments and price
// histories after the use checks, all in one transaction. False with the operator's text.
// *dbFailed tells a failure of the database (an error to show as such) from a refusal.
bool DeleteItem(db::Connection& connection, const QString& code, const ItemRights& rights, QString* error = nullptr,
                bool* dbFailed = nullptr);

// The pinyin code stored with a name (its initials, upper case).
QString ItemPinyinCode(const QString& name);

// The condition of the editor's distinct-value drop-downs: the items of one class.
QString ItemClassCondition(const db::Connection& connection, const QString& classCode);

// The customer a text typed into the per-customer price list stands for: the number of the one
// customer whose number or name contains it (only the operator's own customers with
// `ownCustomersOf`); empty when none or several match.
QString UniqueCustomerMatch(db::Connection& connection, const QString& text, const QString& ownCustomersOf);
