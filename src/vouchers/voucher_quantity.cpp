/*
 * Reads an item's chain of units, describes line quantities, adds descriptions up for the totals
 * row, and converts a quantity typed in several units back into the main unit. Load puts the chain
 * into the entry grid through Fill. The user then types quantities and may edit rates, and Accept
 * walks the same grid rows to build the total and the description. ReadUnitChain lets database
 * errors through. LineQtyDesc and Load catch them, log them and hand the user text back through
 * their out parameter.
 */
#include "vouchers/voucher_quantity.h"

#include "core/data_module.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/texts.h"

#include <optional>

QList<UnitChainRow> ReadUnitChain(TDM& dm, const QString& partNumber)
{
    QList<UnitChainRow> chain;
    // Ordering by ID gives the chain's row order, the order Accept follows when it multiplies
    // rates from row to row.
    db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select * from uomtrans where partnumber=")
                                         + db::sql::text(dm.dmglobal, partNumber) + QStringLiteral(" order by ID"));
    // Columns are looked up by name once, before the loop, because select * fixes no column order.
    const int idCol = rs.fieldIndex(QStringLiteral("ID"));
    const int mainCol = rs.fieldIndex(QStringLiteral("MainUOM"));
    const int descCol = rs.fieldIndex(QStringLiteral("MainDescUOM"));
    const int nameCol = rs.fieldIndex(QStringLiteral("UOMDescribe"));
    const int rateCol = rs.fieldIndex(QStringLiteral("TransRate"));
    while (rs.next())
        chain.append({rs.toInt64(idCol), rs.toInt64(mainCol) == 1, rs.toInt64(descCol) == 1, rs.text(nameCol),
                      rs.toDouble(rateCol)});
    return chain;
}

QString LineQtyDesc(TDM& dm, const QString& partNumber, double quantity, QString* error)
{
    // A blank part number gives an empty description without a database call.
    if (partNumber.trimmed().isEmpty())
        return QString();
    try {
        // The part number is passed trimmed, so padded cell text still finds the item.
        return dm.GetQtyDesc(partNumber.trimmed(), quantity);
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("LineQtyDesc ") + e.message());
        if (error)
            *error = TDM::ShowDbError(e);
        return QString();
    }
}

namespace {

// The unit that follows the leading number of a description: "箱" of "2.00箱6.00个".
QString leadingUnit(const QString& description)
{
    // The unit runs from the end of the leading number up to the next character that starts a
    // number, or to the end of the text when no second number follows; the result is trimmed.
    const QString t = description.trimmed();
    const qsizetype at = LeadingNumberLength(t);
    qsizetype end = at;
    while (end < t.size() && LeadingNumberLength(QStringView(t).sliced(end, 1)) == 0)
        ++end;
    return t.mid(at, end - at).trimmed();
}

}  // namespace

QString TotalQtyDesc(const QStringList& descriptions)
{
    double sum = 0;
    std::optional<QString> unit;
    for (const QString& description : descriptions) {
        // Empty descriptions neither add to the sum nor fix the unit, so lines without a quantity
        // never block a total.
        if (description.trimmed().isEmpty())
            continue;
        const QString own = leadingUnit(description);
        // The first non-empty description fixes the unit. Two descriptions starting with 2 and 3
        // of the same unit give 5, but a later one starting with another unit makes the whole
        // total empty.
        if (unit && *unit != own)
            return QString();
        unit = own;
        sum += LeadingNumber(description);
    }
    // When every description is empty the sum stays 0 and is still formatted, so the result is a
    // zero, not an empty text.
    return FormatFloat(sum, Options().FormatQTYDESCFloat);
}

QString TotalQtyDesc(const CellGrid& lines, int descriptionCol)
{
    QStringList descriptions;
    // A negative column gives no descriptions and thus a zero total; rows before fixedRows are
    // headers and are skipped.
    if (descriptionCol >= 0)
        for (int row = lines.fixedRows(); row < lines.rowCount(); ++row)
            descriptions << lines.value(descriptionCol, row);
    return TotalQtyDesc(descriptions);
}

