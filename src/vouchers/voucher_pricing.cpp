/*
 * Implements the delivery-note line rules: formatting of numbers by kind, the line field list, row
 * numbering, the totals row and the VoucherLineRules arithmetic. A VoucherLineRules object holds a
 * reference to one CellGrid and the header values (tax rate, exchange rate, customer, way of
 * sale). It finds its column indexes by field name when it is built, and again whenever
 * resolveColumns is called. The window calls cellEntered when a cell gets focus, cellLeft when the
 * cell loses it, and the *Changed operations when header values change. Each path reads cells,
 * writes formatted results back through put and then refreshes the totals grid when one is set.
 * Item and price lookups go through TDM, from itemEntered and quantityChanged.
 */
#include "vouchers/voucher_pricing.h"

#include "core/data_module.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "vouchers/voucher_quantity.h"

namespace {

bool isAsciiDigit(QChar c)
{
    // Only the ASCII range '0' to '9' counts; QChar::isDigit would also accept digits of other
    // scripts.
    return c >= u'0' && c <= u'9';
}

// The line field names of both layouts; the per-line tax rate follows the quantity description.
QStringList lineFields(bool perLineTaxRate)
{
    // The empty first entry stands for column 0, so a list index equals its grid column. The list
    // has 15 entries up to QtyDesc, then the optional TaxRate, then 14 more entries and 5
    // Additional fields: 34 or 35 in all.
    QStringList fields = {QString(),
                          QStringLiteral("PartNumber"),
                          QStringLiteral("Name"),
                          QStringLiteral("Specification"),
                          QStringLiteral("Description1"),
                          QStringLiteral("Description2"),
                          QStringLiteral("Description3"),
                          QStringLiteral("CSize"),
                          QStringLiteral("BSize"),
                          QStringLiteral("GrossWeight"),
                          QStringLiteral("NetWeight"),
                          QStringLiteral("ProducingArea"),
                          QStringLiteral("Unit"),
                          QStringLiteral("Quantity"),
                          QStringLiteral("QtyDesc")};
    // TaxRate shifts every later column by one, so columns must be found by name, never by a fixed
    // index.
    if (perLineTaxRate)
        fields << QStringLiteral("TaxRate");
    fields << QStringLiteral("FCNoTaxSalePrice") << QStringLiteral("SalePrice") << QStringLiteral("NoTaxSalePrice")
           << QStringLiteral("DR") << QStringLiteral("DRDesc") << QStringLiteral("DA") << QStringLiteral("NoTaxAmount")
           << QStringLiteral("Tax") << QStringLiteral("ActualAmount") << QStringLiteral("Memo")
           << QStringLiteral("TCSize") << QStringLiteral("TBSize") << QStringLiteral("TGrossWeight")
           << QStringLiteral("TNetWeight");
    for (int i = 1; i <= 5; ++i)
        fields << QStringLiteral("Additional%1").arg(i);
    return fields;
}

}  // namespace

int DecimalsOf(NumberKind kind)
{
    // The options are read on every call, so changed [format] decimals apply to the next value
    // written without rebuilding anything.
    const ProcessOptions& o = Options();
    switch (kind) {
    case NumberKind::Quantity:
        return o.FormatQtyFloat;
    case NumberKind::QtyDesc:
        return o.FormatQTYDESCFloat;
    case NumberKind::Price:
        return o.FormatPriceFloat;
    case NumberKind::Amount:
        return o.FormatAmountFloat;
    case NumberKind::DiscountRate:
        return o.FormatDRFloat;
    case NumberKind::Size:
        return o.FormatSizeFloat;
    case NumberKind::Weight:
        return o.FormatWeightFloat;
    case NumberKind::ExchangeRate:
        return o.FormatExchangeRateFloat;
    }
    // Reached only for a value outside the listed enumerators; such a kind gets two decimals.
    return 2;
}

QString FormatNumber(double value, NumberKind kind)
{
    // Every cell write in VoucherLineRules goes through here via put, so all rules round a kind to
    // the same decimals.
    return FormatFloat(value, DecimalsOf(kind));
}

