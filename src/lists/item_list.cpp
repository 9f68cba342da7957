#include "lists/item_list.h"

QString ItemListStatement()
{
    return QStringLiteral("select PartNumber,Name,Specification,Unit,UnitPrice,SellingPrice,GrossWeight from wz");
}

QStringList ItemListCountColumns()
{
    return {QStringLiteral("PartNumber")};
}

QStringList ItemListSumColumns()
{
    return {QStringLiteral("UnitPrice"), QStringLiteral("SellingPrice"), QStringLiteral("GrossWeight")};
}

std::unique_ptr<ListRowStatements> ItemListRowStatements()
{
    const QStringList numbers = {QStringLiteral("UnitPrice"), QStringLiteral("SellingPrice"), QStringLiteral("GrossWeight")};
    return std::make_unique<TableRowStatements>(
        QStringLiteral("wz"), QStringList{QStringLiteral("PartNumber")},
        QStringList{QStringLiteral("PartNumber"), QStringLiteral("Name"), QStringLiteral("Specification"), QStringLiteral("Unit")} + numbers,
        numbers);
}
