/*
 * Loads, checks, saves and deletes an item of `wz` together with its units (uomtrans), customer
 * prices (cus_wz), prices per way of sale (xsfs_wz) and quantity promotions (promotion_wz),
 * exchanged with the editor as ItemData: a map from column to value plus one list of text rows per
 * grid. LoadItem records a stored version first, then reads the row and lists and blanks what the
 * rights hide. SaveItem, inside its own transaction, checks that version, validates the input, and
 * writes the row. It then moves every reference when the code changed, rewrites the lists through
 * saveLists and the photo, and runs the caller's extra store before committing. DeleteItem locks
 * the row, refuses an item that cus_wz or xsd still use and removes the item's own rows before the
 * item. Every statement is built as text with the db::sql quoting helpers.
 */
#include "lists/item_record.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"
#include "core/db/result_set.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/texts.h"
#include "lists/item_prices.h"
#include "lists/stored_version.h"

#include <QDate>
#include <QLocale>

namespace {

QString id(const QString& name)
{
    return db::sql::identifier(name);
}

// Every table whose rows name an item by its code, with the column: they follow a code change.
// The first six are the item's own and go with it; the last two keep it from being deleted.
struct NamedBy {
    const char* table;
    const char* column;
};
// Deleted with the item and moved by a rename; three of these tables name the column in lower
// case.
constexpr NamedBy kOwnRows[] = {{"uomtrans", "PartNumber"},    {"xsfs_wz", "PartNumber"},
                                {"promotion_wz", "PartNumber"}, {"attachments", "partnumber"},
                                {"saleprice_his", "partnumber"}, {"unitprice_his", "partnumber"}};
// Moved by a rename like the own rows, and checked by ItemUseRefusal before a delete.
constexpr NamedBy kUses[] = {{"cus_wz", "PartNumber"}, {"xsd", "PartNumber"}};

}  // namespace

// Hands out the own-row tables as pairs of table and column, in the order of kOwnRows.
QList<std::pair<QString, QString>> ItemOwnRowTables()
{
    QList<std::pair<QString, QString>> tables;
    for (const NamedBy& n : kOwnRows)
        tables.append({QLatin1String(n.table), QLatin1String(n.column)});
    return tables;
}