QStringList DeliveryNoteLineFields(TaxRateLayout layout)
{
    return lineFields(layout == TaxRateLayout::PerLine);
}

// The delivery note is the program's only voucher kind, so only its totals are listed. Looking up
// totals of fields the grid does not have could match a column by its caption instead.
const QList<TotalColumn>& TotalColumns()
{
    // Built once on the first call and returned by reference. Each entry ties a line column to the
    // totals field under it and picks the decimals of the sum.
    static const QList<TotalColumn> columns = {
        {QStringLiteral("Quantity"), QStringLiteral("TotalQuantity"), NumberKind::Quantity},
        {QStringLiteral("QtyDesc"), QStringLiteral("TotalQtyDesc"), NumberKind::QtyDesc},
        {QStringLiteral("DA"), QStringLiteral("TotalDA"), NumberKind::Amount},
        {QStringLiteral("NoTaxAmount"), QStringLiteral("NoTaxTotalAmount"), NumberKind::Amount},
        {QStringLiteral("Tax"), QStringLiteral("TotalTax"), NumberKind::Amount},
        {QStringLiteral("ActualAmount"), QStringLiteral("TotalAmount"), NumberKind::Amount},
        {QStringLiteral("TCSize"), QStringLiteral("TotalCSize"), NumberKind::Size},
        {QStringLiteral("TBSize"), QStringLiteral("TotalBSize"), NumberKind::Size},
        {QStringLiteral("TGrossWeight"), QStringLiteral("TotalGrossWeight"), NumberKind::Weight},
        {QStringLiteral("TNetWeight"), QStringLiteral("TotalNetWeight"), NumberKind::Weight},
    };
    return columns;
}

void RenumberRows(CellGrid& lines)
{
    // Numbering starts at 1 with the first data row, whatever the count of fixed rows. Example:
    // with one fixed row, grid row 3 holding "*7" becomes "*3".
    for (int row = lines.fixedRows(); row < lines.rowCount(); ++row) {
        // Only a leading '*' decides the mark; the old digits are discarded.
        const bool promoted = lines.cell(0, row).startsWith(u'*');
        const QString number = QString::number(row - lines.fixedRows() + 1);
        lines.setCell(0, row, promoted ? QString(u'*' + number) : number);
    }
}

void RecalcTotals(const CellGrid& lines, CellGrid& totals)
{
    // Totals go into the first non-fixed row of the totals grid; that row is added when the grid
    // has only fixed rows.
    const int totalsRow = totals.fixedRows();
    if (totals.rowCount() <= totalsRow)
        totals.setRowCount(totalsRow + 1);
    for (const TotalColumn& column : TotalColumns()) {
        const int col = lines.colIndex(column.lineField);
        // A field the line grid lacks (index -1), or a column the totals grid does not have, is
        // skipped. A sum is written only where both grids have the column.
        if (col < 0 || col >= totals.colCount())
            continue;
        // QtyDesc cells hold text, so TotalQtyDesc adds their leading numbers instead of summing
        // floats.
        if (column.kind == NumberKind::QtyDesc) {
            totals.setCell(col, totalsRow, TotalQtyDesc(lines, col));
            continue;
        }
        // Sums the values as the cells show them, already rounded. Two cells showing 0.33 give
        // 0.66, in agreement with the visible lines.
        double sum = 0;
        for (int row = lines.fixedRows(); row < lines.rowCount(); ++row)
            sum += lines.floatValue(col, row);
        totals.setCell(col, totalsRow, FormatNumber(sum, column.kind));
    }
    // The label goes under PartNumber, or under column 1 when there is no such field.
    int labelCol = lines.colIndex(QStringLiteral("PartNumber"));
    if (labelCol < 0)
        labelCol = 1;
    // Every data row counts, the empty row kept at the end included. std::max keeps the count at 0
    // when the grid has fewer rows than fixed rows.
    const int dataRows = std::max(0, lines.rowCount() - lines.fixedRows());
    totals.setCell(labelCol, totalsRow,
                   QString(TextByKey(QStringLiteral("Total")) + u'(' + QString::number(dataRows) + u')'));
}

