#include "vouchers/item_search.h"

#include "core/data_module.h"
#include "core/db/sql.h"
#include "core/keyword_search.h"
#include "core/log.h"
#include "core/rec_user.h"

namespace {

const QString kFrom = QStringLiteral(" from wz LEFT JOIN gfdw ON wz.SupplierNo = gfdw.SupplierNo");

}  // namespace

QString ItemSearchCondition(const QString& text)
{
    static const char* const fields[] = {"wz.PartNumber",   "wz.Name",         "wz.Specification",  "wz.description1",
                                         "wz.description2", "wz.description3", "wz.unitprice",      "wz.sellingprice",
                                         "wz.unit",         "wz.ProducingArea", "wz.supplierno",    "gfdw.cropname",
                                         "wz.Memo",         "wz.PYCode"};
    // A price the operator may not see is not searched either: typing numbers until a row
    // appears would tell it.
    const RecUSER& user = CurrentUser();
    QList<SearchColumn> columns;
    for (const char* f : fields) {
        const QLatin1String field(f);
        if ((user.HidePrice && field == QLatin1String("wz.unitprice")) || (user.HideSellingPrice && field == QLatin1String("wz.sellingprice")))
            continue;
        columns.append(SearchColumn{field, db::FieldKind::Text, true});
    }
    // Every column is compared as text, so a typed number also finds prices that contain it.
    return BuildKeywordSearch(columns, text).WCondition;
}

QString ItemSearchQuery(const QString& text)
{
    const QString condition = ItemSearchCondition(text);
    return QStringLiteral("select wz.PartNumber, wz.Name, wz.Specification, wz.description1, wz.Unit, wz.SellingPrice,"
                          " wz.UnitPrice, wz.ProducingArea, gfdw.CropName, wz.PYCode, wz.encrypt")
        + kFrom + (condition.isEmpty() ? QString() : QString(QStringLiteral(" where ") + condition))
        + QStringLiteral(" order by wz.PartNumber");
}

bool UniqueItemMatch(TDM& dm, const QString& text, QString* partNumber, QString* error)
{
    const QString condition = ItemSearchCondition(text);
    if (condition.isEmpty())
        return false;
    try {
        // Two rows are enough to know that the text is not unique.
        db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select wz.PartNumber") + kFrom + QStringLiteral(" where ")
                                             + condition + QStringLiteral(" limit 2"));
        QString first;
        int rows = 0;
        while (rs.next()) {
            if (rows++ == 0)
                first = rs.text(0);
        }
        if (rows != 1)
            return false;
        if (partNumber)
            *partNumber = first;
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("UniqueItemMatch ") + e.message());
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

QString ItemSalesHistoryQuery(const db::Connection& connection, const QString& partNumber, const QString& ownCustomersOf)
{
    const QString name = ownCustomersOf.isEmpty()
                             ? QStringLiteral("customer.cropname")
                             : QStringLiteral("if(customer.owner=%1,customer.cropname,\"***\") as cropname")
                                   .arg(db::sql::text(connection, ownCustomersOf));
    // The latest 99 lines, wrapped so that a window paging through them can add its own limit.
    return QStringLiteral("select * from (select xsdhz.customerno,%1,customer.owner,xsdhz.SaleDate,xsd.SalePrice,xsd.NoTaxSalePrice,"
                          "xsd.Quantity,\"\" as QtyDesc,xsd.TaxRate,xsd.DR,xsd.DA,xsd.NoTaxAmount,xsd.Tax,xsd.ActualAmount "
                          "from xsd inner join xsdhz on xsd.voucherno=xsdhz.voucherno "
                          "left join customer on xsdhz.customerno=customer.customerno "
                          "where xsd.partnumber=%2 order by SaleDate desc limit 0,99) as history order by SaleDate desc")
        .arg(name, db::sql::text(connection, partNumber));
}