namespace {

// Condition "column = code", with the column quoted as an identifier and the code as an SQL text
// literal.
QString codeIs(const db::Connection& c, const QString& column, const QString& code)
{
    return id(column) + u'=' + db::sql::text(c, code);
}

// A grid row counts only when its first cell holds something other than blanks; rows without it
// are skipped when lists are checked and written.
bool rowHasKey(const QStringList& row)
{
    return !row.value(0).trimmed().isEmpty();
}

// Unreadable or blank text counts as 0, so an empty price cell is stored as 0.
double num(const QString& text)
{
    bool ok = false;
    const double v = ParseNumberLenient(text, &ok);
    return ok ? v : 0.0;
}

// Goes through num, so text that cannot be read is written as the number 0 rather than failing the
// statement.
QString numSql(const QString& text)
{
    return db::sql::number(num(text), 8);
}

// A promotion date as typed or imported: yyyy-MM-dd, with "/" or "." as well and without leading
// zeros, or the short date of the user's language. Empty is no limit; *ok false for anything else.
QDate promotionDate(const QString& text, bool* ok)
{
    // The fixed formats are tried before the locale's short format, so a typed year-first date
    // never depends on the user's language.
    const QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return QDate();
    for (const char* format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d"})
        if (const QDate d = QDate::fromString(t, QLatin1String(format)); d.isValid())
            return d;
    if (const QDate d = QLocale().toDate(t, QLocale::ShortFormat); d.isValid())
        return d;
    *ok = false;
    return QDate();
}

// An empty date and one that cannot be read are both written as NULL; SaveItem refuses the
// unreadable ones beforehand for every promotion with a quantity.
QString dateSql(const db::Connection& c, const QString& text)
{
    bool ok = false;
    const QDate d = promotionDate(text, &ok);
    return d.isValid() ? db::sql::text(c, d.toString(Qt::ISODate)) : QStringLiteral("NULL");
}

// A NULL column stays empty text instead of becoming "0", so a price read as NULL shows blank.
QString shortNumber(const QVariant& v)
{
    return v.isNull() ? QString() : ShortestNumberText(v.toDouble());
}

// The first row (1-based) whose key repeats an earlier one, case-insensitively; 0 when none.
int duplicateRow(const ItemGridRows& rows)
{
    // Keys are compared trimmed and lower-cased: with the keys "C1", "x" and "c1" the result is 3;
    // rows with an empty key are skipped and do not count as repeats.
    QStringList seen;
    for (int i = 0; i < rows.size(); ++i) {
        const QString key = rows[i].value(0).trimmed().toLower();
        if (key.isEmpty())
            continue;
        if (seen.contains(key))
            return i + 1;
        seen.append(key);
    }
    return 0;
}

void deleteRows(db::Connection& c, const char* table, const char* column, const QString& code)
{
    // Removes every row of `table` whose `column` holds the code.
    c.exec(QStringLiteral("delete from %1 where %2").arg(id(QLatin1String(table)), codeIs(c, QLatin1String(column), code)));
}

void insertGroups(db::Connection& c, const QString& head, const QStringList& groups)
{
    // Nothing is sent for an empty list, as a head followed by no value groups would not be a
    // valid statement.
    if (!groups.isEmpty())
        c.exec(head + groups.join(u','));
}

// One price list of the item (per customer, per way of sale) as its grid holds it. Rows it no
// longer holds go; the others are written column by column, so a column the operator may not
// see keeps its stored value (with nothing hidden the list is simply written anew, which is
// quicker than updating row by row). A row new to the item takes such a value from the same row of the
// item it copies (`copiedFrom`), else the table's default.
struct PriceColumn {
    const char* name;
    // Index of the grid cell that holds this column's value.
    int cell;  // of the grid row
};
struct PriceList {
    const char* table;
    const char* key;  // the row's key after the item's code
    PriceColumn columns[3];
    // With such a column the list is never written anew, so the unshown values survive every save.
    bool unshownColumns;  // the rows hold a column no editor shows (kept as stored)
};
// Cell 1 of a customer row holds the customer's name, which is only shown, so the prices start at
// cell 2.
constexpr PriceList kCustomerPrices{"cus_wz", "CustomerNO", {{"FCSalePrice", 2}, {"SalePrice", 3}, {"ProfitRate", 4}}, true};
constexpr PriceList kWayPrices{"xsfs_wz", "WayOfSale", {{"FCSalePrice", 1}, {"SalePrice", 2}, {"ProfitRate", 3}}, false};

void writePriceList(db::Connection& c, const PriceList& list, const QString& code, const ItemGridRows& rows,
                    const QStringList& hidden, const QString& copiedFrom)
{
    // Works in three steps: delete rows that leave the list, insert or update the rest, then, for
    // a new item copied from another, fill the columns kept back from the copied item's rows.
    const QString table = id(QLatin1String(list.table)), key = id(QLatin1String(list.key));
    QStringList keys;
    for (const QStringList& r : rows)
        if (rowHasKey(r))
            keys.append(r.value(0).trimmed());
    // Written anew (all rows of the item deleted, then a plain insert) only when every column is
    // shown and written; otherwise rows whose key is still in the grid are updated in place so
    // their other columns keep their stored values.
    const bool anew = hidden.isEmpty() && !list.unshownColumns;
    c.exec(QStringLiteral("delete from %1 where %2%3")
               .arg(table, codeIs(c, QStringLiteral("PartNumber"), code),
                    anew || keys.isEmpty() ? QString() : QStringLiteral(" and %1 not in %2").arg(key, db::sql::list(c, keys))));
    // With no keyed row the delete above carried no "not in" clause and removed the whole list, so
    // there is nothing more to do.
    if (keys.isEmpty())
        return;
    // Updating the key from the inserted value stores the grid's spelling of it when an existing
    // row matches.
    QStringList names{QStringLiteral("PartNumber"), key}, updates{key + QStringLiteral("=values(") + key + u')'};
    QStringList kept;
    for (const PriceColumn& column : list.columns) {
        const QString name = id(QLatin1String(column.name));
        // A hidden column is neither inserted nor updated; its name is kept for the copy step.
        if (hidden.contains(QLatin1String(column.name))) {
            kept.append(name);
            continue;
        }
        names.append(name);
        updates.append(name + QStringLiteral("=values(") + name + u')');
    }
    QStringList groups;
    for (const QStringList& r : rows) {
        if (!rowHasKey(r))
            continue;
        // The grid row's key is trimmed here as it was for the list of kept keys, so the two stay
        // in step.
        QStringList values{db::sql::text(c, code), db::sql::text(c, r.value(0).trimmed())};
        for (const PriceColumn& column : list.columns)
            if (!hidden.contains(QLatin1String(column.name)))
                values.append(numSql(r.value(column.cell)));
        groups.append(u'(' + values.join(u',') + u')');
    }
    c.exec(QStringLiteral("insert into %1 (%2) values %3").arg(table, names.join(u','), groups.join(u','))
           + (anew ? QString() : QStringLiteral(" on duplicate key update ") + updates.join(u',')));
    // Only a new item copied from another takes the kept columns from that item; otherwise new
    // rows keep the table's defaults.
    if (kept.isEmpty() || copiedFrom.isEmpty())
        return;
    QStringList sets;
    for (const QString& name : kept)
        sets.append(QStringLiteral("n.%1=o.%1").arg(name));
    // Joins the new item's rows (n) to the copied item's rows (o) with the same key; a row with no
    // counterpart keeps its default.
    c.exec(QStringLiteral("update %1 n join %1 o on o.PartNumber=%2 and o.%3=n.%3 set %4 where n.PartNumber=%5")
               .arg(table, db::sql::text(c, copiedFrom), key, sets.join(u','), db::sql::text(c, code)));
}

void saveLists(db::Connection& c, const QString& code, const ItemData& data, const ItemGridRows& units,
               const ItemRights& rights, bool adding)
{
    // Units are rewritten whole on each save, whatever the rights; the rows given are the ones
    // CheckedUnitRows kept.
    const QString q = db::sql::text(c, code);
    deleteRows(c, "uomtrans", "PartNumber", code);
    QStringList groups;
    for (int i = 0; i < units.size(); ++i) {
        const QStringList& r = units[i];
        // ID is the row's 1-based place and a marked cell becomes flag 1: a first row {"box",
        // "12", "*", ""} gives ID 1, MainUOM 1, MainDescUOM 0, UOMDescribe 'box' and TransRate 12.
        groups.append(QStringLiteral("(%1,%2,%3,%4,%5,%6)")
                          .arg(q, db::sql::number(i + 1),
                               r.value(2).trimmed().isEmpty() ? QStringLiteral("0") : QStringLiteral("1"),
                               r.value(3).trimmed().isEmpty() ? QStringLiteral("0") : QStringLiteral("1"),
                               db::sql::text(c, r.value(0).trimmed()), numSql(r.value(1))));
    }
    insertGroups(c, QStringLiteral("insert into uomtrans (PartNumber,ID,MainUOM,MainDescUOM,UOMDescribe,TransRate) values "),
                 groups);

    // An operator who may not see selling prices edits none: the price lists stay as stored.
    if (rights.hideSelling)
        return;
    // One who may not see the purchase price does not see the profits either (they tell it).
    const QStringList hidden = rights.hidePurchase ? QStringList{QStringLiteral("ProfitRate")} : QStringList{};
    // copiedFrom matters only when adding; for an existing item kept columns are never overwritten
    // from elsewhere.
    const QString copiedFrom = adding ? data.copiedFrom.trimmed() : QString();
    writePriceList(c, kCustomerPrices, code, data.customers, hidden, copiedFrom);
    writePriceList(c, kWayPrices, code, data.ways, hidden, copiedFrom);

    // Promotions are deleted and inserted again, only when the selling prices are shown, since the
    // return above comes first.
    deleteRows(c, "promotion_wz", "PartNumber", code);
    groups.clear();
    for (const QStringList& r : data.promotions) {
        // A quantity of 0 is no promotion.
        if (num(r.value(0)) == 0.0)
            continue;
        // The discount goes in as stored: with the reverse switch on a shown 15 is written as 85.
        groups.append(QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8)")
                          .arg(q, numSql(r.value(0)), numSql(r.value(1)), numSql(r.value(2)),
                               db::sql::number(StoredDiscount(num(r.value(3)), rights.reverseDiscount), 8),
                               dateSql(c, r.value(4)), dateSql(c, r.value(5)), db::sql::text(c, r.value(6).trimmed())));
    }
    insertGroups(c,
                 QStringLiteral("insert into promotion_wz (PartNumber,qty,fcprice,price,DR,promotionfrom,promotionend,promotiontype) values "),
                 groups);
}

// What an editor's save would overwrite: the item's row (every column, those the operator may
// not see too) and its four lists.
QList<StoredRows> versionParts(const db::Connection& c, const QString& code)
{
    // Every part shares the same condition on the item's code; cus_wz includes Memo, which no
    // editor shows, so a change to it alone also counts as a change.
    const QString key = codeIs(c, QStringLiteral("PartNumber"), code);
    const auto columns = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names)
            list.append(QLatin1String(name));
        return list;
    };
    return {{QStringLiteral("wz"), ItemRecordColumns(), key},
            {QStringLiteral("uomtrans"), columns({"ID", "MainUOM", "MainDescUOM", "UOMDescribe", "TransRate"}), key},
            {QStringLiteral("cus_wz"), columns({"CustomerNO", "FCSalePrice", "SalePrice", "ProfitRate", "Memo"}), key},
            {QStringLiteral("xsfs_wz"), columns({"WayOfSale", "FCSalePrice", "SalePrice", "ProfitRate"}), key},
            {QStringLiteral("promotion_wz"),
             columns({"ID", "qty", "fcprice", "price", "DR", "promotionfrom", "promotionend", "promotiontype"}), key}};
}