VoucherLineRules::VoucherLineRules(CellGrid& lines, TaxRateLayout layout, TDM* dm)
    : m_grid(lines), m_dm(dm), m_layout(layout), m_reverseDiscount(Options().bdrat)
{
    // Columns are resolved here, so the grid's columns must already be built. After they are
    // rebuilt, resolveColumns must run again, or the rules address stale indexes.
    resolveColumns();
}

void VoucherLineRules::resolveColumns()
{
    // A missing field gives -1; num then reads 0 and put writes nothing, so every rule quietly
    // skips absent columns.
    auto at = [this](const char* field) { return m_grid.colIndex(QLatin1String(field)); };
    Columns& c = m_cols;
    c.partNumber = at("PartNumber");
    // Only PartNumber falls back, to column 1, its place in DeliveryNoteLineFields, because item
    // entry and the empty-row checks always need a part-number cell.
    if (c.partNumber < 0)
        c.partNumber = 1;
    c.name = at("Name");
    c.specification = at("Specification");
    c.description1 = at("Description1");
    c.description2 = at("Description2");
    c.description3 = at("Description3");
    c.cSize = at("CSize");
    c.bSize = at("BSize");
    c.grossWeight = at("GrossWeight");
    c.netWeight = at("NetWeight");
    c.producingArea = at("ProducingArea");
    c.unit = at("Unit");
    c.quantity = at("Quantity");
    c.qtyDesc = at("QtyDesc");
    // In the header layout a TaxRate column is ignored even if present; lineTaxRate uses m_taxRate
    // instead.
    c.taxRate = m_layout == TaxRateLayout::PerLine ? at("TaxRate") : -1;
    c.fcPrice = at("FCNoTaxSalePrice");
    c.price = at("SalePrice");
    c.noTaxPrice = at("NoTaxSalePrice");
    c.dr = at("DR");
    c.drDesc = at("DRDesc");
    c.discount = at("DA");
    c.noTaxAmount = at("NoTaxAmount");
    c.tax = at("Tax");
    c.amount = at("ActualAmount");
    c.tcSize = at("TCSize");
    c.tbSize = at("TBSize");
    c.tGrossWeight = at("TGrossWeight");
    c.tNetWeight = at("TNetWeight");
}

double VoucherLineRules::num(int col, int row) const
{
    // An absent column reads as 0, so formulas treat it as zero rather than failing.
    return col < 0 ? 0 : m_grid.floatValue(col, row);
}

void VoucherLineRules::put(int col, int row, double value, NumberKind kind)
{
    if (col >= 0)
        m_grid.setCell(col, row, FormatNumber(value, kind));
}

bool VoucherLineRules::isDataRow(int row) const
{
    // Caption rows and indexes past the end are rejected, so no rule overwrites captions.
    return row >= m_grid.fixedRows() && row < m_grid.rowCount();
}

double VoucherLineRules::lineTaxRate(int row) const
{
    // Rates are fractions, e.g. 0.13. The header layout uses the rate last given to setTaxRate or
    // taxRateChanged.
    if (m_layout == TaxRateLayout::Header)
        return m_taxRate;
    return num(m_cols.taxRate, row);
}

bool VoucherLineRules::findPromotion(const QString& partNumber, double quantity, double* fcPrice, double* price)
{
    // Without a data module there is never a promotion. The lookup depends on the quantity, so
    // quantityChanged repeats it.
    return m_dm && m_dm->GetPromotionPrice(partNumber, m_wayOfSale, quantity, fcPrice, price);
}

