/*
 * Builds the two item list queries over `wz` and the helpers that describe them to the list
 * machinery: which fields are masked, read-only, qualified, counted and summed. It also builds the
 * statements through which a grid edit or delete of an item row reaches the database. The price
 * flags given to the statements should match those given to ItemListMaskedFields, so that the
 * masked names are exactly the columns read as NULL. ItemRowStatements takes an edited row and
 * adds the pinyin code, a cleaned supplier and recomputed volumes before handing it to the generic
 * TableRowStatements. Deletes are refused while cus_wz or xsd rows name the item.
 */
#include "lists/item_list.h"

#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/texts.h"
#include "lists/item_record.h"

#include <tuple>

namespace {

// Key of both list statements, qualified with the table because the tree list joins `gfdw`.
const QString kItemKey = QStringLiteral("wz.PartNumber");

}  // namespace

ListStatement ItemListStatement(bool hidePurchasePrice, bool hideSellingPrice)
{
    // A hidden price keeps its column name through an alias, so the grid's columns line up the
    // same whether or not it is shown.
    return {QStringLiteral("select PartNumber,Name,Specification,Unit,%1,%2,GrossWeight from wz")
                .arg(hidePurchasePrice ? QStringLiteral("NULL as UnitPrice") : QStringLiteral("UnitPrice"),
                     hideSellingPrice ? QStringLiteral("NULL as SellingPrice") : QStringLiteral("SellingPrice")),
            kItemKey};
}

ListStatement ItemTreeListStatement(bool hidePurchasePrice, bool hideSellingPrice)
{
    // The profit rate tells the purchase price from the selling price and the other way round.
    const bool hideProfit = hidePurchasePrice || hideSellingPrice;
    // The placeholders are filled by argument number, not by position in the text: %1 (UnitPrice)
    // stands after block, %2 (SellingPrice) and %3 (ProfitRate) after TaxRate, in that order.
    return {QStringLiteral("select PartNumber,Name,Specification,description1,description2,description3,Unit,TaxRate,"
                          "%3,%2,RoyaltyType,RoyaltyBase,RoyaltyRate,wz.encrypt,wz.block,%1,wz.SupplierNO,cropname,"
                          "ProducingArea,ClassificationCode,L,W,H,BL,BW,BH,GrossWeight,NetWeight,CSize,BSize,wz.Memo,"
                          "PYCode,QtyDescMode from wz LEFT JOIN gfdw ON wz.SupplierNo = gfdw.SupplierNo")
        .arg(hidePurchasePrice ? QStringLiteral("NULL as UnitPrice") : QStringLiteral("UnitPrice"),
             hideSellingPrice ? QStringLiteral("NULL as SellingPrice") : QStringLiteral("SellingPrice"),
             hideProfit ? QStringLiteral("NULL as ProfitRate") : QStringLiteral("ProfitRate")),
            kItemKey};
}

// Names the same columns the two statements read as NULL for the same flags; the profit rate is
// added once when either price is hidden.
QStringList ItemListMaskedFields(bool hidePurchasePrice, bool hideSellingPrice)
{
    QStringList fields;
    if (hidePurchasePrice)
        fields.append(QStringLiteral("UnitPrice"));
    if (hideSellingPrice)
        fields.append(QStringLiteral("SellingPrice"));
    if (hidePurchasePrice || hideSellingPrice)
        fields.append(QStringLiteral("ProfitRate"));
    return fields;
}

QList<std::pair<QString, QString>> ItemListQualifiedColumns()
{
    // Maps each bare column name to the qualified one; `cropname` maps to the supplier's CropName
    // in `gfdw`.
    return {{QStringLiteral("SupplierNO"), QStringLiteral("wz.SupplierNO")},
            {QStringLiteral("Memo"), QStringLiteral("wz.Memo")},
            {QStringLiteral("block"), QStringLiteral("wz.block")},
            {QStringLiteral("encrypt"), QStringLiteral("wz.encrypt")},
            {QStringLiteral("cropname"), QStringLiteral("gfdw.CropName")}};
}

QStringList ItemListReadOnlyFields()
{
    return {QStringLiteral("PartNumber"), QStringLiteral("cropname"), QStringLiteral("ClassificationCode"),
            QStringLiteral("PYCode"), QStringLiteral("CSize"), QStringLiteral("BSize"), QStringLiteral("RoyaltyBase")};
}

QStringList ItemListCountColumns()
{
    return {QStringLiteral("PartNumber")};
}