// Reads the first `columns` values of each result row as text, in the order the query selects
// them.
ItemGridRows readRows(db::Connection& c, const QString& sql, int columns)
{
    ItemGridRows rows;
    db::ResultSet rs = c.query(sql);
    while (rs.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row.append(rs.text(i));
        rows.append(row);
    }
    return rows;
}

}  // namespace

// The order matters: LoadItem reads the selected values by position in this list and finds the
// thumbnail right after its last column.
QStringList ItemRecordColumns()
{
    return {QStringLiteral("PartNumber"),   QStringLiteral("Name"),         QStringLiteral("Specification"),
            QStringLiteral("description1"), QStringLiteral("description2"), QStringLiteral("description3"),
            QStringLiteral("Unit"),         QStringLiteral("TaxRate"),      QStringLiteral("ProfitRate"),
            QStringLiteral("SellingPrice"), QStringLiteral("RoyaltyType"),  QStringLiteral("RoyaltyBase"),
            QStringLiteral("RoyaltyRate"),  QStringLiteral("encrypt"),      QStringLiteral("block"),
            QStringLiteral("UnitPrice"),    QStringLiteral("SupplierNO"),   QStringLiteral("ProducingArea"),
            QStringLiteral("ClassificationCode"), QStringLiteral("L"),      QStringLiteral("W"),
            QStringLiteral("H"),            QStringLiteral("BL"),           QStringLiteral("BW"),
            QStringLiteral("BH"),           QStringLiteral("GrossWeight"),  QStringLiteral("NetWeight"),
            QStringLiteral("CSize"),        QStringLiteral("BSize"),        QStringLiteral("Memo"),
            QStringLiteral("PYCode"),       QStringLiteral("QtyDescMode")};
}