double VoucherLineRules::applyPrice(int row, double fcPrice, double price, bool foreignCurrency)
{
    const double t = lineTaxRate(row);
    // Foreign currency: N = rate × foreign price and P = (1 + t)N. Example: foreign price 10, rate
    // 7, t 0.13 gives N 70 and P 79.1. The return value is computed, not read back from the
    // rounded cell, so the amounts start from 79.1 even when prices show 0 decimals.
    if (foreignCurrency) {
        const double r = m_exchangeRate;
        put(m_cols.fcPrice, row, fcPrice, NumberKind::Price);
        put(m_cols.noTaxPrice, row, r * fcPrice, NumberKind::Price);
        put(m_cols.price, row, (1 + t) * (r * fcPrice), NumberKind::Price);
        return (1 + t) * (r * fcPrice);
    }
    // Domestic price: P is taken as given and N = P / (1 + t), e.g. 113 at 0.13 gives 100. The
    // unrounded input is returned.
    put(m_cols.price, row, price, NumberKind::Price);
    put(m_cols.noTaxPrice, row, price / (1 + t), NumberKind::Price);
    return price;
}

void VoucherLineRules::markPromotion(int row)
{
    // Keeps only the digits of the row-number cell and puts one '*' before them, so marking a row
    // twice still leaves a single '*'.
    QString digits;
    for (QChar c : m_grid.cell(m_cols.rowNumber, row))
        if (isAsciiDigit(c))
            digits += c;
    m_grid.setCell(m_cols.rowNumber, row, QString(u'*' + digits));
}

QString VoucherLineRules::describeQuantity(const QString& partNumber, double quantity, QString* error)
{
    // Without a data module the description is empty. Otherwise LineQtyDesc may put a message into
    // *error.
    return m_dm ? LineQtyDesc(*m_dm, partNumber, quantity, error) : QString();
}