QStringList ItemListSumColumns()
{
    return {QStringLiteral("UnitPrice"), QStringLiteral("SellingPrice"), QStringLiteral("GrossWeight")};
}

namespace {

// Columns a grid edit writes (the code, class, supplier name and derived values are not typed).
const char* const kWrittenText[] = {"Name", "Specification", "Unit", "ProducingArea", "SupplierNO", "Memo",
                                    "description1", "description2", "description3"};
// Also passed on their own as the numeric columns of the row statements.
const char* const kWrittenNumbers[] = {"TaxRate", "ProfitRate", "SellingPrice", "RoyaltyType", "RoyaltyRate", "UnitPrice",
                                       "QtyDescMode", "encrypt", "block", "L", "W", "H", "BL", "BW", "BH",
                                       "GrossWeight", "NetWeight", "CSize", "BSize"};

class ItemRowStatements : public TableRowStatements {
public:
    using TableRowStatements::TableRowStatements;

    // What the editor derives goes along with a grid edit: the pinyin code with the name, the
    // volumes with the sizes; an empty supplier is no supplier (NULL), not an empty code.
    QString modifyStatement(const db::Connection& connection, const ListRowValues& oldValues,
                            const ListRowValues& newValues) const override
    {
        // Works on a copy, so the caller's new values stay as given.
        ListRowValues values = newValues;
        // Returns the spelling of `name` as it stands in the row (matched without regard to case),
        // or an empty string when the edit does not touch that column.
        const auto key = [](const ListRowValues& v, const char* name) {
            for (auto it = v.cbegin(); it != v.cend(); ++it)
                if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return it.key();
            return QString();
        };
        // The pinyin code follows only when the name is part of this edit.
        if (const QString name = key(values, "Name"); !name.isEmpty())
            values.insert(QStringLiteral("PYCode"), ItemPinyinCode(values.value(name).toString()));
        if (const QString supplier = key(values, "SupplierNO"); !supplier.isEmpty()) {
            const QString trimmed = values.value(supplier).toString().trimmed();
            // The trimmed supplier is written back under its own spelling of the key; blank text
            // becomes a null QVariant.
            values.insert(supplier, trimmed.isEmpty() ? QVariant() : QVariant(trimmed));
        }
        const auto size = [&](const char* name) {
            const QString k = key(values, name);
            // A size the edit does not touch comes from the old values; blank or unreadable text
            // counts as 0, which makes the volume 0.
            return (k.isEmpty() ? oldValues.value(QLatin1String(name)) : values.value(k)).toString().trimmed().toDouble();
        };
        // A volume is recomputed when any one of its three sizes is edited: with L typed as 2 and
        // W, H stored as 3 and 4, CSize becomes "24".
        for (auto [volume, a, b, c] : {std::tuple{"CSize", "L", "W", "H"}, std::tuple{"BSize", "BL", "BW", "BH"}})
            if (!key(values, a).isEmpty() || !key(values, b).isEmpty() || !key(values, c).isEmpty())
                values.insert(QLatin1String(volume), QString::number(size(a) * size(b) * size(c), 'g', 15));
        return TableRowStatements::modifyStatement(connection, oldValues, values);
    }

    QString deleteRefusal(db::Connection& connection, const ListRowValues& oldValues) const override
    {
        // Without a code there is nothing to look up, so no refusal is given.
        const QString code = oldValues.value(QStringLiteral("PartNumber")).toString().trimmed();
        if (code.isEmpty())
            return QString();
        // The first table holding the code gives the refusal; its name is itself a text key, so
        // the message names the list in the operator's language.
        for (const char* table : {"cus_wz", "xsd"}) {
            const QString sql = QStringLiteral("select count(*) from %1 where PartNumber=%2")
                                    .arg(db::sql::identifier(QLatin1String(table)), db::sql::text(connection, code));
            if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0)
                return FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QLatin1String(table))});
        }
        return QString();
    }
};

}  // namespace

// Copies the two name tables into lists; the written columns are the code, the typed text and
// number columns and the pinyin code, and the numeric list is passed separately.
std::unique_ptr<ListRowStatements> ItemListRowStatements()
{
    QStringList texts, numbers;
    for (const char* c : kWrittenText)
        texts.append(QLatin1String(c));
    for (const char* c : kWrittenNumbers)
        numbers.append(QLatin1String(c));
    return std::make_unique<ItemRowStatements>(QStringLiteral("wz"), QStringList{QStringLiteral("PartNumber")},
                                               QStringList{QStringLiteral("PartNumber")} + texts + numbers + QStringList{QStringLiteral("PYCode")},
                                               numbers);
}