// These columns are read through shortNumber and, apart from those SaveItem handles first (the two
// flags and the two whole-number columns), written through numSql.
QStringList ItemNumberColumns()
{
    return {QStringLiteral("TaxRate"), QStringLiteral("ProfitRate"), QStringLiteral("SellingPrice"),
            QStringLiteral("RoyaltyType"), QStringLiteral("RoyaltyBase"), QStringLiteral("RoyaltyRate"),
            QStringLiteral("encrypt"), QStringLiteral("block"), QStringLiteral("UnitPrice"),
            QStringLiteral("L"), QStringLiteral("W"), QStringLiteral("H"), QStringLiteral("BL"), QStringLiteral("BW"),
            QStringLiteral("BH"), QStringLiteral("GrossWeight"), QStringLiteral("NetWeight"), QStringLiteral("CSize"),
            QStringLiteral("BSize"), QStringLiteral("QtyDescMode")};
}

QString ItemPinyinCode(const QString& name)
{
    // The name is trimmed before the conversion and the result upper-cased.
    return TDM::GetPinyin(name.trimmed()).toUpper();
}

ItemGridRows LoadItemUnits(db::Connection& connection, const QString& code, QString* error)
{
    try {
        // Grid cells are the description, the rate and the two main-unit marks, in the order of
        // ID.
        ItemGridRows rows = readRows(connection,
                                     QStringLiteral("select UOMDescribe,TransRate,MainUOM,MainDescUOM from uomtrans where %1 order by ID")
                                         .arg(codeIs(connection, QStringLiteral("PartNumber"), code)),
                                     4);
        for (QStringList& r : rows) {
            r[1] = ShortestNumberText(num(r[1]));
            // A stored flag of 1 becomes the mark "*" and anything else an empty cell; saveLists
            // turns a nonempty cell back into 1.
            r[2] = r[2] == QLatin1String("1") ? QStringLiteral("*") : QString();
            r[3] = r[3] == QLatin1String("1") ? QStringLiteral("*") : QString();
        }
        return rows;
    } catch (const db::DbError& e) {
        // On failure the error is logged and, when asked for, put into words; the empty list
        // returned cannot be told from an item without units by the result alone.
        WriteLog(QStringLiteral("LoadItemUnits %1: %2").arg(code, e.message()));
        if (error)
            *error = TDM::ShowDbError(e);
        return {};
    }
}

QStringList HiddenItemPriceColumns(const ItemRights& rights)
{
    // Built by the same rule as ItemListMaskedFields, from the operator's rights.
    QStringList hidden;
    if (rights.hidePurchase)
        hidden.append(QStringLiteral("UnitPrice"));
    if (rights.hideSelling)
        hidden.append(QStringLiteral("SellingPrice"));
    if (rights.hidePurchase || rights.hideSelling)
        hidden.append(QStringLiteral("ProfitRate"));
    return hidden;
}