LineRuleResult VoucherLineRules::itemEntered(int row)
{
    LineRuleResult result;
    // A non-data row returns a result with ruleRan false, and nothing is written.
    if (!isDataRow(row))
        return result;
    result.ruleRan = true;
    const Columns& c = m_cols;

    // The item: the typed code, or what the picker chooses for the typed text.
    const QString typed = m_grid.cell(c.partNumber, row).trimmed();
    RecWZ item;
    // The typed text is tried as a part number first. Only when that fails is the picker asked,
    // and its choice must itself be a valid part number.
    bool known = m_dm && !typed.isEmpty() && m_dm->IsValidPartNumber(typed, &item);
    if (!known && !typed.isEmpty()) {
        const QString chosen = m_picker ? m_picker(typed).trimmed() : QString();
        known = m_dm && !chosen.isEmpty() && m_dm->IsValidPartNumber(chosen, &item);
    }
    // Unknown text empties the code cell and asks for a beep; the rest of the row is untouched.
    // cellLeft then puts the old code back.
    if (!known) {
        m_grid.setCell(c.partNumber, row, QString());
        result.beep = true;
        return result;
    }

    // The item's code as the item master spells it, and its attributes.
    const QString partNumber = item.PartNumber;
    m_grid.setCell(c.partNumber, row, partNumber);
    // The window takes this as its new old-cell value, so the next cellLeft compares against the
    // stored code, not the typed text.
    result.partNumber = partNumber;
    result.itemEntered = true;
    auto text = [&](int col, const QString& value) {
        if (col >= 0)
            m_grid.setCell(col, row, value);
    };
    text(c.name, item.Name);
    text(c.specification, item.Specification);
    text(c.description1, item.description1);
    text(c.description2, item.description2);
    text(c.description3, item.description3);
    put(c.cSize, row, item.CSize, NumberKind::Size);
    put(c.bSize, row, item.BSize, NumberKind::Size);
    put(c.grossWeight, row, item.GrossWeight, NumberKind::Weight);
    put(c.netWeight, row, item.NetWeight, NumberKind::Weight);
    text(c.producingArea, item.ProducingArea);
    text(c.unit, item.sUnit);
    // The line keeps the item's rate exactly (0.175 stays 0.175).
    if (m_layout == TaxRateLayout::PerLine)
        text(c.taxRate, ShortestNumberText(item.TaxRate));

    // The rate starts blank in reverse mode (nothing taken off) and at 100 in normal mode
    // (everything charged). With a discount amount of 0, both modes agree.
    text(c.dr, reverseDiscount() ? QString() : QStringLiteral("100"));
    put(c.discount, row, 0, NumberKind::Amount);

    // A new line counts one unit. The description always follows the item now in the line, also
    // when an item is replaced on a line that already has a quantity.
    if (num(c.quantity, row) == 0)
        put(c.quantity, row, 1, NumberKind::Quantity);
    const double q = num(c.quantity, row);
    text(c.qtyDesc, describeQuantity(partNumber, q, &result.error));

    // The price: the first source that has one.
    const double t = lineTaxRate(row);
    double fcPrice = 0, price = 0, base = 0;
    // Each price source is tried only when the earlier ones found nothing. base ends as the price
    // with tax returned by applyPrice.
    bool found = false;
    if (findPromotion(partNumber, q, &fcPrice, &price)) {
        markPromotion(row);
        result.promotion = true;
        // A non-zero foreign price makes the line a foreign-currency line, converted at
        // m_exchangeRate.
        base = applyPrice(row, fcPrice, price, fcPrice != 0);
        found = true;
    }
    if (!found) {
        // m_dm is non-null here because an item was found through it. A database error is logged
        // and returned in result.error, and the next source is tried.
        try {
            if (m_dm->GetCus_Price(m_customerNo, partNumber, &fcPrice, &price)) {
                base = applyPrice(row, fcPrice, price, fcPrice != 0);
                found = true;
            }
        } catch (const db::DbError& e) {
            WriteLog(QStringLiteral("VoucherLineRules.GetCus_Price ") + e.message());
            result.error = TDM::ShowDbError(e);
        }
    }
    if (!found) {
        try {
            if (m_dm->GetSaleTypePrice(partNumber, m_wayOfSale, &fcPrice, &price)) {
                // Only this source also needs a non-zero exchange rate for the foreign branch;
                // otherwise its domestic price is used.
                base = applyPrice(row, fcPrice, price, fcPrice != 0 && m_exchangeRate != 0);
                found = true;
            }
        } catch (const db::DbError& e) {
            WriteLog(QStringLiteral("VoucherLineRules.GetSaleTypePrice ") + e.message());
            result.error = TDM::ShowDbError(e);
        }
    }
    if (!found)
        base = applyPrice(row, 0, item.SellingPrice, false);

    // Amounts from the unrounded price with tax; no discount yet.
    put(c.noTaxAmount, row, base / (t + 1) * q, NumberKind::Amount);
    // Example: base 113, t 0.13, q 2 gives M 200, T 26, A 226.
    put(c.tax, row, (base / (t + 1) * q) * t, NumberKind::Amount);
    put(c.amount, row, q * base, NumberKind::Amount);

    // Size and weight totals multiply the item's own values, not the rounded cells.
    put(c.tcSize, row, q * item.CSize, NumberKind::Size);
    put(c.tbSize, row, q * item.BSize, NumberKind::Size);
    put(c.tGrossWeight, row, q * item.GrossWeight, NumberKind::Weight);
    put(c.tNetWeight, row, q * item.NetWeight, NumberKind::Weight);

    // Filling the last row adds an empty row, so there is always a row to type into. Renumbering
    // and the totals label include it.
    if (row == m_grid.rowCount() - 1) {
        m_grid.appendRow();
        result.rowAppended = true;
    }
    RenumberRows(m_grid);
    recalcTotals();
    return result;
}

void VoucherLineRules::followNoTaxPrice(int row)
{
    const Columns& c = m_cols;
    const double t = lineTaxRate(row);
    // The discount d is an amount with tax, so only its tax-free share d/(1+t) comes off M.
    // Example: N 100, q 2, d 22.6, t 0.13 gives M 180, T 23.4, A 203.4.
    put(c.price, row, (1 + t) * num(c.noTaxPrice, row), NumberKind::Price);
    // N, q and d are read as the cells show them, so their rounding carries into the amounts. N
    // itself is not rewritten.
    const double n = num(c.noTaxPrice, row), q = num(c.quantity, row), d = num(c.discount, row);
    put(c.noTaxAmount, row, n * q - d / (1 + t), NumberKind::Amount);
    put(c.tax, row, (n * q - d / (1 + t)) * t, NumberKind::Amount);
    put(c.amount, row, (1 + t) * n * q - d, NumberKind::Amount);
}

