/*
 * Builds the SQL of the sales statistics: the line detail and two summaries, one by item and one
 * by customer and item. Each report is a table of Column entries. SelectList turns a table into
 * the select list, masking or nulling columns by the user's rights. BaseStatement wraps that list
 * around a derived table tmpxsd, which holds either the period's lines or those lines already
 * summed per code, and adds the joins. The grouping, the key order, the totals, the masked fields
 * and the filter conditions are all read from the same tables and the same tmpxsd names, so they
 * stay consistent with the statement.
 */
#include "statistics/sale_statistics.h"

#include "dataviews/column_masks.h"
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/index_upgrade.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "dataviews/date_range.h"

#include <QHash>

namespace salestats {
namespace {

// How a summary reads a column: grouped (the grouping expression itself), the one value of the
// group (the column depends on the grouped codes; max() keeps ONLY_FULL_GROUP_BY content), or a sum.
enum class Kind { Plain, Grouped, GroupValue, Sum };

// One output column of a report. Its position in the table is its position in the select list and
// in Columns().
struct Column {
    // The alias in the select list and the name Columns(), MaskedNumberFields() and
    // AggregateExpressions() return.
    const char* field;
    const char* source;  // the expression over tmpxsd (a line, or a summary's summed lines; for a sum: the summed expression)
    // The right that hides the column. PriceHidden turns it into NULL, and TextMaskedSource
    // applies the text masks.
    Hidden hidden = Hidden::Never;
    // Plain is read as it stands, like Grouped; only Sum and GroupValue are wrapped in an
    // aggregate.
    Kind kind = Kind::Plain;
};

// The lines of the period with their notes' header values.
const char* const kDetailLines =
    "select xsd.VoucherNO,xsdhz.SaleDate,xsd.No,xsd.PartNumber,xsd.CostPrice,xsd.SalePrice,xsd.NoTaxSalePrice,"
    "xsd.Quantity,xsd.DR,xsd.DA,xsd.NoTaxAmount,xsd.Tax,xsd.ActualAmount,xsdhz.Saler,xsd.CostAmount,"
    "xsd.TaxRate,xsdhz.Currency,xsdhz.ExchangeRate,xsd.FCNoTaxSalePrice,xsdhz.CustomerNO,xsdhz.WayOfSale,"
    "xsdhz.ShipType,xsdhz.Operator,xsdhz.OperatDate,xsdhz.KeepingAccountDate,xsd.Memo,xsdhz.ContractNo,"
    "xsdhz.Contact,xsdhz.Contact_Tel,xsdhz.WagonNo,xsdhz.Address,xsd.Reserved0,xsd.Reserved1,xsd.Reserved2,"
    "xsd.Reserved3,xsd.Reserved4,xsdhz.Memo as VoucherComment,xsd.Promotioned "
    "from xsd join xsdhz on xsd.VoucherNO=xsdhz.VoucherNO where ";
// A summary sums the lines of each group first and joins the item (its supplier, the customer)
// once per group instead of once per line (a year of 2,000,000 lines: 6.8 s instead of 16.6 s). Every
// filter a summary offers names a grouped column or something that depends on one (the item, its
// supplier, the customer, their categories) or a sum, so it acts on the groups as it did on their
// lines. The sums of products with an item column (its weight times the quantity) become the
// column times the summed quantity, exact in decimals; the profit is summed line by line, as a
// line without a cost has none.
const char* const kSummaryLineSums =
    "sum(xsd.Quantity) as Quantity,sum(xsd.NoTaxAmount) as NoTaxAmount,sum(xsd.DA) as DA,sum(xsd.Tax) as Tax,"
    "sum(xsd.ActualAmount) as ActualAmount,sum(xsd.CostAmount) as CostAmount,sum(xsd.NoTaxAmount-xsd.CostAmount) as Profit "
    "from xsd join xsdhz on xsd.VoucherNO=xsdhz.VoucherNO where ";

// Profit rate in per cent; empty (NULL) where the amount without tax is 0.
#define PROFIT_RATE_LINE "(tmpxsd.NoTaxAmount-tmpxsd.CostAmount)/nullif(tmpxsd.NoTaxAmount,0)*100"

// The detail reads one row per line, so every column is Plain and the statement has no grouping.
// wz, gfdw, customer, person and bm come from the left joins BaseStatement adds for Detail.
const Column kDetail[] = {
    {"VoucherNO", "tmpxsd.VoucherNO"},
    {"ContractNo", "tmpxsd.ContractNo"},
    {"SaleDate", "tmpxsd.SaleDate"},
    {"No", "tmpxsd.No"},
    {"PartNumber", "tmpxsd.PartNumber"},
    {"GoodsName", "wz.Name", Hidden::EncryptedItem},
    {"Specification", "wz.Specification", Hidden::EncryptedItem},
    {"description1", "wz.description1", Hidden::EncryptedItem},
    {"description2", "wz.description2", Hidden::EncryptedItem},
    {"description3", "wz.description3", Hidden::EncryptedItem},
    {"CSize", "wz.CSize"},
    {"BSize", "wz.BSize"},
    {"GrossWeight", "wz.GrossWeight"},
    {"NetWeight", "wz.NetWeight"},
    {"ProducingArea", "wz.ProducingArea", Hidden::EncryptedItem},
    {"Unit", "wz.Unit"},
    {"Quantity", "tmpxsd.Quantity"},
    {"QtyDesc", "\"\""},
    {"Currency", "tmpxsd.Currency"},
    {"ExchangeRate", "tmpxsd.ExchangeRate"},
    {"FCNoTaxSalePrice", "tmpxsd.FCNoTaxSalePrice", Hidden::SellingPrice},
    {"SalePrice", "tmpxsd.SalePrice", Hidden::SellingPrice},
    {"NoTaxSalePrice", "tmpxsd.NoTaxSalePrice", Hidden::SellingPrice},
    {"DR", "tmpxsd.DR"},
    {"NoTaxAmount", "tmpxsd.NoTaxAmount", Hidden::SellingPrice},
    {"TaxRate", "tmpxsd.TaxRate"},
    {"Tax", "tmpxsd.Tax", Hidden::SellingPrice},
    {"ActualAmount", "tmpxsd.ActualAmount", Hidden::SellingPrice},
    {"CostPrice", "tmpxsd.CostPrice", Hidden::Cost},
    {"CostAmount", "tmpxsd.CostAmount", Hidden::Cost},
    {"profit", "(tmpxsd.NoTaxAmount-tmpxsd.CostAmount)", Hidden::Profit},
    {"ProfitRate", PROFIT_RATE_LINE, Hidden::Profit},
    {"SupplierNo", "wz.SupplierNo"},
    {"SupplierName", "gfdw.CropName", Hidden::OthersSupplier},
    {"CustomerNO", "tmpxsd.CustomerNO"},
    {"customerName", "customer.CropName", Hidden::OthersCustomer},
    {"Address", "tmpxsd.Address"},
    {"WagonNo", "tmpxsd.WagonNo"},
    {"Contact", "tmpxsd.Contact"},
    {"Contact_Tel", "tmpxsd.Contact_Tel"},
    {"employee", "person.Name"},
    {"DepartmentNO", "bm.DepartmentNO"},
    {"DepartmentName", "bm.DepartmentName"},
    {"ShipType", "tmpxsd.ShipType"},
    {"Operator", "tmpxsd.Operator"},
    {"OperatDate", "tmpxsd.OperatDate"},
    {"KeepingAccountDate", "tmpxsd.KeepingAccountDate"},
    {"memo", "tmpxsd.Memo"},
    {"VoucherComment", "tmpxsd.VoucherComment"},
    {"TCSize", "wz.CSize*tmpxsd.Quantity"},
    {"TBSize", "wz.BSize*tmpxsd.Quantity"},
    {"TGrossWeight", "wz.GrossWeight*tmpxsd.Quantity"},
    {"TNetWeight", "wz.NetWeight*tmpxsd.Quantity"},
    {"Reserved0", "tmpxsd.Reserved0"},
    {"Reserved1", "tmpxsd.Reserved1"},
    {"Reserved2", "tmpxsd.Reserved2"},
    {"Reserved3", "tmpxsd.Reserved3"},
    {"Reserved4", "tmpxsd.Reserved4"},
    {"WayOfSale", "tmpxsd.WayOfSale"},
    {"Promotioned", "tmpxsd.Promotioned"},
    {"Royalty",
     "if(wz.RoyaltyType=0,tmpxsd.ActualAmount,if(wz.RoyaltyType=1,tmpxsd.Quantity,if(wz.RoyaltyType=2,"
     "tmpxsd.NoTaxAmount-tmpxsd.CostAmount,(tmpxsd.SalePrice-wz.RoyaltyBase)*tmpxsd.Quantity)))*wz.RoyaltyRate",
     Hidden::Royalty},
    {"QtyDescMode", "wz.QtyDescMode"},
    {"encrypt", "wz.encrypt"},
    {"c_owner", "customer.Owner"},
    {"s_owner", "gfdw.Owner"},
};

// The item columns both summaries share. NAME is the alias of the item name ("Name" in the item
// summary, "GoodsName" in the customer summary). The size totals multiply an item column by
// tmpxsd.Quantity, which is already the sum of a group's lines. ProfitRate has no source because
// AggregateOf replaces it with kProfitRateSum.
#define SUMMARY_ITEM_COLUMNS(NAME)                                                           \
    {"PartNumber", "tmpxsd.PartNumber", Hidden::Never, Kind::Grouped},                       \
        {NAME, "wz.Name", Hidden::EncryptedItem, Kind::GroupValue},                          \
        {"Specification", "wz.Specification", Hidden::EncryptedItem, Kind::GroupValue},      \
        {"description1", "wz.description1", Hidden::EncryptedItem, Kind::GroupValue},        \
        {"description2", "wz.description2", Hidden::EncryptedItem, Kind::GroupValue},        \
        {"description3", "wz.description3", Hidden::EncryptedItem, Kind::GroupValue},        \
        {"CSize", "wz.CSize", Hidden::Never, Kind::GroupValue},                              \
        {"BSize", "wz.BSize", Hidden::Never, Kind::GroupValue},                              \
        {"GrossWeight", "wz.GrossWeight", Hidden::Never, Kind::GroupValue},                  \
        {"NetWeight", "wz.NetWeight", Hidden::Never, Kind::GroupValue},                      \
        {"ProducingArea", "wz.ProducingArea", Hidden::EncryptedItem, Kind::GroupValue},      \
        {"Unit", "wz.Unit", Hidden::Never, Kind::GroupValue},                                \
        {"Quantity", "tmpxsd.Quantity", Hidden::Never, Kind::Sum},                           \
        {"QtyDesc", "\"\"", Hidden::Never, Kind::Plain},                                     \
        {"DA", "tmpxsd.DA", Hidden::SellingPrice, Kind::Sum},                                \
        {"NoTaxAmount", "tmpxsd.NoTaxAmount", Hidden::SellingPrice, Kind::Sum},              \
        {"Tax", "tmpxsd.Tax", Hidden::SellingPrice, Kind::Sum},                              \
        {"ActualAmount", "tmpxsd.ActualAmount", Hidden::SellingPrice, Kind::Sum},            \
        {"CostAmount", "tmpxsd.CostAmount", Hidden::Cost, Kind::Sum},                        \
        {"Profit", "tmpxsd.Profit", Hidden::Profit, Kind::Sum},                              \
        {"ProfitRate", "", Hidden::Profit, Kind::Sum},                                       \
        {"TCSize", "wz.CSize*tmpxsd.Quantity", Hidden::Never, Kind::Sum},                    \
        {"TBSize", "wz.BSize*tmpxsd.Quantity", Hidden::Never, Kind::Sum},                    \
        {"TGrossWeight", "wz.GrossWeight*tmpxsd.Quantity", Hidden::Never, Kind::Sum},        \
        {"TNetWeight", "wz.NetWeight*tmpxsd.Quantity", Hidden::Never, Kind::Sum},            \
        {"QtyDescMode", "wz.QtyDescMode", Hidden::Never, Kind::GroupValue},                  \
        {"encrypt", "wz.encrypt", Hidden::Never, Kind::GroupValue}

// Grouped by the part number alone. The supplier columns follow from the item, so they are read
// with max().
const Column kItemSummary[] = {
    SUMMARY_ITEM_COLUMNS("Name"),
    {"SupplierNo", "wz.SupplierNo", Hidden::Never, Kind::GroupValue},
    {"CropName", "gfdw.CropName", Hidden::OthersSupplier, Kind::GroupValue},
    {"owner", "gfdw.Owner", Hidden::Never, Kind::GroupValue},
};

// Grouped by customer and then part number, which matches the order of GroupedLineColumns.
const Column kCustomerItemSummary[] = {
    {"CustomerNO", "tmpxsd.CustomerNO", Hidden::Never, Kind::Grouped},
    {"CustomerName", "customer.CropName", Hidden::OthersCustomer, Kind::GroupValue},
    SUMMARY_ITEM_COLUMNS("GoodsName"),
    {"SupplierNo", "wz.SupplierNo", Hidden::Never, Kind::GroupValue},
    {"SupplierName", "gfdw.CropName", Hidden::OthersSupplier, Kind::GroupValue},
    {"c_owner", "customer.Owner", Hidden::Never, Kind::GroupValue},
    {"s_owner", "gfdw.Owner", Hidden::Never, Kind::GroupValue},
};

// A rate over the group's sums, not a sum of rates: profit 20 on 100 plus 10 on 50 gives
// 30/150*100 = 20. nullif makes it NULL when the amounts add up to 0.
const QString kProfitRateSum = QStringLiteral("sum(tmpxsd.Profit)/nullif(sum(tmpxsd.NoTaxAmount),0)*100");

template <size_t N>
QList<Column> ListOf(const Column (&columns)[N])
{
    // Copies the static table, so callers can iterate a QList whatever the report.
    return QList<Column>(std::begin(columns), std::end(columns));
}

QList<Column> ColumnsOf(Report report)
{
    switch (report) {
    case Report::Detail:
        return ListOf(kDetail);
    case Report::ItemSummary:
        return ListOf(kItemSummary);
    case Report::CustomerItemSummary:
        return ListOf(kCustomerItemSummary);
    }
    // Reached only for a value outside the enum; it yields no columns and so an empty select list.
    return {};
}

// The line-level expression a column is read from, with the text masks applied.
QString LineSource(const Column& c, const RecUSER& user, const db::Connection* connection, Report report)
{
    // The same expression serves every report.
    Q_UNUSED(report);
    return TextMaskedSource(c.hidden, QLatin1String(c.source), user, connection, QStringLiteral("tmpxsd.CustomerNO"));
}

QString AggregateOf(const Column& c)
{
    // Only the summaries' ProfitRate is Kind::Sum. The detail's ProfitRate is Plain and reads
    // PROFIT_RATE_LINE directly.
    if (QLatin1String(c.field) == QLatin1String("ProfitRate") && c.kind == Kind::Sum)
        return kProfitRateSum;
    return QStringLiteral("sum(") + QLatin1String(c.source) + u')';
}

QString SelectSource(const Column& c, const RecUSER& user, const db::Connection* connection, Report report)
{
    // Checked before the kind, so a hidden sum or group value still appears under its alias, but
    // as NULL, and the view keeps the same columns for every user.
    if (PriceHidden(c.hidden, user))
        return QStringLiteral("NULL");
    switch (c.kind) {
    case Kind::Sum:
        return AggregateOf(c);
    // max() picks the single value a column has within its group, which keeps the statement valid
    // under ONLY_FULL_GROUP_BY.
    case Kind::GroupValue:
        return QStringLiteral("max(") + LineSource(c, user, connection, report) + u')';
    // Plain and Grouped columns are read unwrapped. A grouped column is the grouping expression
    // itself.
    default:
        return LineSource(c, user, connection, report);
    }
}

QString SelectList(Report report, const RecUSER& user, const db::Connection* connection)
{
    QStringList items;
    // Each entry is "expression as quoted field", in table order. Columns() returns the same
    // order, so the view's columns line up with the grid.
    for (const Column& c : ColumnsOf(report))
        items.append(SelectSource(c, user, connection, report) + QStringLiteral(" as ") + db::sql::identifier(QLatin1String(c.field)));
    return items.join(u',');
}

}  // namespace

QString PeriodCondition(const db::Connection* connection, const Period& period, const RecUSER& user)
{
    // Period.dateType decides whether the bookkeeping date or the sale date bounds the period.
    const QString dateColumn = period.dateType == daterange::ByKeepAccountDate ? QStringLiteral("xsdhz.KeepingAccountDate")
                                                                                : QStringLiteral("xsdhz.SaleDate");
    // between includes both ends. Both bounds go through db::sql::text, so they are quoted for
    // this connection.
    QString condition = dateColumn + QStringLiteral(" between ") + db::sql::text(connection, daterange::SqlDateTime(period.from))
                        + QStringLiteral(" and ") + db::sql::text(connection, daterange::SqlDateTime(period.to));
    // AuditKept keeps notes with a bookkeeping date, and AuditNotKept keeps those without one. Any
    // other state adds nothing.
    if (period.auditState == daterange::AuditKept)
        condition += QStringLiteral(" and xsdhz.KeepingAccountDate is not null");
    else if (period.auditState == daterange::AuditNotKept)
        condition += QStringLiteral(" and xsdhz.KeepingAccountDate is null");
    // A viewself user sees only the notes they entered as operator.
    if (user.viewself)
        condition += QStringLiteral(" and xsdhz.Operator=") + db::sql::text(connection, user.UserName);
    return condition;
}

namespace {

// The line columns a summary groups by, as its lines read them (tmpxsd names them after the column).
QStringList GroupedLineColumns(Report report)
{
    switch (report) {
    case Report::ItemSummary:
        return {QStringLiteral("xsd.PartNumber")};
    case Report::CustomerItemSummary:
        return {QStringLiteral("xsdhz.CustomerNO"), QStringLiteral("xsd.PartNumber")};
    // The detail has no grouping, so groupedColumns and GroupBy come out empty for it.
    default:
        return {};
    }
}

}  // namespace

QString BaseStatement(Report report, const db::Connection* connection, const Period& period, const RecUSER& user)
{
    // The condition goes inside the derived table, so it filters lines before they are summed, not
    // the finished groups.
    const QString inPeriod = PeriodCondition(connection, period, user);
    QString lines, joins;
    switch (report) {
    case Report::Detail:
        lines = QLatin1String(kDetailLines) + inPeriod;
        // The joins sit outside tmpxsd, so they are evaluated once per row of the derived table.
        joins = QStringLiteral(
            "left join customer on tmpxsd.CustomerNO=customer.CustomerNO "
            "left join wz on tmpxsd.PartNumber=wz.PartNumber "
            "left join person on tmpxsd.Saler=person.WorkingNO "
            "left join bm on person.DepartmentNO=bm.DepartmentNO "
            "left join gfdw on wz.SupplierNo=gfdw.SupplierNo ");
        break;
    case Report::ItemSummary:
    case Report::CustomerItemSummary: {
        // The lines are summed per code as spelled (the server's own grouping ignores case and
        // trailing spaces; the summary's grouping still joins the spellings): a search that tells
        // spellings apart keeps the lines spelled its way, as it did line by line.
        const QStringList codes = GroupedLineColumns(report);
        // Each code is followed by its binary form, for example "xsd.PartNumber,binary
        // xsd.PartNumber". "AB" and "ab" therefore stay separate rows of tmpxsd, while the outer
        // grouping joins them again.
        QStringList spelled;
        for (const QString& code : codes)
            spelled << code << QStringLiteral("binary ") + code;
        // Only the plain codes are selected. The binary forms serve only to split the inner
        // groups.
        lines = QStringLiteral("select ") + codes.join(u',') + u',' + QLatin1String(kSummaryLineSums) + inPeriod
                + QStringLiteral(" group by ") + spelled.join(u',');
        // wz is joined before gfdw because the gfdw join reads wz.SupplierNo. The customer table
        // is joined only where a customer column exists.
        joins = QStringLiteral("left join wz on tmpxsd.PartNumber=wz.PartNumber ");
        if (report == Report::CustomerItemSummary)
            joins += QStringLiteral("left join customer on tmpxsd.CustomerNO=customer.CustomerNO ");
        joins += QStringLiteral("left join gfdw on wz.SupplierNo=gfdw.SupplierNo ");
        break;
    }
    }
    // Ends in "where 1=1", so callers can append " and …" conditions without checking whether one
    // is already there.
    return QStringLiteral("select ") + SelectList(report, user, connection) + QStringLiteral(" from (") + lines
           + QStringLiteral(") as tmpxsd ") + joins + QStringLiteral("where 1=1");
}

namespace {

// The line columns a summary groups by, as its statement names them.
QString groupedColumns(Report report)
{
    QStringList grouped;
    for (const QString& code : GroupedLineColumns(report))
        grouped.append(QStringLiteral("tmpxsd.") + code.section(u'.', 1));
    return grouped.join(u',');
}

}  // namespace

QString GroupBy(Report report)
{
    const QString grouped = groupedColumns(report);
    // An empty string for the detail, so a caller can leave the clause out.
    return grouped.isEmpty() ? QString() : QStringLiteral("group by ") + grouped;
}

QString KeyColumns(Report report)
{
    // For the detail, a line is identified by its note and line number. For a summary, the rows
    // are identified by their grouped codes.
    return report == Report::Detail ? QStringLiteral("tmpxsd.VoucherNO,tmpxsd.No") : groupedColumns(report);
}

QString StableOrder(Report report, int dateType)
{
    // A summary in the order of its grouping, which the server reads its groups in anyway.
    if (report != Report::Detail)
        return KeyColumns(report);
    // The detail is ordered by the date column the period filters on, then by its key, which
    // separates lines on the same date.
    return (dateType == daterange::ByKeepAccountDate ? QStringLiteral("tmpxsd.KeepingAccountDate,")
                                                     : QStringLiteral("tmpxsd.SaleDate,"))
           + KeyColumns(report);
}

QStringList Columns(Report report)
{
    QStringList fields;
    // Names only, in the same order as SelectList.
    for (const Column& c : ColumnsOf(report))
        fields.append(QLatin1String(c.field));
    return fields;
}

TFieldsEx AggregateExpressions(Report report)
{
    TFieldsEx fields;
    // The detail has no sums, so it gets an empty list.
    if (report == Report::Detail)
        return fields;
    for (const Column& c : ColumnsOf(report))
        if (c.kind == Kind::Sum)
            fields.append({QLatin1String(c.field), AggregateOf(c)});
    return fields;
}

QList<std::pair<QString, QString>> QualifiedColumns(Report report, const RecUSER& user)
{
    QList<std::pair<QString, QString>> names;
    for (const Column& c : ColumnsOf(report)) {
        // Sums and price-hidden columns are left out, so only line-level expressions the user may
        // see get a qualified name.
        if (c.kind == Kind::Sum || PriceHidden(c.hidden, user))
            continue;
        // The expression comes without max(), and the null connection is passed on to
        // TextMaskedSource.
        names.append({QLatin1String(c.field), LineSource(c, user, nullptr, report)});
    }
    return names;
}

QString TotalsLabelColumn(Report report)
{
    switch (report) {
    case Report::Detail:
        // The column where each report's totals row shows its label.
        return QStringLiteral("VoucherNO");
    case Report::ItemSummary:
        return QStringLiteral("PartNumber");
    case Report::CustomerItemSummary:
        return QStringLiteral("CustomerName");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QStringList TotalsColumns(Report report)
{
    // Every report also totals the four size columns.
    const QStringList sizes{QStringLiteral("TCSize"), QStringLiteral("TBSize"), QStringLiteral("TGrossWeight"),
                            QStringLiteral("TNetWeight")};
    switch (report) {
    case Report::Detail:
        // The detail's profit column is spelled "profit", as in kDetail.
        return QStringList{QStringLiteral("Quantity"), QStringLiteral("NoTaxAmount"), QStringLiteral("Tax"),
                           QStringLiteral("ActualAmount"), QStringLiteral("CostAmount"), QStringLiteral("profit")}
               + sizes;
    case Report::ItemSummary:
        return QStringList{QStringLiteral("Quantity"), QStringLiteral("DA"), QStringLiteral("NoTaxAmount"), QStringLiteral("Tax"),
                           QStringLiteral("ActualAmount")}
               + sizes;
    case Report::CustomerItemSummary:
        return QStringList{QStringLiteral("Quantity"), QStringLiteral("DA"), QStringLiteral("NoTaxAmount"), QStringLiteral("Tax"),
                           QStringLiteral("ActualAmount"), QStringLiteral("CostAmount"), QStringLiteral("Profit")}
               + sizes;
    }
    return {};
}

QStringList MaskedNumberFields(Report report, const RecUSER& user)
{
    QStringList fields;
    for (const Column& c : ColumnsOf(report))
        if (PriceHidden(c.hidden, user))
            fields.append(QLatin1String(c.field));
    return fields;
}

QString PromotionCondition()
{
    // Keeps the lines whose Promotioned is "*".
    return QStringLiteral("tmpxsd.Promotioned=\"*\"");
}

QString ItemCondition(const db::Connection* connection, const QString& partNumber)
{
    // The part number is quoted through db::sql::text for this connection.
    return QStringLiteral("tmpxsd.PartNumber=") + db::sql::text(connection, partNumber);
}

QString CustomerCondition(const db::Connection* connection, const QString& customerNo)
{
    // An empty code matches lines whose customer is NULL or empty. ifnull folds the two cases into
    // one.
    if (customerNo.isEmpty())
        return QStringLiteral("ifnull(tmpxsd.CustomerNO,\"\")=\"\"");
    return QStringLiteral("tmpxsd.CustomerNO=") + db::sql::text(connection, customerNo);
}

bool EnsureStatisticsIndexes(db::Connection& connection, QString* error)
{
    // Creates the (SaleDate, CustomerNO) index on the note headers through db::EnsureIndex, which
    // supplies the result and fills error.
    return db::EnsureIndex(connection, QStringLiteral("xsdhz"), QStringLiteral("idx_xsdhz_saledate"), {QStringLiteral("SaleDate"), QStringLiteral("CustomerNO")}, error);
}

// Merges rows that share a label into one point, summing their values and keeping the order in
// which labels first appear. For example, A 1, B 2, A 3 becomes A 4, B 2.
QList<ChartPoint> ChartPoints(const QList<std::pair<QString, double>>& rows)
{
    QList<ChartPoint> points;
    // Maps a label to its point's index, so each repeat is added in one lookup instead of a scan.
    QHash<QString, qsizetype> at;
    for (const auto& [label, value] : rows) {
        const auto found = at.constFind(label);
        if (found != at.constEnd()) {
            points[*found].value += value;
            continue;
        }
        at.insert(label, points.size());
        points.append({label, value});
    }
    return points;
}

}  // namespace salestats