namespace qtylist {

void Fill(CellGrid& grid, const QList<UnitChainRow>& chain)
{
    const int first = grid.fixedRows();
    // At least one data row is kept, so an empty chain still leaves a row to type into. Each
    // unit's quantity cell is cleared, so earlier entries never carry over.
    grid.setRowCount(first + std::max<int>(1, int(chain.size())));
    for (int i = 0; i < int(chain.size()); ++i) {
        const UnitChainRow& unit = chain.at(i);
        const int row = first + i;
        grid.setCell(ColID, row, QString::number(unit.id));
        grid.setCell(ColQuantity, row, QString());
        grid.setCell(ColUnit, row, unit.name);
        grid.setCell(ColRate, row, ShortestNumberText(unit.rate));
        grid.setCell(ColMain, row, unit.mainUnit ? QStringLiteral("*") : QString());
    }
}

LoadStatus Load(TDM& dm, const QString& partNumber, CellGrid& grid, QString* message)
{
    // An unknown item returns before anything is read, leaving both the grid and *message
    // untouched.
    if (!dm.IsValidPartNumber(partNumber))
        return LoadStatus::UnknownItem;
    QList<UnitChainRow> chain;
    try {
        chain = ReadUnitChain(dm, partNumber);
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("QtyListInput ") + e.message());
        if (message)
            *message = TDM::ShowDbError(e);
        return LoadStatus::Error;
    }
    if (chain.isEmpty()) {
        if (message)
            *message = FormatText(TextByKey(QStringLiteral("nouomlist")), {partNumber});
        return LoadStatus::NoChain;
    }
    Fill(grid, chain);
    return LoadStatus::Loaded;
}

Result Accept(const CellGrid& grid)
{
    Result result;
    const int first = grid.fixedRows();
    // last below first means the grid holds no data row at all.
    const int last = grid.rowCount() - 1;
    if (last < first) {
        result.message = TextByKey(QStringLiteral("plsinputqty"));
        result.focusCol = ColQuantity;
        result.focusRow = first;
        return result;
    }

    // The first row marked "*" is the main unit; the last row stays the main unit when none is
    // marked.
    int mainRow = last;
    for (int row = first; row <= last; ++row) {
        if (grid.value(ColMain, row).trimmed() == QLatin1String("*")) {
            mainRow = row;
            break;
        }
    }

    // A rate that is not above 0 cannot convert: the quantity would silently vanish or become
    // infinite, so the user is sent to that rate.
    auto refuseRate = [&result](int row) {
        result.message = TextByKey(QStringLiteral("invalidtransrate"));
        result.focusCol = ColRate;
        result.focusRow = row;
        return result;
    };

    bool anyQuantity = false;
    double total = 0;
    QString description;
    for (int row = first; row <= last; ++row) {
        const QString typed = grid.value(ColQuantity, row).trimmed();
        if (typed.isEmpty())
            continue;
        anyQuantity = true;
        // A text that is no number ("1.2.3", "-", "1,5") would count as 0 while the description
        // keeps it: the user is sent to it instead.
        bool isNumber = false;
        const double quantity = ParseNumberLenient(typed, &isNumber);
        if (!isNumber) {
            result.message = TextByKey(QStringLiteral("qtynotnumber"));
            result.focusCol = ColQuantity;
            result.focusRow = row;
            return result;
        }
        double factor = 1;
        // A larger unit multiplies up the rates of its own row down to the row above the main
        // unit. With carton rate 10 and box rate 6 over a main unit of pieces, 2 cartons give a
        // factor of 60 and add 120.
        if (row < mainRow) {
            for (int r = row; r < mainRow; ++r) {
                const double rate = grid.floatValue(ColRate, r);
                if (rate <= 0)
                    return refuseRate(r);
                factor *= rate;
            }
        } else if (row > mainRow) {
            double divisor = 1;
            // A smaller unit divides by the rates from the main row down to the row above it, and
            // its own row's rate is not used. With box as main at rate 6, 3 pieces give a factor
            // of 1/6 and add 0.5.
            for (int r = mainRow; r < row; ++r) {
                const double rate = grid.floatValue(ColRate, r);
                if (rate <= 0)
                    return refuseRate(r);
                divisor *= rate;
            }
            factor = 1 / divisor;
        }
        total += quantity * factor;
        // The typed text goes into the description rather than the parsed number, so it reads as
        // entered; the unit name follows with no separator.
        description += typed + grid.value(ColUnit, row);
    }
    // Only blank quantity cells: refused the same way as an empty grid, with focus on the first
    // row.
    if (!anyQuantity) {
        result.message = TextByKey(QStringLiteral("plsinputqty"));
        result.focusCol = ColQuantity;
        result.focusRow = first;
        return result;
    }
    result.ok = true;
    result.total = total;
    result.description = description;
    return result;
}

}  // namespace qtylist