void VoucherLineRules::followDiscount(int row)
{
    const Columns& c = m_cols;
    const double t = lineTaxRate(row);
    // A = pq − d, M = A/(1+t), T = Mt. Example: p 113, q 2, d 26, t 0.13 gives A 200, M 176.99, T
    // 23.01.
    const double p = num(c.price, row), q = num(c.quantity, row), d = num(c.discount, row);
    put(c.noTaxAmount, row, (p * q - d) / (1 + t), NumberKind::Amount);
    put(c.tax, row, ((p * q - d) / (1 + t)) * t, NumberKind::Amount);
    put(c.amount, row, p * q - d, NumberKind::Amount);
}

void VoucherLineRules::followTaxPrice(int row)
{
    // N is rewritten from P, and P is kept; the amounts then follow the price with tax.
    put(m_cols.noTaxPrice, row, num(m_cols.price, row) / (1 + lineTaxRate(row)), NumberKind::Price);
    followDiscount(row);
}

void VoucherLineRules::followTaxRate(int row)
{
    // CalcTaxBy 1 keeps N and recomputes P; any other value keeps P. Example: P 113 and N 100,
    // with t going from 0.13 to 0.17. CalcTaxBy 0 gives N 96.58; CalcTaxBy 1 gives P 117.
    if (Options().CalcTaxBy == 1)
        followNoTaxPrice(row);
    else
        followTaxPrice(row);
}

void VoucherLineRules::quantityChanged(int row, LineRuleResult* result)
{
    const Columns& c = m_cols;
    const QString partNumber = m_grid.cell(c.partNumber, row).trimmed();
    double q = num(c.quantity, row);
    // The description and the promotion are looked up only with a data module and an item in the
    // line. The arithmetic below runs in every case.
    if (m_dm && !partNumber.isEmpty()) {
        if (c.qtyDesc >= 0)
            m_grid.setCell(c.qtyDesc, row, describeQuantity(partNumber, q, &result->error));
        // Only a promotion can change the price here; below every threshold the price stays.
        double fcPrice = 0, price = 0;
        if (findPromotion(partNumber, q, &fcPrice, &price)) {
            markPromotion(row);
            result->promotion = true;
            applyPrice(row, fcPrice, price, fcPrice != 0);
        }
    }
    // The amounts use N and P as the cells hold them after any promotion price was written.
    const double t = lineTaxRate(row);
    const double n = num(c.noTaxPrice, row), p = num(c.price, row), d = num(c.discount, row);
    put(c.noTaxAmount, row, n * q - d / (1 + t), NumberKind::Amount);
    put(c.tax, row, (n * q - d / (1 + t)) * t, NumberKind::Amount);
    put(c.amount, row, p * q - d, NumberKind::Amount);
    put(c.tcSize, row, q * num(c.cSize, row), NumberKind::Size);
    put(c.tbSize, row, q * num(c.bSize, row), NumberKind::Size);
    put(c.tGrossWeight, row, q * num(c.grossWeight, row), NumberKind::Weight);
    put(c.tNetWeight, row, q * num(c.netWeight, row), NumberKind::Weight);
}