// Returns false both when the item is not found (error untouched) and on a database error (error
// set when asked for).
bool LoadItem(db::Connection& connection, const QString& code, const ItemRights& rights, ItemData* data, QString* error)
{
    try {
        // The version first: a change committed while the row and lists are read then refuses
        // the save (safe), where a version taken after them would let it be overwritten.
        data->loadedVersion = StoredVersion(connection, versionParts(connection, code));
        QStringList names;
        for (const QString& column : ItemRecordColumns())
            names.append(id(column));
        // The thumbnail is selected after the record columns, at index columns.size().
        db::ResultSet rs = connection.query(QStringLiteral("select %1,Photograph_thumb from wz where %2")
                                                .arg(names.join(u','), codeIs(connection, QStringLiteral("PartNumber"), code)));
        if (!rs.next())
            return false;
        data->record.clear();
        const QStringList columns = ItemRecordColumns();
        const QStringList numbers = ItemNumberColumns();
        for (int i = 0; i < columns.size(); ++i)
            data->record.insert(columns[i], numbers.contains(columns[i]) ? QVariant(shortNumber(rs.value(i))) : QVariant(rs.text(i)));
        data->thumbnail = rs.value(columns.size()).toByteArray();
        // Hidden prices are put back as null values after the read, so the editor never receives
        // them.
        for (const QString& hidden : HiddenItemPriceColumns(rights))
            data->record.insert(hidden, QVariant());
        // A freshly loaded item keeps its stored photo unless the editor asks for Clear or
        // Replace.
        data->photo.clear();
        data->photoChange = ItemPhoto::Keep;
        const QString key = codeIs(connection, QStringLiteral("PartNumber"), code);
        data->units = LoadItemUnits(connection, code);
        // With ownCustomersOf set, a customer owned by someone else shows as '***' instead of its
        // name; the customer's code still shows.
        const QString name = rights.ownCustomersOf.isEmpty()
                                 ? QStringLiteral("customer.CropName")
                                 : QStringLiteral("if(customer.Owner=%1,customer.CropName,'***')")
                                       .arg(db::sql::text(connection, rights.ownCustomersOf));
        data->customers = readRows(connection,
                                   QStringLiteral("select cus_wz.CustomerNO,%1,cus_wz.FCSalePrice,cus_wz.SalePrice,cus_wz.ProfitRate "
                                                  "from cus_wz left join customer on cus_wz.CustomerNO=customer.CustomerNO "
                                                  "where cus_wz.%2 order by cus_wz.CustomerNO")
                                       .arg(name, key),
                                   5);
        data->ways = readRows(connection,
                              QStringLiteral("select WayOfSale,FCSalePrice,SalePrice,ProfitRate from xsfs_wz where %1 order by WayOfSale").arg(key),
                              4);
        data->promotions = readRows(connection,
                                    QStringLiteral("select qty,fcprice,price,DR,promotionfrom,promotionend,promotiontype "
                                                   "from promotion_wz where %1 order by ID")
                                        .arg(key),
                                    7);
        // Price cells are put into their shortest text before the hidden ones are cleared below.
        for (QStringList& r : data->customers)
            for (int i = 2; i < 5; ++i)
                r[i] = ShortestNumberText(num(r[i]));
        for (QStringList& r : data->ways)
            for (int i = 1; i < 4; ++i)
                r[i] = ShortestNumberText(num(r[i]));
        // Hidden list prices never leave the database; a profit tells the purchase price.
        auto clear = [](ItemGridRows& rows, std::initializer_list<int> columns) {
            for (QStringList& r : rows)
                for (int i : columns)
                    r[i].clear();
        };
        // Hiding selling prices clears every price and profit of the lists; hiding only the
        // purchase price clears only the profits.
        if (rights.hideSelling) {
            clear(data->customers, {2, 3, 4});
            clear(data->ways, {1, 2, 3});
            clear(data->promotions, {1, 2, 3});
        } else if (rights.hidePurchase) {
            clear(data->customers, {4});
            clear(data->ways, {3});
        }
        for (QStringList& r : data->promotions) {
            for (int i = 0; i < 3; ++i)
                r[i] = r[i].isEmpty() ? r[i] : ShortestNumberText(num(r[i]));
            r[3] = ShortestNumberText(RoundHalfEven(ShownDiscount(num(r[3]), rights.reverseDiscount), 8));
            // Only the first ten characters of the stored date text are kept, dropping any time
            // part.
            r[4] = r[4].left(10);
            r[5] = r[5].left(10);
        }
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("LoadItem %1: %2").arg(code, e.message()));
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

ItemGridRows CheckedUnitRows(const ItemGridRows& rows, int* badRow)
{
    *badRow = 0;
    // Keyless rows are dropped first, so badRow counts among the kept rows: of {"", ...}, {"box",
    // "0"} one row is kept and badRow is 1.
    ItemGridRows kept;
    for (const QStringList& r : rows)
        if (rowHasKey(r))
            kept.append(r);
    for (int i = 0; i < kept.size(); ++i) {
        bool ok = false;
        const double rate = ParseNumberLenient(kept[i].value(1), &ok);
        // A rate of 0 or below would describe quantities by dividing through it.
        if (!ok || !(rate > 0.0)) {
            *badRow = i + 1;
            break;
        }
    }
    return kept;
}

QString ItemUseRefusal(db::Connection& connection, const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // Locking reads inside the caller's transaction: they wait for a note being saved with the
    // item and keep new lines of it out until the delete commits (a plain read would miss both).
    const char* lock = connection.inTransaction() ? " lock in share mode" : "";
    // The first table that still holds the code gives the refusal; an empty code gives none.
    for (const NamedBy& use : kUses) {
        const QString sql = QStringLiteral("select count(*) from %1 where %2%3")
                                .arg(id(QLatin1String(use.table)), codeIs(connection, QLatin1String(use.column), trimmed),
                                     QLatin1String(lock));
        if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0)
            return FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QLatin1String(use.table))});
    }
    return QString();
}

