// Quantity descriptions in an item's chain of units ("2箱6个") and the volume and weight totals of
// a voucher.
#include "core/data_module.h"

#include "core/db/sql.h"
#include "core/number_text.h"
#include "core/settings.h"

#include <cmath>
#include <vector>

namespace {

// One row of uomtrans: the chain runs from the largest unit (first row) to the smallest (last).
// rate is the number of units of the next row in one unit of this row.
struct UnitRow {
    qint64 id = 0;
    bool main = false;
    bool description = false;
    QString name;
    double rate = 0;
};

// A rate of 0 or below cannot convert between two units; such a step is left out of conversions.
bool converts(double rate)
{
    return rate > 0;
}

// The part of q that does not fill a whole unit of `rate`: what subtracting rate while q > rate
// leaves (so a multiple of rate leaves rate itself), computed in one step so that no quantity
// takes long. A remainder that shows as the rate with the quantity decimals is a whole unit: 0.
double remainderOf(double q, double rate)
{
    double r = q;
    if (q > rate) {
        r = std::fmod(q, rate);
        if (r <= 0)
            r = rate;
    }
    const int decimals = Options().FormatQtyFloat;
    if (FormatFloat(r, decimals) == FormatFloat(rate, decimals))
        r = 0;
    return r;
}

}  // namespace

// The description of `mainQty` (counted in the item's main unit). Mode 1 converts it into the
// description unit; any other mode breaks it down from the largest unit to the smallest, leaving
// out units whose part is zero, with "-" before every part of a negative quantity. Without a
// unit chain it is the quantity and the unit's name. Database errors reach the caller.
QString TDM::GetQtyDesc(const QString& partNumber, double mainQty, const QString& mainUnit, int qtyDescMode)
{
    const int decimals = Options().FormatQTYDESCFloat;
    if (std::fabs(mainQty) < 1e-10)
        return QString();

    const QString part = db::sql::text(dmglobal, partNumber);
    QString unit = mainUnit;
    int mode = qtyDescMode;
    if (mainUnit.isEmpty() || qtyDescMode == -1) {
        db::ResultSet item = dmglobal.query(QStringLiteral("select unit,QtyDescMode from wz where partnumber=") + part);
        if (item.next()) {
            unit = item.text(0);
            mode = int(item.toInt64(1));
        }
    }

    std::vector<UnitRow> rows;
    db::ResultSet chain = dmglobal.query(QStringLiteral("select * from uomtrans where partnumber=") + part
                                         + QStringLiteral(" order by ID"));
    const int idCol = chain.fieldIndex(QStringLiteral("ID"));
    const int mainCol = chain.fieldIndex(QStringLiteral("MainUOM"));
    const int descCol = chain.fieldIndex(QStringLiteral("MainDescUOM"));
    const int nameCol = chain.fieldIndex(QStringLiteral("UOMDescribe"));
    const int rateCol = chain.fieldIndex(QStringLiteral("TransRate"));
    while (chain.next())
        rows.push_back({chain.toInt64(idCol), chain.toInt64(mainCol) == 1, chain.toInt64(descCol) == 1,
                        chain.text(nameCol), chain.toDouble(rateCol)});
    if (rows.empty())
        return FormatSQLFloat(mainQty, decimals) + unit;

    // Without a flagged main unit the quantity is taken as counted in the smallest unit; without a
    // flagged description unit the main unit describes it.
    size_t mainIndex = rows.size() - 1;
    const UnitRow* descRow = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].main)
            mainIndex = i;
        if (rows[i].description && !descRow)
            descRow = &rows[i];
    }
    const UnitRow& mainRow = rows[mainIndex];
    if (!descRow)
        descRow = &mainRow;
    const qint64 c = mainRow.id;
    const qint64 d = descRow->id;
    const QString sign = mainQty < 0 ? QStringLiteral("-") : QString();
    double q = std::fabs(mainQty);

    // A quantity never crosses a step whose rate cannot convert (0 or below, stored by an import):
    // it stays in the unit it has instead of taking a wrong unit's name.
    if (mode == 1) {
        if (c == d)
            return FormatSQLFloat(mainQty, decimals) + descRow->name;
        for (const UnitRow& row : rows) {
            const bool step = d < c ? (row.id >= d && row.id < c) : (row.id >= c && row.id < d);
            if (!step)
                continue;
            if (!converts(row.rate))
                return FormatSQLFloat(mainQty, decimals) + mainRow.name;
            q = d < c ? q / row.rate : q * row.rate;
        }
        return sign + FormatSQLFloat(q, decimals) + descRow->name;
    }

    // Several units: q into the smallest unit, then from there upwards each unit keeps the
    // remainder that does not fill the next larger one, and the rest moves up.
    size_t smallest = mainIndex;
    while (smallest + 1 < rows.size() && converts(rows[smallest].rate))
        q *= rows[smallest++].rate;
    QString text;
    for (size_t i = smallest + 1; i-- > 0;) {
        if (i == 0) {
            if (q > 0)
                text = sign + FormatSQLFloat(q, decimals) + rows[0].name + text;
            break;
        }
        const double rate = rows[i - 1].rate;
        const double r = converts(rate) ? remainderOf(q, rate) : q;
        if (r > 0.001)
            text = sign + FormatSQLFloat(r, decimals) + rows[i].name + text;
        q = converts(rate) ? (q - r) / rate : 0;
    }
    return text;
}

// Sum over the voucher's lines of an item column times the quantity; empty when it is zero.
QString TDM::totalOfLines(const QString& column, const QString& voucherNo, int kind, int decimals)
{
    const QString lines = VoucherLineTable(kind);
    if (lines.isEmpty())
        return QString();
    db::ResultSet rs = dmglobal.query(QStringLiteral("select sum(wz.") + column + QStringLiteral("*quantity) from ") + lines
                                      + QStringLiteral(",wz where ") + lines + QStringLiteral(".voucherno=")
                                      + db::sql::text(dmglobal, voucherNo) + QStringLiteral(" and ") + lines
                                      + QStringLiteral(".partnumber=wz.partnumber"));
    if (!rs.next() || rs.isNull(0))
        return QString();
    const double sum = rs.toDouble(0);
    if (sum == 0)
        return QString();
    return FormatSQLFloat(sum, decimals);
}

QString TDM::GetTotalCSize(const QString& voucherNo, int kind)
{
    return totalOfLines(QStringLiteral("CSize"), voucherNo, kind, Options().FormatSizeFloat);
}

QString TDM::GetTotalBSize(const QString& voucherNo, int kind)
{
    return totalOfLines(QStringLiteral("BSize"), voucherNo, kind, Options().FormatSizeFloat);
}

QString TDM::GetTotalGrossWeight(const QString& voucherNo, int kind)
{
    return totalOfLines(QStringLiteral("GrossWeight"), voucherNo, kind, Options().FormatWeightFloat);
}

QString TDM::GetTotalNetWeight(const QString& voucherNo, int kind)
{
    return totalOfLines(QStringLiteral("NetWeight"), voucherNo, kind, Options().FormatWeightFloat);
}