LineRuleResult VoucherLineRules::cellLeft(int col, int row, const QString& oldCellValue)
{
    LineRuleResult result;
    // A non-data row or an out-of-range column returns a result with ruleRan false.
    if (!isDataRow(row) || col < 0 || col >= m_grid.colCount())
        return result;
    const Columns& c = m_cols;

    // Numbers are shown with their decimals whenever their cell is left; a blank cell stays blank.
    const QString typed = m_grid.cell(col, row);
    // Reformatting comes before the comparison, so a value that reformats to its text on entry
    // counts as unchanged. The rate column dr is never reformatted here.
    if (!typed.trimmed().isEmpty()) {
        if (col == c.quantity)
            put(col, row, num(col, row), NumberKind::Quantity);
        else if (col == c.fcPrice || col == c.price || col == c.noTaxPrice)
            put(col, row, num(col, row), NumberKind::Price);
        else if (col == c.discount || col == c.noTaxAmount || col == c.tax || col == c.amount)
            put(col, row, num(col, row), NumberKind::Amount);
    }

    const QString now = m_grid.cell(col, row).trimmed();
    // The trimmed cell is compared with the text passed in; when they are equal, no rule runs and
    // the totals are left alone.
    if (now == oldCellValue)
        return result;
    result.ruleRan = true;

    const double t = lineTaxRate(row);
    if (col == c.partNumber) {
        // An emptied code gets its old text back, so clearing the cell never removes a line's
        // item.
        if (now.isEmpty()) {
            m_grid.setCell(col, row, oldCellValue);
            return result;
        }
        // The result of itemEntered replaces this one, ruleRan included. itemEntered recomputes
        // the totals itself, hence the early return.
        result = itemEntered(row);
        // Nothing found or chosen for the text: the line keeps the item it had, so that its name,
        // prices and amounts still belong to its code (an empty code would drop it on saving).
        if (!result.itemEntered)
            m_grid.setCell(col, row, oldCellValue);
        return result;
    }
    if (col == c.quantity) {
        quantityChanged(row, &result);
    } else if (col == c.fcPrice) {
        // Only a non-zero foreign price converts. Zero leaves the line's other cells as they are.
        const double f = num(c.fcPrice, row);
        if (f != 0) {
            put(c.noTaxPrice, row, m_exchangeRate * f, NumberKind::Price);
            followNoTaxPrice(row);
        }
    } else if (col == c.price) {
        followTaxPrice(row);
    } else if (col == c.noTaxPrice) {
        followNoTaxPrice(row);
    } else if (col == c.dr) {
        // Normal mode: r is the percent charged, so the discount is (1 − r/100)pq. Reverse mode: r
        // is the percent taken off, so the discount is pq·r/100. Example: p 100, q 2, r 90 gives
        // 20 normally and 180 in reverse.
        const double r = num(c.dr, row), p = num(c.price, row), q = num(c.quantity, row);
        put(c.discount, row, reverseDiscount() ? p * q * r / 100 : (1 - r / 100) * p * q, NumberKind::Amount);
        followDiscount(row);
    } else if (col == c.discount) {
        const double d = num(c.discount, row), p = num(c.price, row), q = num(c.quantity, row);
        // The inverse of the rate rule; it needs p and q non-zero, and otherwise neither the rate
        // nor the amounts change. Example: d 20, p 100, q 2 gives rate 90 normally and 10 in
        // reverse.
        if (p != 0 && q != 0) {
            put(c.dr, row, reverseDiscount() ? d / (q * p) * 100 : (1 - d / (q * p)) * 100, NumberKind::DiscountRate);
            followDiscount(row);
        }
    } else if (col == c.noTaxAmount) {
        const double m = num(c.noTaxAmount, row), q = num(c.quantity, row), d = num(c.discount, row);
        // Prices are derived back only for non-zero q. Example: m 180, d 22.6, q 2, t 0.13 gives P
        // (203.4 + 22.6)/2 = 113 and N (180 + 20)/2 = 100.
        if (q != 0) {
            put(c.price, row, ((1 + t) * m + d) / q, NumberKind::Price);
            put(c.noTaxPrice, row, (m + d / (1 + t)) / q, NumberKind::Price);
        }
        put(c.tax, row, m * t, NumberKind::Amount);
        put(c.amount, row, (1 + t) * m, NumberKind::Amount);
    } else if (col == c.amount) {
        const double a = num(c.amount, row), q = num(c.quantity, row), d = num(c.discount, row);
        // Example: a 203.4, d 22.6, q 2, t 0.13 gives P 113, N 100, M 180, T 23.4. T and M are
        // split from a even when q is 0.
        if (q != 0) {
            put(c.price, row, (a + d) / q, NumberKind::Price);
            put(c.noTaxPrice, row, ((a + d) / q) / (1 + t), NumberKind::Price);
        }
        put(c.tax, row, a / (1 + t) * t, NumberKind::Amount);
        put(c.noTaxAmount, row, a / (1 + t), NumberKind::Amount);
    } else if (col == c.taxRate) {
        followTaxRate(row);
    }
    // Every changed column except the part number ends here, including columns that have no rule.
    recalcTotals();
    return result;
}

