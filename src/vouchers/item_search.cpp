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
    // Which columns an operator sees in the picker: the code always, a price unless a price right
    // hides it, every other text only of items that are not confidential when he has
    // HideEncryptGoods (they show "***").
    enum class Seen { Always, PurchasePrice, SellingPrice, ItemText };
    static const struct {
        const char* field;
        Seen seen;
    } fields[] = {{"wz.PartNumber", Seen::Always},       {"wz.Name", Seen::ItemText},         {"wz.Specification", Seen::ItemText},
                  {"wz.description1", Seen::ItemText},   {"wz.description2", Seen::ItemText}, {"wz.description3", Seen::ItemText},
                  {"wz.unitprice", Seen::PurchasePrice}, {"wz.sellingprice", Seen::SellingPrice}, {"wz.unit", Seen::ItemText},
                  {"wz.ProducingArea", Seen::ItemText},  {"wz.supplierno", Seen::ItemText},   {"gfdw.cropname", Seen::ItemText},
                  {"wz.Memo", Seen::ItemText},           {"wz.PYCode", Seen::ItemText}};
    // What the operator may not see is not searched either: typing numbers or letters until a row
    // appears would tell it.
    const RecUSER& user = CurrentUser();
    QList<SearchColumn> columns, confidentialTexts;
    for (const auto& f : fields) {
        if ((user.HidePrice && f.seen == Seen::PurchasePrice) || (user.HideSellingPrice && f.seen == Seen::SellingPrice))
            continue;
        const SearchColumn column{QLatin1String(f.field), db::FieldKind::Text, true};
        if (user.HideEncryptGoods && f.seen == Seen::ItemText)
            confidentialTexts.append(column);
        else
            columns.append(column);
    }
    // Every column is compared as text, so a typed number also finds prices that contain it.
    const QString condition = BuildKeywordSearch(columns, text).WCondition;
    const QString texts = BuildKeywordSearch(confidentialTexts, text).WCondition;
    if (condition.isEmpty() || texts.isEmpty())
        return condition;
    return u'(' + condition + QStringLiteral(" or (ifnull(wz.encrypt,0)=0 and ") + texts + QStringLiteral("))");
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