ItemSaveResult SaveItem(db::Connection& connection, const ItemData& data, const QString& originalCode,
                        const ItemRights& rights, const ItemSaveAlongside& alsoStore)
{
    // The code is checked in this order: empty, edit right, no open transaction (the save opens
    // its own).
    const QString code = data.record.value(QStringLiteral("PartNumber")).toString().trimmed();
    if (code.isEmpty())
        return {ItemCheck::CodeEmpty, TextByKey(QStringLiteral("PartNumberEmpty"))};
    if (!rights.edit)
        return {ItemCheck::Failed, TextByKey(QStringLiteral("NoRightPlsContactAdmin"))};
    if (connection.inTransaction())
        return {ItemCheck::Failed, TextByKey(QStringLiteral("InTransaction"))};
    // No original code means a new item; a change only of case is not a rename.
    const bool adding = originalCode.trimmed().isEmpty();
    // The key column compares without regard to case: "a1" is the item "A1".
    const bool renamed = !adding && code.compare(originalCode.trimmed(), Qt::CaseInsensitive) != 0;
    int badRow = 0;
    // The unit rows are checked before the transaction, but their error is only returned after the
    // code and name checks.
    const ItemGridRows units = CheckedUnitRows(data.units, &badRow);
    QString sql;
    try {
        // Every return before commit leaves the transaction uncommitted, so nothing written so far
        // is kept.
        db::Transaction transaction(connection);
        // The item as loaded is locked before anything else is read, so no other save can come
        // between this check and the writes.
        if (!adding && !data.loadedVersion.isEmpty()) {
            switch (CheckStoredVersion(connection, versionParts(connection, originalCode.trimmed()), data.loadedVersion)) {
            case VersionCheck::Unchanged:
                break;
            case VersionCheck::Gone:
                return {ItemCheck::Failed, TextByKey(QStringLiteral("ListRowGone"))};
            case VersionCheck::Changed:
                return {ItemCheck::ChangedMeanwhile, TextByKey(QStringLiteral("RecordChangedMeanwhile"))};
            }
        }
        if (adding || renamed) {
            // Locks the new code, so two saves adding or renaming to it cannot both pass this
            // check.
            sql = QStringLiteral("select count(*) from wz where %1 for update").arg(codeIs(connection, QStringLiteral("PartNumber"), code));
            if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0)
                return {ItemCheck::CodeExists, FormatText(TextByKey(QStringLiteral("GoodsExists")), {code})};
        }
        if (data.record.value(QStringLiteral("Name")).toString().trimmed().isEmpty())
            return {ItemCheck::NameEmpty, TextByKey(QStringLiteral("GoodsNameEmpty"))};
        if (badRow > 0)
            return {ItemCheck::UnitRate, FormatText(TextByKey(QStringLiteral("needtransrate")), {QString::number(badRow)}), badRow};
        // With selling prices hidden the lists are not written, so they are not checked either.
        if (!rights.hideSelling) {
            if (const int row = duplicateRow(data.customers); row > 0)
                return {ItemCheck::DuplicateCustomer,
                        FormatText(TextByKey(QStringLiteral("incus_wzlist")),
                                   {data.customers[row - 1].value(0).trimmed(), data.customers[row - 1].value(1)}),
                        row};
            if (const int row = duplicateRow(data.ways); row > 0)
                return {ItemCheck::DuplicateWay,
                        FormatText(TextByKey(QStringLiteral("inxsfs_wzlist")), {data.ways[row - 1].value(0).trimmed()}), row};
            // A date that cannot be read would be stored as "no limit": the promotion would never end.
            for (int row = 1; row <= data.promotions.size(); ++row) {
                const QStringList& r = data.promotions[row - 1];
                if (num(r.value(0)) == 0.0)
                    continue;
                for (int col : {4, 5}) {
                    bool ok = false;
                    promotionDate(r.value(col), &ok);
                    if (!ok)
                        return {ItemCheck::PromotionDate,
                                FormatText(TextByKey(QStringLiteral("PromotionDateInvalid")), {QString::number(row), r.value(col).trimmed()}),
                                row};
                }
            }
        }

        QStringList columns = ItemRecordColumns();
        // Prices the operator does not see are kept as stored (a new item takes them from the
        // item it copies, else the table's defaults).
        const QStringList hidden = HiddenItemPriceColumns(rights);
        // Hidden prices are left out of both the insert and the update.
        for (const QString& column : hidden)
            columns.removeAll(column);
        const QStringList numbers = ItemNumberColumns();
        auto value = [&](const QString& column) -> QString {
            const QVariant v = data.record.value(column);
            // The code written is the trimmed one checked above, and the pinyin code is always
            // worked out again from the name, whatever the record holds.
            if (column == QLatin1String("PartNumber"))
                return db::sql::text(connection, code);
            if (column == QLatin1String("PYCode"))
                return db::sql::text(connection, ItemPinyinCode(data.record.value(QStringLiteral("Name")).toString()));
            // Only the text "1" sets a flag; anything else stores 0.
            if (column == QLatin1String("encrypt") || column == QLatin1String("block"))
                return v.toString().trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
            if (column == QLatin1String("RoyaltyType") || column == QLatin1String("QtyDescMode"))
                return db::sql::number(qint64(num(v.toString())));
            if (numbers.contains(column))
                return numSql(v.toString());
            if (column == QLatin1String("SupplierNO"))
                return db::sql::textOrNull(connection, v.toString().trimmed());
            return db::sql::text(connection, v.toString().trimmed());
        };
        if (adding) {
            QStringList names, values;
            for (const QString& column : columns) {
                names.append(id(column));
                values.append(value(column));
            }
            sql = QStringLiteral("insert into wz (%1) values (%2)").arg(names.join(u','), values.join(u','));
            connection.exec(sql);
            // A new item copied from another takes its hidden prices from that item's row.
            if (!hidden.isEmpty() && !data.copiedFrom.trimmed().isEmpty()) {
                QStringList sets;
                for (const QString& column : hidden)
                    sets.append(QStringLiteral("n.%1=o.%1").arg(id(column)));
                sql = QStringLiteral("update wz n join wz o on o.PartNumber=%1 set %2 where n.PartNumber=%3")
                          .arg(db::sql::text(connection, data.copiedFrom.trimmed()), sets.join(u','), db::sql::text(connection, code));
                connection.exec(sql);
            }
        } else {
            QStringList sets;
            for (const QString& column : columns)
                sets.append(id(column) + u'=' + value(column));
            // The row is found by its original code, so a rename changes the key of the same row.
            sql = QStringLiteral("update wz set %1 where %2")
                      .arg(sets.join(u','), codeIs(connection, QStringLiteral("PartNumber"), originalCode.trimmed()));
            // Zero changed rows also happens when every value is already as stored, so the row is
            // looked up by the code it should now have before the save is called a failure.
            if (connection.exec(sql) == 0
                && connection.scalar(QStringLiteral("select count(*) from wz where %1").arg(codeIs(connection, QStringLiteral("PartNumber"), code)),
                                     QStringLiteral("0"))
                           .toLongLong()
                       == 0)
                return {ItemCheck::Failed, TextByKey(QStringLiteral("ListRowGone"))};
            // Everything that names the item by its code follows it, delivery-note lines included.
            if (renamed) {
                // Sets the new code wherever the original one is named, in each own-row and use
                // table.
                auto move = [&](const NamedBy& n) {
                    sql = QStringLiteral("update %1 set %2=%3 where %2=%4")
                              .arg(id(QLatin1String(n.table)), id(QLatin1String(n.column)), db::sql::text(connection, code),
                                   db::sql::text(connection, originalCode.trimmed()));
                    connection.exec(sql);
                };
                for (const NamedBy& n : kOwnRows)
                    move(n);
                for (const NamedBy& n : kUses)
                    move(n);
            }
        }
        // Cleared so that an error in the list writes is not taken for one of the item's insert in
        // the log or by the duplicate-code check below.
        sql.clear();
        // Lists are written under the new code, which after a rename already names the moved rows.
        saveLists(connection, code, data, units, rights, adding);
        if (data.photoChange == ItemPhoto::Clear) {
            sql = QStringLiteral("update wz set Photograph=NULL,Photograph_thumb=NULL where %1")
                      .arg(codeIs(connection, QStringLiteral("PartNumber"), code));
            connection.exec(sql);
        } else if (data.photoChange == ItemPhoto::Replace) {
            sql = QStringLiteral("update wz set Photograph=%1,Photograph_thumb=%2 where %3")
                      .arg(db::sql::blob(data.photo), db::sql::blob(data.thumbnail),
                           codeIs(connection, QStringLiteral("PartNumber"), code));
            connection.exec(sql);
        }
        // The extra store runs inside the same transaction, after every write of the item.
        if (alsoStore) {
            QString error;
            if (!alsoStore(code, &error))
                return {ItemCheck::Failed, error};  // the transaction rolls back
        }
        transaction.commit();
        return {};
    } catch (const db::DbError& e) {
        // The log holds at most the first 2000 characters of the failing statement.
        WriteLog(QStringLiteral("SaveItem %1 failed %2: %3\n%4").arg(code).arg(e.code()).arg(e.message(), sql.left(2000)));
        // MySQL's duplicate-entry error on the item's insert means another save added the same
        // code after the check above; it is reported as an existing code.
        if (e.code() == 1062 && sql.startsWith(QLatin1String("insert into wz")))
            return {ItemCheck::CodeExists, FormatText(TextByKey(QStringLiteral("GoodsExists")), {code})};
        return {ItemCheck::Failed, TDM::ShowDbError(e)};
    }
}