void VoucherLineRules::cellEntered(int col, int row)
{
    if (!isDataRow(row) || col < 0)
        return;
    const Columns& c = m_cols;
    // Unlike isNumberColumn, the rate column dr is not in this list, so it keeps its text.
    for (int numeric : {c.quantity, c.fcPrice, c.price, c.noTaxPrice, c.discount, c.noTaxAmount, c.tax, c.amount}) {
        if (col == numeric) {
            // The plain number is edited; cellLeft formats it again when the cell is left.
            m_grid.setCell(col, row, NumberText(m_grid.cell(col, row)));
            return;
        }
    }
}

bool VoucherLineRules::canSelectColumn(int col) const
{
    if (col < 0)
        return false;
    // The operator's flags are read on every call.
    const RecUSER& user = CurrentUser();
    const Columns& c = m_cols;
    // The tax column is blocked by neither flag.
    if (user.NoEditSalePrice
        && (col == c.fcPrice || col == c.price || col == c.noTaxPrice || col == c.noTaxAmount || col == c.amount))
        return false;
    if (user.NoEditDR && (col == c.dr || col == c.drDesc || col == c.discount))
        return false;
    return true;
}

bool VoucherLineRules::isNumberColumn(int col) const
{
    if (col < 0)
        return false;
    const Columns& c = m_cols;
    for (int numeric : {c.quantity, c.fcPrice, c.price, c.noTaxPrice, c.dr, c.discount, c.noTaxAmount, c.tax, c.amount})
        if (col == numeric)
            return true;
    return false;
}

bool VoucherLineRules::isNumberKey(QChar c)
{
    // Only '.' is accepted as the decimal separator.
    return isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == u'.';
}

void VoucherLineRules::setQuantityByUnits(int row, double total, const QString& description)
{
    if (!isDataRow(row))
        return;
    put(m_cols.quantity, row, total, NumberKind::Quantity);
    // The description is written as given, not recomputed from the total.
    if (m_cols.qtyDesc >= 0)
        m_grid.setCell(m_cols.qtyDesc, row, description);
}

void VoucherLineRules::exchangeRateChanged(double rate)
{
    // The rate is stored even when it is 0, but only a non-zero rate reprices lines; a zero rate
    // leaves their prices as they were.
    m_exchangeRate = rate;
    if (rate != 0) {
        for (int row = m_grid.fixedRows(); row < m_grid.rowCount(); ++row) {
            const double f = num(m_cols.fcPrice, row);
            // Lines without a foreign price are domestic and keep their prices.
            if (f == 0)
                continue;
            put(m_cols.noTaxPrice, row, rate * f, NumberKind::Price);
            followNoTaxPrice(row);
        }
    }
    recalcTotals();
}

void VoucherLineRules::taxRateChanged(double rate)
{
    // The rate is stored in both layouts, but only header-layout lines depend on it.
    m_taxRate = rate;
    if (m_layout != TaxRateLayout::Header)
        return;
    // Rows without an item have nothing to recompute; they stay blank.
    for (int row = m_grid.fixedRows(); row < m_grid.rowCount(); ++row)
        if (!m_grid.cell(m_cols.partNumber, row).trimmed().isEmpty())
            followTaxRate(row);
    recalcTotals();
}

void VoucherLineRules::lineTaxRateChanged(int row)
{
    if (!isDataRow(row) || m_layout != TaxRateLayout::PerLine)
        return;
    followTaxRate(row);
    recalcTotals();
}

void VoucherLineRules::recalcTotals()
{
    // Without a totals grid nothing is computed.
    if (m_totals)
        RecalcTotals(m_grid, *m_totals);
}
