#include "lists/item_list.h"

#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/texts.h"

QString ItemListStatement(bool hidePurchasePrice, bool hideSellingPrice)
{
    return QStringLiteral("select PartNumber,Name,Specification,Unit,%1,%2,GrossWeight from wz")
        .arg(hidePurchasePrice ? QStringLiteral("NULL as UnitPrice") : QStringLiteral("UnitPrice"),
             hideSellingPrice ? QStringLiteral("NULL as SellingPrice") : QStringLiteral("SellingPrice"));
}

QStringList ItemListMaskedFields(bool hidePurchasePrice, bool hideSellingPrice)
{
    QStringList fields;
    if (hidePurchasePrice)
        fields.append(QStringLiteral("UnitPrice"));
    if (hideSellingPrice)
        fields.append(QStringLiteral("SellingPrice"));
    return fields;
}

QStringList ItemListReadOnlyFields()
{
    return {QStringLiteral("PartNumber")};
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

class ItemRowStatements : public TableRowStatements {
public:
    using TableRowStatements::TableRowStatements;
    QString deleteRefusal(db::Connection& connection, const ListRowValues& oldValues) const override
    {
        const QString code = oldValues.value(QStringLiteral("PartNumber")).toString().trimmed();
        if (code.isEmpty())
            return QString();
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

std::unique_ptr<ListRowStatements> ItemListRowStatements()
{
    const QStringList numbers = {QStringLiteral("UnitPrice"), QStringLiteral("SellingPrice"), QStringLiteral("GrossWeight")};
    return std::make_unique<ItemRowStatements>(
        QStringLiteral("wz"), QStringList{QStringLiteral("PartNumber")},
        QStringList{QStringLiteral("PartNumber"), QStringLiteral("Name"), QStringLiteral("Specification"), QStringLiteral("Unit")} + numbers,
        numbers);
}
