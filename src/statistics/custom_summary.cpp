/*
 * Builds the statement of a custom sales summary. Each sales line of a period is read with its
 * item, customer, salesman and supplier texts. The lines are grouped by the columns the operator
 * ticks, and the ticked sums are added up; columns the operator may not see are already NULL or
 * masked in the line query. Choices travel as "+"-joined texts, which feed the caption and the
 * favourites and history lists kept in an ini section. ChartPlanOf turns the same choice into a
 * chart of the first grouped column, and a caller appends conditions to Statement and then
 * GroupBy.
 */
#include "statistics/custom_summary.h"

#include "dataviews/column_masks.h"
#include "core/db/sql.h"
#include "core/ini_file.h"

namespace customsummary {
namespace {

// A column of the lines the summary groups ("vxsd"): its name, the expression it is read from
// and who may not see it.
struct LineColumn {
    const char* field;
    const char* source;
    Hidden hidden = Hidden::Never;
};

// Sources come from the sales-line subquery (tmpxsd) or a table joined to it (wz, customer, gfdw,
// person). Dates are cut to the day with date(), so grouping by one groups by day. Profit, sizes
// and weights are worked out per line before any sum. WorkingNO is read for grouping by salesman,
// though the result never shows it.
const LineColumn kLines[] = {
    {"VoucherNO", "tmpxsd.VoucherNO"},
    {"ContractNo", "tmpxsd.ContractNo"},
    {"SaleDate", "date(tmpxsd.SaleDate)"},
    {"PartNumber", "tmpxsd.PartNumber"},
    {"GoodsName", "wz.Name", Hidden::EncryptedItem},
    {"Specification", "wz.Specification", Hidden::EncryptedItem},
    {"description1", "wz.description1", Hidden::EncryptedItem},
    {"description2", "wz.description2", Hidden::EncryptedItem},
    {"description3", "wz.description3", Hidden::EncryptedItem},
    {"ProducingArea", "wz.ProducingArea", Hidden::EncryptedItem},
    {"Unit", "wz.Unit"},
    {"SupplierNo", "wz.SupplierNo"},
    {"SupplierName", "gfdw.CropName", Hidden::OthersSupplier},
    {"CustomerNO", "tmpxsd.CustomerNO"},
    {"customerName", "customer.CropName", Hidden::OthersCustomer},
    {"Address", "tmpxsd.Address"},
    {"Contact", "tmpxsd.Contact"},
    {"Contact_Tel", "tmpxsd.Contact_Tel"},
    {"WagonNo", "tmpxsd.WagonNo"},
    {"WorkingNO", "person.WorkingNO"},
    {"Employee", "person.Name"},
    {"ShipType", "tmpxsd.ShipType"},
    {"InvoiceDate", "tmpxsd.InvoiceDate"},
    {"InvoiceNO", "tmpxsd.InvoiceNO"},
    {"InvoiceType", "tmpxsd.InvoiceType"},
    {"InvoiceMemo", "tmpxsd.InvoiceMemo"},
    {"Operator", "tmpxsd.Operator"},
    {"OperatDate", "date(tmpxsd.OperatDate)"},
    {"KeepingAccountDate", "date(tmpxsd.KeepingAccountDate)"},
    {"Memo", "tmpxsd.Memo"},
    {"VoucherComment", "tmpxsd.VoucherComment"},
    {"Quantity", "tmpxsd.Quantity"},
    {"NoTaxAmount", "tmpxsd.NoTaxAmount", Hidden::SellingPrice},
    {"Tax", "tmpxsd.Tax", Hidden::SellingPrice},
    {"ActualAmount", "tmpxsd.ActualAmount", Hidden::SellingPrice},
    {"CostAmount", "tmpxsd.CostAmount", Hidden::Cost},
    {"profit", "tmpxsd.NoTaxAmount-tmpxsd.CostAmount", Hidden::Profit},
    {"TCSize", "wz.CSize*tmpxsd.Quantity"},
    {"TBSize", "wz.BSize*tmpxsd.Quantity"},
    {"TGrossWeight", "wz.GrossWeight*tmpxsd.Quantity"},
    {"TNetWeight", "wz.NetWeight*tmpxsd.Quantity"},
};

// The result columns in grid order.
const char* const kResult[] = {
    "VoucherNO",  "ContractNo",  "SaleDate",   "PartNumber",   "GoodsName",    "Specification", "description1",
    "description2", "description3", "ProducingArea", "Unit",      "SupplierNo",   "SupplierName",  "CustomerNO",
    "customerName", "Address",    "Contact",    "Contact_Tel",  "WagonNo",      "Employee",      "ShipType",
    "InvoiceDate", "InvoiceNO",   "InvoiceType", "InvoiceMemo", "Operator",     "OperatDate",    "KeepingAccountDate",
    "Memo",        "VoucherComment",
};

// Grouping items by position: the column grouped by and the columns shown.
struct GroupItem {
    const char* column;
    // Its first entry is the chart's key when the grouped column is not itself in the result, as
    // for WorkingNO.
    QStringList shown;
};
// Built once on first call; a choice refers to these items by their index in this list, bounded by
// kGroupItems in the Valid checks.
const QList<GroupItem>& GroupItemsList()
{
    static const QList<GroupItem> items = {
        {"VoucherNO", {"VoucherNO"}},
        {"ContractNo", {"ContractNo"}},
        {"SaleDate", {"SaleDate"}},
        {"PartNumber",
         {"PartNumber", "GoodsName", "Specification", "description1", "description2", "description3", "ProducingArea", "Unit"}},
        {"GoodsName", {"GoodsName"}},
        {"Specification", {"Specification"}},
        {"description1", {"description1"}},
        {"description2", {"description2"}},
        {"description3", {"description3"}},
        {"ProducingArea", {"ProducingArea"}},
        {"SupplierNo", {"SupplierNo", "SupplierName"}},
        {"CustomerNO", {"CustomerNO", "customerName"}},
        {"Address", {"Address"}},
        {"Contact", {"Contact"}},
        {"Contact_Tel", {"Contact_Tel"}},
        {"WagonNo", {"WagonNo"}},
        {"WorkingNO", {"Employee"}},
        {"ShipType", {"ShipType"}},
        {"InvoiceDate", {"InvoiceDate"}},
        {"InvoiceNO", {"InvoiceNO"}},
        {"InvoiceType", {"InvoiceType"}},
        {"InvoiceMemo", {"InvoiceMemo"}},
        {"Operator", {"Operator"}},
        {"OperatDate", {"OperatDate"}},
        {"KeepingAccountDate", {"KeepingAccountDate"}},
        {"Memo", {"Memo"}},
        {"VoucherComment", {"VoucherComment"}},
    };
    return items;
}

// The summed columns in result order after the kResult columns; a choice's sums and DefaultSums
// index this array, so 0 is Quantity and 3 is ActualAmount.
const char* const kSums[] = {"Quantity", "NoTaxAmount", "Tax", "ActualAmount", "CostAmount",
                             "profit",   "TCSize",      "TBSize", "TGrossWeight", "TNetWeight"};

const LineColumn* LineColumnOf(const QString& field)
{
    // Case-insensitive linear search; every kSums name has an entry here, and a name not in kLines
    // gives nullptr.
    for (const LineColumn& c : kLines)
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString LineSource(const LineColumn& c, const RecUSER& user, const db::Connection* connection)
{
    // A column PriceHidden hides from this operator reads as NULL; any other goes to
    // TextMaskedSource with the line's customer number.
    if (PriceHidden(c.hidden, user))
        return QStringLiteral("NULL");
    return TextMaskedSource(c.hidden, QLatin1String(c.source), user, connection, QStringLiteral("tmpxsd.CustomerNO"));
}

bool Valid(int index, int count)
{
    return index >= 0 && index < count;
}

}  // namespace

QStringList Columns()
{
    // Same order as the columns Statement selects: kResult first, then kSums.
    QStringList fields;
    for (const char* f : kResult)
        fields.append(QLatin1String(f));
    for (const char* f : kSums)
        fields.append(QLatin1String(f));
    return fields;
}

QStringList GroupColumns(int index)
{
    return Valid(index, kGroupItems) ? GroupItemsList().at(index).shown : QStringList();
}

QString SumColumn(int index)
{
    return Valid(index, kSumItems) ? QLatin1String(kSums[index]) : QString();
}

QList<int> DefaultSums()
{
    // Indexes into kSums: NoTaxAmount, Tax, ActualAmount, CostAmount and profit.
    return {1, 2, 3, 4, 5};
}

QString CombinationText(const QStringList& groupTexts, const QStringList& sumTexts, const Choice& choice)
{
    // Group texts come first in choice order, then sum texts, and an index outside its list is
    // skipped; groupTexts[1] "B" and sumTexts[0] "Q" give "B+Q".
    QStringList parts;
    for (int i : choice.groups)
        if (Valid(i, int(groupTexts.size())))
            parts.append(groupTexts.at(i));
    for (int i : choice.sums)
        if (Valid(i, int(sumTexts.size())))
            parts.append(sumTexts.at(i));
    return parts.join(u'+');
}

Choice ApplyCombination(const QString& text, const QStringList& groupTexts, const QStringList& sumTexts)
{
    Choice choice;
    // Splitting "b+a" against group texts ["A","B"] ticks groups {0, 1}: matching ignores case,
    // empty parts match nothing, and a part equal to both a group text and a sum text ticks both.
    const QStringList parts = text.split(u'+');
    // Ticks follow list order whatever the order of the parts.
    for (int i = 0; i < groupTexts.size(); ++i)
        for (const QString& part : parts)
            if (!part.isEmpty() && part.compare(groupTexts.at(i), Qt::CaseInsensitive) == 0) {
                choice.groups.append(i);
                // The break keeps a repeated part from ticking the same item twice.
                break;
            }
    for (int i = 0; i < sumTexts.size(); ++i)
        for (const QString& part : parts)
            if (!part.isEmpty() && part.compare(sumTexts.at(i), Qt::CaseInsensitive) == 0) {
                choice.sums.append(i);
                break;
            }
    return choice;
}

QString CaptionSuffix(const QStringList& groupTexts, const Choice& choice)
{
    QStringList parts;
    for (int i : choice.groups)
        if (Valid(i, int(groupTexts.size())))
            parts.append(groupTexts.at(i));
    // Only group texts, joined with spaces around the "+".
    return parts.join(QStringLiteral(" + "));
}

QString FavouriteValue(const Favourite& favourite)
{
    // Without a name, the value is the combination alone, which ParseFavourite reads back named
    // after the combination when it holds no " - ".
    return favourite.name.isEmpty() ? favourite.combination : favourite.name + QStringLiteral(" - ") + favourite.combination;
}

Favourite ParseFavourite(const QString& value)
{
    // The combination is the text after the last " - ": item texts never hold it, while the
    // operator's name may ("Report - 2026").
    const qsizetype at = value.lastIndexOf(QLatin1String(" - "));
    if (at < 0)
        return {value, value};
    // "Report - 2026 - A+B" splits into the name "Report - 2026" and the combination "A+B".
    return {value.left(at), value.mid(at + 3)};
}

QList<Favourite> ReadFavourites(const IniFile& ini, const QString& section)
{
    QList<Favourite> favourites;
    // Favs holds the count and Fav0, Fav1, ... the values; an empty or missing value is skipped,
    // so fewer favourites than the count may come back.
    const int count = ini.readInteger(section, QStringLiteral("Favs"), 0);
    for (int i = 0; i < count; ++i) {
        const QString value = ini.readString(section, QStringLiteral("Fav%1").arg(i), QString());
        if (!value.isEmpty())
            favourites.append(ParseFavourite(value));
    }
    return favourites;
}

void WriteFavourites(IniFile& ini, const QString& section, const QList<Favourite>& favourites)
{
    // Read before Favs is overwritten, so the keys past the new count are removed from the file
    // afterwards.
    const int before = ini.readInteger(section, QStringLiteral("Favs"), 0);
    ini.writeInteger(section, QStringLiteral("Favs"), int(favourites.size()));
    for (int i = 0; i < favourites.size(); ++i) {
        const Favourite& f = favourites.at(i);
        // A favourite named after its own combination is stored as the combination alone.
        ini.writeString(section, QStringLiteral("Fav%1").arg(i),
                        f.name == f.combination ? f.combination : FavouriteValue(f));
    }
    for (int i = int(favourites.size()); i < before; ++i)
        ini.deleteKey(section, QStringLiteral("Fav%1").arg(i));
}

bool AddFavourite(IniFile& ini, const QString& section, const QString& combination)
{
    QList<Favourite> favourites = ReadFavourites(ini, section);
    // A combination already present as any favourite's name or combination, ignoring case, is
    // refused with false and nothing is written.
    for (const Favourite& f : favourites)
        if (f.name.compare(combination, Qt::CaseInsensitive) == 0 || f.combination.compare(combination, Qt::CaseInsensitive) == 0)
            return false;
    // Named after itself, so WriteFavourites stores it as the combination alone.
    favourites.append({combination, combination});
    WriteFavourites(ini, section, favourites);
    return true;
}

QStringList ReadHistory(const IniFile& ini, const QString& section)
{
    QStringList history;
    const int count = ini.readInteger(section, QStringLiteral("Hiss"), 0);
    for (int i = 0; i < count; ++i) {
        const QString value = ini.readString(section, QStringLiteral("His%1").arg(i), QString());
        if (!value.isEmpty())
            history.append(value);
    }
    return history;
}

bool AddToHistory(IniFile& ini, const QString& section, const QString& combination)
{
    QStringList history = ReadHistory(ini, section);
    // An empty or already listed combination, ignoring case, is refused with false and the file is
    // left as it was.
    if (combination.isEmpty() || history.contains(combination, Qt::CaseInsensitive))
        return false;
    history.append(combination);
    // The oldest entries, at the front, go first once the list exceeds kHistoryLimit.
    while (history.size() > kHistoryLimit)
        history.removeFirst();
    // As in WriteFavourites, the old count bounds the stale keys to delete.
    const int before = ini.readInteger(section, QStringLiteral("Hiss"), 0);
    ini.writeInteger(section, QStringLiteral("Hiss"), int(history.size()));
    for (int i = 0; i < history.size(); ++i)
        ini.writeString(section, QStringLiteral("His%1").arg(i), history.at(i));
    for (int i = int(history.size()); i < before; ++i)
        ini.deleteKey(section, QStringLiteral("His%1").arg(i));
    return true;
}

void WriteColumnWidths(IniFile& ini, const QString& viewSection, const Choice& choice)
{
    const auto key = [](const QString& field) { return QStringLiteral("DBGrid1.%1.Width").arg(field); };
    // Every column is first written -1, then the chosen sums and each chosen group's shown columns
    // get 100; the later writes win, so a column left out of the choice loses any width stored
    // before.
    for (const QString& field : Columns())
        ini.writeInteger(viewSection, key(field), -1);
    for (int i : choice.sums)
        if (Valid(i, kSumItems))
            ini.writeInteger(viewSection, key(SumColumn(i)), 100);
    for (int i : choice.groups)
        for (const QString& field : GroupColumns(i))
            ini.writeInteger(viewSection, key(field), 100);
}

QString Statement(const db::Connection* connection, const salestats::Period& period, const RecUSER& user, const Choice& choice)
{
    // The lines with their texts, masked as the operator may see them.
    QStringList lineItems;
    // One aliased expression per kLines entry, which the outer select then reads by name.
    for (const LineColumn& c : kLines)
        lineItems.append(LineSource(c, user, connection) + QStringLiteral(" as ") + db::sql::identifier(QLatin1String(c.field)));

    QStringList grouped, shown;
    // Indexes out of range are skipped; grouping by PartNumber, for one, adds PartNumber to
    // grouped and PartNumber, GoodsName through Unit to shown.
    for (int i : choice.groups) {
        if (!Valid(i, kGroupItems))
            continue;
        grouped.append(QLatin1String(GroupItemsList().at(i).column));
        shown += GroupItemsList().at(i).shown;
    }
    QStringList select;
    for (const char* f : kResult) {
        const QString field = QLatin1String(f);
        const QString name = db::sql::identifier(field);
        // A grouped column is selected as it is, and any column neither grouped nor shown is NULL,
        // so the result always has the same columns in the same order.
        if (grouped.contains(field, Qt::CaseInsensitive))
            select.append(name);
        else if (shown.contains(field, Qt::CaseInsensitive))
            select.append(QStringLiteral("max(") + name + QStringLiteral(") as ") + name);  // one value per group
        else
            select.append(QStringLiteral("NULL as ") + name);
    }
    // Every sum column is selected: NULL when hidden from this operator, its sum when chosen, else
    // 0; with sums {0, 3}, Quantity and ActualAmount are summed and the rest read 0 or NULL.
    for (int i = 0; i < kSumItems; ++i) {
        const QString name = db::sql::identifier(QLatin1String(kSums[i]));
        const LineColumn* line = LineColumnOf(QLatin1String(kSums[i]));
        if (line && PriceHidden(line->hidden, user))
            select.append(QStringLiteral("NULL as ") + name);
        else if (choice.sums.contains(i))
            select.append(QStringLiteral("sum(") + name + QStringLiteral(") as ") + name);
        else
            select.append(QStringLiteral("0 as ") + name);
    }
    // The innermost select joins each sales line to its voucher header, limited to the period by
    // PeriodCondition; the trailing where 1=1 keeps the statement valid when conditions are
    // appended as " and ...".
    return QStringLiteral("select ") + select.join(u',') + QStringLiteral(" from (select ") + lineItems.join(u',')
           + QStringLiteral(" from (select xsd.VoucherNO,xsdhz.SaleDate,xsd.No,xsd.PartNumber,xsd.Quantity,xsd.NoTaxAmount,"
                            "xsd.Tax,xsd.ActualAmount,xsdhz.Saler,xsd.CostAmount,xsdhz.CustomerNO,xsdhz.Address,xsdhz.Contact,"
                            "xsdhz.Contact_Tel,xsdhz.WagonNo,xsdhz.ShipType,xsdhz.ContractNo,xsdhz.Operator,xsdhz.OperatDate,"
                            "xsdhz.KeepingAccountDate,xsd.Memo,xsdhz.InvoiceDate,xsdhz.InvoiceType,xsdhz.InvoiceNO,"
                            "xsdhz.InvoiceMemo,xsdhz.Memo as VoucherComment "
                            "from xsd join xsdhz on xsd.VoucherNO=xsdhz.VoucherNO where ")
           + salestats::PeriodCondition(connection, period, user)
           + QStringLiteral(") as tmpxsd "
                            "left join customer on tmpxsd.CustomerNO=customer.CustomerNO "
                            "left join wz on tmpxsd.PartNumber=wz.PartNumber "
                            "left join person on tmpxsd.Saler=person.WorkingNO "
                            "left join gfdw on wz.SupplierNo=gfdw.SupplierNo) as vxsd where 1=1");
}

QString GroupBy(const Choice& choice)
{
    // With no group chosen this is empty and no group by is added; a chosen sum then turns the
    // whole period into one row.
    const QString grouped = KeyColumns(choice);
    return grouped.isEmpty() ? QString() : QStringLiteral("group by ") + grouped;
}

QString KeyColumns(const Choice& choice)
{
    QStringList grouped;
    for (int i : choice.groups)
        if (Valid(i, kGroupItems))
            grouped.append(db::sql::identifier(QLatin1String(GroupItemsList().at(i).column)));
    return grouped.join(u',');
}

QStringList MaskedNumberFields(const RecUSER& user)
{
    QStringList fields;
    // Statement selects NULL for each column listed here.
    for (const LineColumn& c : kLines)
        if (PriceHidden(c.hidden, user))
            fields.append(QLatin1String(c.field));
    return fields;
}

QStringList TotalsColumns()
{
    // The eight sum columns without CostAmount and profit.
    return {QStringLiteral("Quantity"), QStringLiteral("NoTaxAmount"), QStringLiteral("Tax"),         QStringLiteral("ActualAmount"),
            QStringLiteral("TCSize"),   QStringLiteral("TBSize"),      QStringLiteral("TGrossWeight"), QStringLiteral("TNetWeight")};
}

salestats::ChartPlan ChartPlanOf(const Choice& choice, const RecUSER& user)
{
    salestats::ChartPlan plan;
    // With no group, or a first group out of range, the plan keeps no key and no value column, and
    // QueryChart then returns no points.
    if (choice.groups.isEmpty() || !Valid(choice.groups.first(), kGroupItems))
        return plan;
    const GroupItem& first = GroupItemsList().at(choice.groups.first());
    const QString grouped = QLatin1String(first.column);
    // The grouped column when the result holds it (a code, with its name beside it); the
    // salesman is grouped by number but the result shows only his name.
    bool inResult = false;
    for (const char* f : kResult)
        inResult = inResult || grouped.compare(QLatin1String(f), Qt::CaseInsensitive) == 0;
    // Grouping by WorkingNO, which kResult lacks, keys the chart on Employee with no name column;
    // CustomerNO keys on itself with customerName beside it.
    plan.keyColumn = inResult ? grouped : first.shown.value(0);
    if (inResult && first.shown.size() > 1)
        plan.nameColumn = first.shown.at(1);
    static const QStringList dates{QStringLiteral("SaleDate"), QStringLiteral("InvoiceDate"), QStringLiteral("OperatDate"),
                                   QStringLiteral("KeepingAccountDate")};
    // Grouping by one of these dates draws a line by day instead of bars.
    plan.byDate = dates.contains(plan.keyColumn, Qt::CaseInsensitive);
    const int quantity = 0, amount = 3;
    const LineColumn* amountColumn = LineColumnOf(QLatin1String(kSums[amount]));
    // ActualAmount wins when chosen and visible to the operator, otherwise Quantity when chosen;
    // with neither, the value column stays empty.
    if (choice.sums.contains(amount) && !(amountColumn && PriceHidden(amountColumn->hidden, user)))
        plan.valueColumn = QLatin1String(kSums[amount]);
    else if (choice.sums.contains(quantity))
        plan.valueColumn = QLatin1String(kSums[quantity]);
    return plan;
}

}  // namespace customsummary