bool DeleteItem(db::Connection& connection, const QString& code, const ItemRights& rights, QString* error, bool* dbFailed)
{
    // dbFailed tells a database error apart from a refusal; it is set only in the catch below.
    if (dbFailed)
        *dbFailed = false;
    const QString trimmed = code.trimmed();
    if (!rights.edit || connection.inTransaction()) {
        if (error)
            *error = TextByKey(rights.edit ? QStringLiteral("InTransaction") : QStringLiteral("NoRightPlsContactAdmin"));
        return false;
    }
    QString sql;
    try {
        db::Transaction transaction(connection);
        // The item is locked first, so no note or price list can take it up between the checks
        // and the delete.
        sql = QStringLiteral("select count(*) from wz where %1 for update").arg(codeIs(connection, QStringLiteral("PartNumber"), trimmed));
        // An empty code is reported as a row that is gone, the same as an item not found.
        if (trimmed.isEmpty() || connection.scalar(sql, QStringLiteral("0")).toLongLong() == 0) {
            if (error)
                *error = TextByKey(QStringLiteral("ListRowGone"));
            return false;
        }
        // Runs inside this transaction, so its counts are locking reads.
        if (const QString refusal = ItemUseRefusal(connection, trimmed); !refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return false;
        }
        // The item's own rows go before the item itself.
        for (const NamedBy& n : kOwnRows) {
            sql = QStringLiteral("delete from %1 where %2").arg(id(QLatin1String(n.table)), codeIs(connection, QLatin1String(n.column), trimmed));
            connection.exec(sql);
        }
        sql = QStringLiteral("delete from wz where %1").arg(codeIs(connection, QStringLiteral("PartNumber"), trimmed));
        connection.exec(sql);
        transaction.commit();
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("DeleteItem %1 failed %2: %3\n%4").arg(trimmed).arg(e.code()).arg(e.message(), sql));
        if (error)
            *error = TDM::ShowDbError(e);
        if (dbFailed)
            *dbFailed = true;
        return false;
    }
}

QString ItemClassCondition(const db::Connection& connection, const QString& classCode)
{
    // Condition on the item's class code, for use in a list's filter.
    return codeIs(connection, QStringLiteral("ClassificationCode"), classCode);
}

QString UniqueCustomerMatch(db::Connection& connection, const QString& text, const QString& ownCustomersOf)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return QString();
    // Matches the typed text anywhere in the customer's code or name, with its wildcard characters
    // taken literally.
    const QString pattern = db::sql::like(&connection, typed, db::sql::LikeShape::Contains, db::sql::Wildcards::Literal);
    QString sql = QStringLiteral("select CustomerNO from customer where (CustomerNO like %1 or CropName like %1)").arg(pattern);
    // When ownCustomersOf is set, only customers with that owner can match.
    if (!ownCustomersOf.isEmpty())
        sql += QStringLiteral(" and Owner=") + db::sql::text(connection, ownCustomersOf);
    try {
        // Two rows tell that the text is not unique.
        db::ResultSet rs = connection.query(sql + QStringLiteral(" limit 2"));
        QString first;
        int rows = 0;
        while (rs.next())
            if (rows++ == 0)
                first = rs.text(0);
        // Returns the code only when exactly one customer matches; no match, several matches or a
        // database error all give an empty string.
        return rows == 1 ? first : QString();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("UniqueCustomerMatch ") + e.message());
        return QString();
    }
}
