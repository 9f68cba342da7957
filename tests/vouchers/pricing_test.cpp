// The line-grid rules of the delivery note on plain in-memory grids: the arithmetic when a cell is
// left, tax-rate and exchange-rate changes, totals and row numbers without a database; item entry
// and the price cascade against a real company database.
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "support/test_env.h"
#include "vouchers/voucher_pricing.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Cells of one row by field name.
using Cells = std::vector<std::pair<const char*, QString>>;

// `base` with the cells of `changes` replaced or added.
Cells with(Cells base, const Cells& changes)
{
    // Every cell with the change's name is overwritten, and a name not yet in `base` is appended.
    // For example, with(kLine117, {{"DR", ""}}) blanks the discount rate, and with(kLine117,
    // {{"TaxRate", "0.17"}}) adds a TaxRate cell, because kLine117 has none.
    for (const auto& change : changes) {
        bool replaced = false;
        for (auto& cell : base)
            if (QLatin1String(cell.first) == QLatin1String(change.first)) {
                cell.second = change.second;
                replaced = true;
            }
        if (!replaced)
            base.push_back(change);
    }
    return base;
}

// ASSERT_GE returns only from this helper. An unknown field stops the filling at that cell, and
// the test still records the failure.
void fill(CellGrid& grid, int row, const Cells& cells)
{
    for (const auto& [field, text] : cells) {
        ASSERT_GE(grid.colIndex(QLatin1String(field)), 0) << field;
        grid.setCell(grid.colIndex(QLatin1String(field)), row, text);
    }
}

// Only the listed cells are compared, so a case states just the cells it cares about.
void expectCells(const CellGrid& grid, int row, const Cells& cells)
{
    for (const auto& [field, text] : cells)
        EXPECT_EQ(grid.value(QLatin1String(field), row), text) << "cell " << field;
}

// What the window does when the user types into a cell: enter it (numbers lose their thousands
// separators), replace the text, leave it.
LineRuleResult type(VoucherLineRules& rules, CellGrid& grid, const char* field, int row, const QString& text)
{
    // The shown text is captured before cellEntered, which can rewrite the cell (for example strip
    // thousands separators). cellLeft then compares the final text with that shown text to decide
    // whether a rule runs.
    const int col = grid.colIndex(QLatin1String(field));
    const QString old = grid.cell(col, row);
    rules.cellEntered(col, row);
    grid.setCell(col, row, text);
    return rules.cellLeft(col, row, old);
}

// Quantities, quantity descriptions, prices, amounts, sizes, weights and discount rates all get
// the same number of decimals.
void setAllDecimals(int decimals)
{
    ProcessOptions& o = Options();
    o.FormatQtyFloat = o.FormatQTYDESCFloat = o.FormatPriceFloat = o.FormatAmountFloat = decimals;
    o.FormatSizeFloat = o.FormatWeightFloat = o.FormatDRFloat = decimals;
}

// Item 117 with tax rate 0.17 as a new line shows it.
const Cells kLine117 = {
    {"PartNumber", QStringLiteral("A117")}, {"Quantity", QStringLiteral("1.00")},
    {"SalePrice", QStringLiteral("117.00")}, {"NoTaxSalePrice", QStringLiteral("100.00")},
    {"DR", QStringLiteral("100")}, {"DA", QStringLiteral("0.00")},
    {"NoTaxAmount", QStringLiteral("100.00")}, {"Tax", QStringLiteral("17.00")},
    {"ActualAmount", QStringLiteral("117.00")},
};

// Options and CurrentUser are reset before and after each test, because the line rules read the
// discount mode, decimals, CalcTaxBy and the operator's edit rights from them.
class LineRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
    }
    void TearDown() override
    {
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
    }
};

}  // namespace

// The rules derive the line from the changed cell. With a discount rate of 90 on kLine117:
// NoTaxAmount = 100 × 0.90 = 90.00, Tax = 90 × 0.17 = 15.30, ActualAmount = 105.30, and DA = 117 −
// 105.30 = 11.70, while the prices stay. Half-cent and no-decimal cases round each step. DR 85
// gives Tax 85 × 0.17 = 14.45, shown as 14, and DA 117 − 99 = 18.
TEST_F(LineRules, EditingOneCellRecomputesTheLineInTheBindingOrder)
{
    // reverse chooses the mode in which DR is the percentage taken off rather than the percentage
    // paid. exchangeRate 0 means no foreign currency.
    struct Case {
        const char* name;
        int decimals;
        bool reverse;
        double taxRate;
        double exchangeRate;
        Cells start;
        const char* field;
        QString typed;
        Cells expected;
    } cases[] = {
        {"discount rate 90", 2, false, 0.17, 0, kLine117, "DR", QStringLiteral("90"),
         {{"DR", QStringLiteral("90")}, {"DA", QStringLiteral("11.70")}, {"NoTaxAmount", QStringLiteral("90.00")},
          {"Tax", QStringLiteral("15.30")}, {"ActualAmount", QStringLiteral("105.30")},
          {"SalePrice", QStringLiteral("117.00")}}},
        {"reverse discount rate 10", 2, true, 0.17, 0, with(kLine117, {{"DR", QString()}}), "DR", QStringLiteral("10"),
         {{"DA", QStringLiteral("11.70")}, {"NoTaxAmount", QStringLiteral("90.00")}, {"Tax", QStringLiteral("15.30")},
          {"ActualAmount", QStringLiteral("105.30")}}},
        {"discount amount 11.70", 2, false, 0.17, 0, kLine117, "DA", QStringLiteral("11.7"),
         {{"DA", QStringLiteral("11.70")}, {"DR", QStringLiteral("90.00")}, {"NoTaxAmount", QStringLiteral("90.00")},
          {"Tax", QStringLiteral("15.30")}, {"ActualAmount", QStringLiteral("105.30")}}},
        {"reverse discount amount 11.70", 2, true, 0.17, 0, with(kLine117, {{"DR", QString()}}), "DA",
         QStringLiteral("11.70"), {{"DR", QStringLiteral("10.00")}, {"ActualAmount", QStringLiteral("105.30")}}},
        {"discount amount without quantity", 2, false, 0.17, 0, with(kLine117, {{"Quantity", QStringLiteral("0.00")}}),
         "DA", QStringLiteral("5"),
         {{"DA", QStringLiteral("5.00")}, {"DR", QStringLiteral("100")}, {"ActualAmount", QStringLiteral("117.00")}}},
        {"amount without quantity", 2, false, 0.17, 0,
         with(kLine117, {{"Quantity", QStringLiteral("0.00")}, {"NoTaxAmount", QStringLiteral("0.00")},
                         {"Tax", QStringLiteral("0.00")}, {"ActualAmount", QStringLiteral("0.00")}}),
         "ActualAmount", QStringLiteral("234"),
         {{"ActualAmount", QStringLiteral("234.00")}, {"NoTaxAmount", QStringLiteral("200.00")},
          {"Tax", QStringLiteral("34.00")}, {"SalePrice", QStringLiteral("117.00")},
          {"NoTaxSalePrice", QStringLiteral("100.00")}}},
        {"amount with quantity 2", 2, false, 0.17, 0, with(kLine117, {{"Quantity", QStringLiteral("2.00")}}),
         "ActualAmount", QStringLiteral("210.6"),
         {{"SalePrice", QStringLiteral("105.30")}, {"NoTaxSalePrice", QStringLiteral("90.00")},
          {"Tax", QStringLiteral("30.60")}, {"NoTaxAmount", QStringLiteral("180.00")}}},
        {"amount without tax, quantity 2", 2, false, 0.17, 0, with(kLine117, {{"Quantity", QStringLiteral("2.00")}}),
         "NoTaxAmount", QStringLiteral("180"),
         {{"SalePrice", QStringLiteral("105.30")}, {"NoTaxSalePrice", QStringLiteral("90.00")},
          {"Tax", QStringLiteral("30.60")}, {"ActualAmount", QStringLiteral("210.60")}}},
        {"price with tax", 2, false, 0.17, 0, kLine117, "SalePrice", QStringLiteral("234"),
         {{"NoTaxSalePrice", QStringLiteral("200.00")}, {"NoTaxAmount", QStringLiteral("200.00")},
          {"Tax", QStringLiteral("34.00")}, {"ActualAmount", QStringLiteral("234.00")}}},
        {"price without tax", 2, false, 0.17, 0, kLine117, "NoTaxSalePrice", QStringLiteral("200"),
         {{"SalePrice", QStringLiteral("234.00")}, {"NoTaxAmount", QStringLiteral("200.00")},
          {"Tax", QStringLiteral("34.00")}, {"ActualAmount", QStringLiteral("234.00")}}},
        // 9.25 × 6 % is 0.555 (0.5549999… in binary): the tax is 0.56 and adds up with the
        // amount without tax to the amount.
        {"tax of half a cent", 2, false, 0.06, 0, kLine117, "NoTaxSalePrice", QStringLiteral("9.25"),
         {{"SalePrice", QStringLiteral("9.81")}, {"NoTaxAmount", QStringLiteral("9.25")},
          {"Tax", QStringLiteral("0.56")}, {"ActualAmount", QStringLiteral("9.81")}}},
        {"foreign-currency price at rate 6.5", 2, false, 0.17, 6.5, kLine117, "FCNoTaxSalePrice", QStringLiteral("10"),
         {{"FCNoTaxSalePrice", QStringLiteral("10.00")}, {"NoTaxSalePrice", QStringLiteral("65.00")},
          {"SalePrice", QStringLiteral("76.05")}, {"NoTaxAmount", QStringLiteral("65.00")},
          {"Tax", QStringLiteral("11.05")}, {"ActualAmount", QStringLiteral("76.05")}}},
        {"foreign-currency price 0 changes nothing", 2, false, 0.17, 6.5, kLine117, "FCNoTaxSalePrice",
         QStringLiteral("0"),
         {{"FCNoTaxSalePrice", QStringLiteral("0.00")}, {"SalePrice", QStringLiteral("117.00")},
          {"ActualAmount", QStringLiteral("117.00")}}},
        // The amount without tax reads the price without tax as shown (8.55), not 10 / 1.17.
        {"quantity reads the rounded price", 2, false, 0.17, 0,
         with(kLine117, {{"SalePrice", QStringLiteral("10.00")}, {"NoTaxSalePrice", QStringLiteral("8.55")},
                         {"CSize", QStringLiteral("0.50")}, {"GrossWeight", QStringLiteral("2.00")}}),
         "Quantity", QStringLiteral("3"),
         {{"Quantity", QStringLiteral("3.00")}, {"NoTaxAmount", QStringLiteral("25.65")},
          {"Tax", QStringLiteral("4.36")}, {"ActualAmount", QStringLiteral("30.00")},
          {"TCSize", QStringLiteral("1.50")}, {"TBSize", QStringLiteral("0.00")},
          {"TGrossWeight", QStringLiteral("6.00")}}},
        {"no decimals", 0, false, 0.17, 0,
         {{"PartNumber", QStringLiteral("A117")}, {"Quantity", QStringLiteral("1")}, {"SalePrice", QStringLiteral("117")},
          {"NoTaxSalePrice", QStringLiteral("100")}, {"DR", QStringLiteral("100")}, {"DA", QStringLiteral("0")}},
         "DR", QStringLiteral("85"),
         {{"DA", QStringLiteral("18")}, {"NoTaxAmount", QStringLiteral("85")}, {"Tax", QStringLiteral("14")},
          {"ActualAmount", QStringLiteral("99")}}},
        {"three decimals", 3, false, 0.17, 0,
         {{"PartNumber", QStringLiteral("A117")}, {"Quantity", QStringLiteral("1.000")},
          {"SalePrice", QStringLiteral("10.000")}, {"NoTaxSalePrice", QStringLiteral("8.547")},
          {"DA", QStringLiteral("0.000")}},
         "Quantity", QStringLiteral("3"),
         {{"Quantity", QStringLiteral("3.000")}, {"NoTaxAmount", QStringLiteral("25.641")},
          {"Tax", QStringLiteral("4.359")}, {"ActualAmount", QStringLiteral("30.000")}}},
        {"four decimals and thousands", 4, false, 0.17, 0,
         {{"PartNumber", QStringLiteral("A117")}, {"Quantity", QStringLiteral("1.0000")},
          {"SalePrice", QStringLiteral("1,234.5678")}, {"NoTaxSalePrice", QStringLiteral("1,055.1862")},
          {"DA", QStringLiteral("0.0000")}},
         "Quantity", QStringLiteral("1000"),
         {{"Quantity", QStringLiteral("1,000.0000")}, {"NoTaxAmount", QStringLiteral("1,055,186.2000")},
          {"Tax", QStringLiteral("179,381.6540")}, {"ActualAmount", QStringLiteral("1,234,567.8000")}}},
    };
    // Other traced cases: an amount of 210.6 at quantity 2 gives a price of 105.30 and a price
    // without tax of 90.00. A foreign price of 10 at rate 6.5 gives 65.00 without tax and 65 ×
    // 1.17 = 76.05 with tax. Quantity 1000 at 1,055.1862 gives 1,055,186.2000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAllDecimals(c.decimals);
        Options().bdrat = c.reverse;
        // Only row 1 holds data here, and the tax rate lives in the header, so lines carry no
        // TaxRate column.
        PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::Header));
        fill(grid, 1, c.start);
        // The rules are built after the options and cells are set, because the discount mode is
        // taken when the rules are made (see the next test).
        VoucherLineRules rules(grid, TaxRateLayout::Header);
        rules.setTaxRate(c.taxRate);
        // Both rates are set before typing. They only provide the rates the arithmetic reads, and
        // the exchange rate matters only for the foreign-currency cases.
        rules.setExchangeRate(c.exchangeRate);
        const LineRuleResult result = type(rules, grid, c.field, 1, c.typed);
        // Every typed value differs from the start cell, so a rule is expected to run in every
        // case.
        EXPECT_TRUE(result.ruleRan);
        expectCells(grid, 1, c.expected);
    }
}

// The discount mode is the one the rules were made with: a later change of the setting (the
// window that owns them reads and writes its cells in its own mode until it is reopened) changes
// neither a new line's rate nor the arithmetic of a rate or a discount amount.
TEST_F(LineRules, DiscountModeStaysTheOneTheRulesWereMadeWith)
{
    const struct {
        bool madeReverse;
        const char* rate;  // the rate typed for ten per cent off in that mode
        const char* rateOfDiscount;
    } cases[] = {{false, "90", "90.00"}, {true, "10", "10.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.madeReverse);
        // The setting is changed before the rules are built (so the rules take it), then flipped
        // afterwards to show that they keep it.
        Options().bdrat = c.madeReverse;
        PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::Header), {}, 2);
        // In reverse mode a line's DR starts blank, and in normal mode it starts at 100, matching
        // what a new line shows in each mode.
        fill(grid, 1, with(kLine117, {{"DR", c.madeReverse ? QString() : QStringLiteral("100")}}));
        fill(grid, 2, with(kLine117, {{"DR", c.madeReverse ? QString() : QStringLiteral("100")}}));
        VoucherLineRules rules(grid, TaxRateLayout::Header);
        rules.setTaxRate(0.17);
        EXPECT_EQ(rules.reverseDiscount(), c.madeReverse);
        Options().bdrat = !c.madeReverse;
        EXPECT_EQ(rules.reverseDiscount(), c.madeReverse);

        // "90" in normal mode means ninety per cent is paid, and "10" in reverse mode means ten
        // per cent is taken off. Both give DA 11.70 and an amount of 105.30.
        type(rules, grid, "DR", 1, QLatin1String(c.rate));
        expectCells(grid, 1, {{"DA", QStringLiteral("11.70")}, {"ActualAmount", QStringLiteral("105.30")}});
        type(rules, grid, "DA", 2, QStringLiteral("11.70"));
        // Typing the discount amount 11.70 back-computes the rate in the rules' own mode: 90.00
        // normally, 10.00 in reverse.
        expectCells(grid, 2, {{"DR", QLatin1String(c.rateOfDiscount)}, {"ActualAmount", QStringLiteral("105.30")}});
    }
}

TEST_F(LineRules, NumbersAreShownWithSeparatorsAndEditedWithout)
{
    // A desktop with "," as decimal separator changes nothing.
    struct RestoreLocale {
        // The destructor restores the previous default locale when the test body ends, whatever
        // the outcome of its expectations.
        QLocale previous;
        ~RestoreLocale() { QLocale::setDefault(previous); }
    } restoreLocale;
    // German uses "," as the decimal separator, yet the grid still shows "," as the thousands
    // separator and "." as the decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::Header));
    fill(grid, 1, with(kLine117, {{"Quantity", QStringLiteral("1,234.50")}}));
    VoucherLineRules rules(grid, TaxRateLayout::Header);
    rules.setTaxRate(0.17);
    const int qty = grid.colIndex(QStringLiteral("Quantity"));

    // Entering strips the separators; leaving unchanged restores them and runs no rule.
    rules.cellEntered(qty, 1);
    EXPECT_EQ(grid.cell(qty, 1), QStringLiteral("1234.50"));
    // Leaving with the text as it was shown puts the separators back, and returns ruleRan false.
    EXPECT_FALSE(rules.cellLeft(qty, 1, QStringLiteral("1,234.50")).ruleRan);
    EXPECT_EQ(grid.cell(qty, 1), QStringLiteral("1,234.50"));

    // The same number typed another way is no change either.
    EXPECT_FALSE(type(rules, grid, "Quantity", 1, QStringLiteral(" 1234.5 ")).ruleRan);
    EXPECT_EQ(grid.cell(qty, 1), QStringLiteral("1,234.50"));

    // A typed thousands separator is read leniently.
    EXPECT_TRUE(type(rules, grid, "Quantity", 1, QStringLiteral("2,000")).ruleRan);
    expectCells(grid, 1, {{"Quantity", QStringLiteral("2,000.00")}, {"ActualAmount", QStringLiteral("234,000.00")}});

    // The discount rate keeps the text typed; a blank number cell stays blank.
    type(rules, grid, "DR", 1, QStringLiteral("95"));
    EXPECT_EQ(grid.value(QStringLiteral("DR"), 1), QStringLiteral("95"));
    const int fc = grid.colIndex(QStringLiteral("FCNoTaxSalePrice"));
    // cellLeft is called here without a cell being entered. A blank cell left blank is no change,
    // and it is not filled with 0.00.
    EXPECT_FALSE(rules.cellLeft(fc, 1, QString()).ruleRan);
    EXPECT_EQ(grid.cell(fc, 1), QString());

    // Columns without a rule change nothing but their own text.
    const Cells before = {{"ActualAmount", grid.value(QStringLiteral("ActualAmount"), 1)}};
    // A column without arithmetic still reports ruleRan true, and the amounts stay as they were.
    EXPECT_TRUE(type(rules, grid, "Memo", 1, QStringLiteral("x")).ruleRan);
    expectCells(grid, 1, before);
}

// CalcTaxBy 1 keeps the price without tax: 100 × 1.13 = 113.00. CalcTaxBy 0 keeps the price with
// tax: 117 / 1.13 = 103.54 without tax, with Tax 117 − 103.54 = 13.46.
TEST_F(LineRules, TaxRateChangeKeepsThePriceChosenByCalcTaxBy)
{
    struct Case {
        int calcTaxBy;
        Cells expected;
    } cases[] = {
        {1,
         {{"NoTaxSalePrice", QStringLiteral("100.00")}, {"SalePrice", QStringLiteral("113.00")},
          {"NoTaxAmount", QStringLiteral("100.00")}, {"Tax", QStringLiteral("13.00")},
          {"ActualAmount", QStringLiteral("113.00")}}},
        {0,
         {{"SalePrice", QStringLiteral("117.00")}, {"NoTaxSalePrice", QStringLiteral("103.54")},
          {"NoTaxAmount", QStringLiteral("103.54")}, {"Tax", QStringLiteral("13.46")},
          {"ActualAmount", QStringLiteral("117.00")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calcTaxBy);
        Options().CalcTaxBy = c.calcTaxBy;

        // One header rate: every line with an item follows; the blank row stays blank.
        PlainGrid header(DeliveryNoteLineFields(TaxRateLayout::Header), {}, 2);
        fill(header, 1, kLine117);
        PlainGrid headerTotals(DeliveryNoteLineFields(TaxRateLayout::Header));
        VoucherLineRules headerRules(header, TaxRateLayout::Header);
        // With a totals grid attached, repricing also refreshes the totals, so the total amount
        // equals the single line's amount.
        headerRules.setTotalsGrid(&headerTotals);
        headerRules.setTaxRate(0.17);
        // setTaxRate gives the starting rate, and taxRateChanged reprices every line that has an
        // item.
        headerRules.taxRateChanged(0.13);
        expectCells(header, 1, c.expected);
        EXPECT_EQ(header.value(QStringLiteral("ActualAmount"), 2), QString());
        EXPECT_EQ(headerTotals.value(QStringLiteral("ActualAmount"), 1), header.value(QStringLiteral("ActualAmount"), 1));

        // A rate per line: only the line whose rate changed follows.
        PlainGrid perLine(DeliveryNoteLineFields(TaxRateLayout::PerLine), {}, 2);
        fill(perLine, 1, with(kLine117, {{"TaxRate", QStringLiteral("0.17")}}));
        fill(perLine, 2, with(kLine117, {{"TaxRate", QStringLiteral("0.17")}}));
        VoucherLineRules lineRules(perLine, TaxRateLayout::PerLine);
        EXPECT_TRUE(type(lineRules, perLine, "TaxRate", 2, QStringLiteral("0.13")).ruleRan);
        expectCells(perLine, 2, with(c.expected, {{"TaxRate", QStringLiteral("0.13")}}));
        expectCells(perLine, 1, with(kLine117, {{"TaxRate", QStringLiteral("0.17")}}));
    }
}

TEST_F(LineRules, ExchangeRateRepricesForeignCurrencyLinesWithTheirOwnTaxRate)
{
    PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::PerLine), {}, 4);
    fill(grid, 1, with(kLine117, {{"TaxRate", QStringLiteral("0.17")}, {"FCNoTaxSalePrice", QStringLiteral("10.00")},
                                  {"DA", QStringLiteral("5.00")}}));
    fill(grid, 2, with(kLine117, {{"TaxRate", QStringLiteral("0.175")}, {"FCNoTaxSalePrice", QStringLiteral("20.00")},
                                  {"Quantity", QStringLiteral("3.00")}}));
    fill(grid, 3, with(kLine117, {{"TaxRate", QStringLiteral("0.13")}}));  // priced locally
    VoucherLineRules rules(grid, TaxRateLayout::PerLine);
    // The exchange rate is set to 6.5 first, so that exchangeRateChanged(7) is a real change.
    rules.setExchangeRate(6.5);

    rules.exchangeRateChanged(7);
    // 70 × 1.17 = 81.90; the discount of 5 includes tax: 70 − 5 / 1.17 = 65.73.
    expectCells(grid, 1,
                {{"NoTaxSalePrice", QStringLiteral("70.00")}, {"SalePrice", QStringLiteral("81.90")},
                 {"NoTaxAmount", QStringLiteral("65.73")}, {"Tax", QStringLiteral("11.17")},
                 {"ActualAmount", QStringLiteral("76.90")}, {"TaxRate", QStringLiteral("0.17")}});
    // 140 × 1.175 = 164.50 a unit, three units.
    expectCells(grid, 2,
                {{"NoTaxSalePrice", QStringLiteral("140.00")}, {"SalePrice", QStringLiteral("164.50")},
                 {"NoTaxAmount", QStringLiteral("420.00")}, {"Tax", QStringLiteral("73.50")},
                 {"ActualAmount", QStringLiteral("493.50")}, {"TaxRate", QStringLiteral("0.175")}});
    expectCells(grid, 3, with(kLine117, {{"TaxRate", QStringLiteral("0.13")}}));

    // Rate 0 leaves every line as it is.
    rules.exchangeRateChanged(0);
    EXPECT_EQ(grid.value(QStringLiteral("SalePrice"), 1), QStringLiteral("81.90"));
    EXPECT_EQ(rules.exchangeRate(), 0);
}

TEST_F(LineRules, TotalsSumTheShownLineValues)
{
    const QStringList fields = DeliveryNoteLineFields(TaxRateLayout::Header);
    PlainGrid lines(fields, {}, 4);
    PlainGrid totals(fields);
    // The totals add what the lines show: three amounts shown as 0.34 total 1.02, whatever
    // unrounded values lie behind them.
    for (int row = 1; row <= 3; ++row)
        fill(lines, row,
             {{"PartNumber", QStringLiteral("P%1").arg(row)}, {"Quantity", QStringLiteral("1,000.50")},
              {"QtyDesc", row == 2 ? QStringLiteral("-1.50箱") : QStringLiteral("2.00箱6.00个")},
              {"ActualAmount", QStringLiteral("0.34")}, {"NoTaxAmount", QStringLiteral("0.29")},
              {"Tax", QStringLiteral("0.05")}, {"DA", QStringLiteral("1.00")}, {"TCSize", QStringLiteral("0.25")},
              {"TNetWeight", QStringLiteral("1.5")}});
    // Column 0 holds the row mark. "*7" carries the promotion mark and a number that RenumberRows
    // will correct.
    lines.setCell(0, 2, QStringLiteral("*7"));

    // Totals add the shown texts. The leading numbers of QtyDesc (2.00, −1.50 and 2.00) give 2.50,
    // and three quantities of 1,000.50 give 3,001.50. Price and rate columns stay blank. The
    // PartNumber total gives the Total text with the count 4.
    RecalcTotals(lines, totals);
    expectCells(totals, 1,
                {{"Quantity", QStringLiteral("3,001.50")}, {"QtyDesc", QStringLiteral("2.50")},
                 {"ActualAmount", QStringLiteral("1.02")}, {"NoTaxAmount", QStringLiteral("0.87")},
                 {"Tax", QStringLiteral("0.15")}, {"DA", QStringLiteral("3.00")}, {"TCSize", QStringLiteral("0.75")},
                 {"TBSize", QStringLiteral("0.00")}, {"TNetWeight", QStringLiteral("4.50")},
                 {"SalePrice", QString()}, {"DR", QString()},
                 {"PartNumber", QString(TextByKey(QStringLiteral("Total")) + QStringLiteral("(4)"))}});

    // Row numbers run 1, 2, 3 ...; a promotion mark stays before its number.
    RenumberRows(lines);
    EXPECT_EQ(lines.cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(lines.cell(0, 2), QStringLiteral("*2"));
    EXPECT_EQ(lines.cell(0, 4), QStringLiteral("4"));

    // Three decimals for amounts, none for quantities.
    Options().FormatAmountFloat = 3;
    Options().FormatQtyFloat = 0;
    RecalcTotals(lines, totals);
    EXPECT_EQ(totals.value(QStringLiteral("ActualAmount"), 1), QStringLiteral("1.020"));
    EXPECT_EQ(totals.value(QStringLiteral("Quantity"), 1), QStringLiteral("3,002"));
}

TEST_F(LineRules, OperatorRightsCloseColumnsAndNumberColumnsTakeNumberKeys)
{
    PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::Header));
    VoucherLineRules rules(grid, TaxRateLayout::Header);
    auto selectable = [&](const char* field) { return rules.canSelectColumn(grid.colIndex(QLatin1String(field))); };
    const char* priceColumns[] = {"FCNoTaxSalePrice", "SalePrice", "NoTaxSalePrice", "NoTaxAmount", "ActualAmount"};
    const char* discountColumns[] = {"DR", "DRDesc", "DA"};

    for (const char* f : priceColumns)
        EXPECT_TRUE(selectable(f)) << f;
    // NoEditSalePrice closes all five price and amount columns but leaves the discount columns
    // open.
    CurrentUser().NoEditSalePrice = true;
    for (const char* f : priceColumns)
        EXPECT_FALSE(selectable(f)) << f;
    for (const char* f : discountColumns)
        EXPECT_TRUE(selectable(f)) << f;
    CurrentUser().NoEditSalePrice = false;
    // With NoEditSalePrice cleared and NoEditDR set, only the discount columns close, and the
    // price columns are open again.
    CurrentUser().NoEditDR = true;
    for (const char* f : discountColumns)
        EXPECT_FALSE(selectable(f)) << f;
    EXPECT_TRUE(selectable("Quantity"));
    EXPECT_TRUE(selectable("SalePrice"));

    // DR and Tax take numbers, while DRDesc and Memo take free text.
    EXPECT_TRUE(rules.isNumberColumn(grid.colIndex(QStringLiteral("DR"))));
    EXPECT_TRUE(rules.isNumberColumn(grid.colIndex(QStringLiteral("Tax"))));
    EXPECT_FALSE(rules.isNumberColumn(grid.colIndex(QStringLiteral("DRDesc"))));
    EXPECT_FALSE(rules.isNumberColumn(grid.colIndex(QStringLiteral("Memo"))));
    // Digits, signs, E/e for an exponent and "." are accepted as number keys. The comma, letters,
    // blanks and the full-width percent sign are refused.
    for (QChar c : QStringLiteral("0123456789+-Ee."))
        EXPECT_TRUE(VoucherLineRules::isNumberKey(c)) << c.toLatin1();
    for (QChar c : QStringLiteral(",a ％"))
        EXPECT_FALSE(VoucherLineRules::isNumberKey(c));
}

namespace {

// A company database with items and their special prices; promotions valid today on the server.
class PricingDb : public LineRules, protected testenv::ConnectedCompany {
protected:
    // LineRules::SetUp runs first, so the options and the operator are at their defaults before
    // the company database is connected.
    void SetUp() override
    {
        LineRules::SetUp();
        ASSERT_TRUE(connectCompany());
        // The business date is set here, but the promotion periods below are relative to curdate()
        // on the server.
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
        db::Connection& c = company.connection();
        // A117 has sizes 0.5 and 0.25 and weights 2 and 1.5, used by the new-line test. T175 has
        // tax rate 0.175, used by the per-line rate test.
        c.exec(QStringLiteral(
            "insert into wz (PartNumber, Name, Specification, description1, description2, description3, Unit,"
            " SellingPrice, TaxRate, CSize, BSize, GrossWeight, NetWeight, ProducingArea) values"
            " ('A117', '螺丝', 'M6', 'd1', 'd2', 'd3', '个', 117, 0.17, 0.5, 0.25, 2, 1.5, '上海'),"
            " ('PROMO', '促销品', '', '', '', '', '个', 100, 0.17, 0, 0, 0, 0, ''),"
            " ('CUS', '客户价', '', '', '', '', '个', 100, 0.17, 0, 0, 0, 0, ''),"
            " ('WS', '销售方式价', '', '', '', '', '个', 100, 0.17, 0, 0, 0, 0, ''),"
            " ('FCITEM', '外币价', '', '', '', '', '个', 100, 0.17, 0, 0, 0, 0, ''),"
            " ('T175', '税率', '', '', '', '', '件', 117.5, 0.175, 0, 0, 0, 0, '')"));
        // PROMO wholesale rows: quantity 10 at 90 valid around today, quantity 50 at 80 valid
        // today only, and quantity 5 at 50 expired yesterday. It also has a retail row at 1.
        // FCITEM has an export promotion with foreign price 15 and local price 99.
        c.exec(QStringLiteral(
            "insert into promotion_wz (PartNumber, qty, fcprice, price, promotionfrom, promotionend, promotiontype)"
            " values ('PROMO', 10, 0, 90, curdate() - interval 1 day, curdate() + interval 1 day, '批发'),"
            " ('PROMO', 50, 0, 80, curdate(), curdate(), '批发'),"
            " ('PROMO', 5, 0, 50, curdate() - interval 10 day, curdate() - interval 1 day, '批发'),"
            " ('PROMO', 1, 0, 1, curdate() - interval 1 day, curdate() + interval 1 day, '零售'),"
            " ('FCITEM', 1, 15, 99, curdate() - interval 1 day, curdate() + interval 1 day, '外销')"));
        // Customer C001 has a local price of 95 for CUS, and a foreign price of 10 with a local
        // price of 70 for FCITEM.
        c.exec(QStringLiteral("insert into cus_wz (CustomerNO, PartNumber, FCSalePrice, SalePrice) values"
                              " ('C001', 'CUS', 0, 95), ('C001', 'FCITEM', 10, 70)"));
        // In the last way of sale, the C++ text a"b\\\\c''d reaches SQL as a"b\\c''d, which the
        // single-quoted literal stores as a"b\c'd, the value the pricing case passes.
        c.exec(QStringLiteral("insert into xsfs_wz (PartNumber, WayOfSale, FCSalePrice, SalePrice) values"
                              " ('CUS', '批发', 0, 93), ('WS', '批发', 20, 150), ('WS', '零售', 0, 140),"
                              " ('PROMO', '批发', 0, 99), ('WS', 'a\"b\\\\c''d', 0, 123)"));
    }
};

}  // namespace

// Entering A117 on a blank line fills it from the item, prices it at 117 with tax rate 0.17 (100
// without tax), and appends a blank row 2, so the grid has three rows.
TEST_F(PricingDb, NewLineOfAnItemAtItsSellingPrice)
{
    // Gives the decimal tail for d decimals: "" for 0, ".00" for 2, ".0000" for 4.
    auto zeros = [](int d) { return d == 0 ? QString() : QString(u'.' + QString(d, u'0')); };
    struct Case {
        int decimals;
        bool reverse;
        Cells expected;
    } cases[] = {
        {2, false,
         {{"SalePrice", QStringLiteral("117.00")}, {"NoTaxSalePrice", QStringLiteral("100.00")},
          {"DR", QStringLiteral("100")}, {"CSize", QStringLiteral("0.50")}, {"BSize", QStringLiteral("0.25")},
          {"NetWeight", QStringLiteral("1.50")}, {"TCSize", QStringLiteral("0.50")},
          {"TNetWeight", QStringLiteral("1.50")}}},
        // Half a unit shows as 1 without decimals, a quarter as 0.
        {0, false,
         {{"SalePrice", QStringLiteral("117")}, {"NoTaxSalePrice", QStringLiteral("100")}, {"DR", QStringLiteral("100")},
          {"CSize", QStringLiteral("1")}, {"BSize", QStringLiteral("0")}, {"NetWeight", QStringLiteral("2")},
          {"TCSize", QStringLiteral("1")}, {"TNetWeight", QStringLiteral("2")}}},
        {3, true,
         {{"SalePrice", QStringLiteral("117.000")}, {"NoTaxSalePrice", QStringLiteral("100.000")}, {"DR", QString()},
          {"CSize", QStringLiteral("0.500")}, {"BSize", QStringLiteral("0.250")},
          {"NetWeight", QStringLiteral("1.500")}, {"TCSize", QStringLiteral("0.500")},
          {"TNetWeight", QStringLiteral("1.500")}}},
        {4, false,
         {{"SalePrice", QStringLiteral("117.0000")}, {"NoTaxSalePrice", QStringLiteral("100.0000")},
          {"DR", QStringLiteral("100")}, {"CSize", QStringLiteral("0.5000")}, {"BSize", QStringLiteral("0.2500")},
          {"NetWeight", QStringLiteral("1.5000")}, {"TCSize", QStringLiteral("0.5000")},
          {"TNetWeight", QStringLiteral("1.5000")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimals);
        setAllDecimals(c.decimals);
        Options().bdrat = c.reverse;
        const QString z = zeros(c.decimals);
        PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::Header));
        PlainGrid totals(DeliveryNoteLineFields(TaxRateLayout::Header));
        // Passing the data module gives the rules access to item and price lookups, which the
        // grid-only tests above do without.
        VoucherLineRules rules(grid, TaxRateLayout::Header, &dm);
        rules.setTotalsGrid(&totals);
        rules.setTaxRate(0.17);

        const LineRuleResult result = type(rules, grid, "PartNumber", 1, QStringLiteral("A117"));
        EXPECT_TRUE(result.itemEntered);
        EXPECT_TRUE(result.rowAppended);
        EXPECT_FALSE(result.promotion);
        EXPECT_EQ(result.partNumber, QStringLiteral("A117"));
        EXPECT_EQ(result.error, QString());
        expectCells(grid, 1, c.expected);
        expectCells(grid, 1,
                    {{"Name", QStringLiteral("螺丝")}, {"Specification", QStringLiteral("M6")},
                     {"Description1", QStringLiteral("d1")}, {"Description3", QStringLiteral("d3")},
                     {"ProducingArea", QStringLiteral("上海")}, {"Unit", QStringLiteral("个")},
                     {"Quantity", QString(u'1' + z)}, {"QtyDesc", QString(u'1' + z + u'个')},
                     {"FCNoTaxSalePrice", QString()}, {"DA", QString(u'0' + z)},
                     {"NoTaxAmount", QString(QStringLiteral("100") + z)}, {"Tax", QString(QStringLiteral("17") + z)},
                     {"ActualAmount", QString(QStringLiteral("117") + z)},
                     {"GrossWeight", QString(u'2' + z)}, {"TGrossWeight", QString(u'2' + z)}});
        // Appending one blank row after the line gives three rows in all, and that blank row is
        // numbered 2.
        EXPECT_EQ(grid.rowCount(), 3);
        EXPECT_EQ(grid.cell(0, 1), QStringLiteral("1"));
        EXPECT_EQ(grid.cell(0, 2), QStringLiteral("2"));
        EXPECT_EQ(grid.value(QStringLiteral("PartNumber"), 2), QString());
        expectCells(totals, 1,
                    {{"ActualAmount", QString(QStringLiteral("117") + z)}, {"Quantity", QString(u'1' + z)},
                     {"PartNumber", QString(TextByKey(QStringLiteral("Total")) + QStringLiteral("(2)"))}});
    }
}

// Sources are tried in order: a promotion whose threshold the quantity reaches, then the customer
// price, then the way-of-sale price, then the item's selling price. PROMO at quantity 7 reaches
// only the expired threshold of 5, so it falls back to 99. A foreign price is ignored at rate 0
// for WS, giving 150 locally. For FCITEM the foreign price is kept and the local price is 0.00.
TEST_F(PricingDb, PriceComesFromTheFirstSourceThatHasOne)
{
    struct Case {
        const char* name;
        const char* part;
        QString customer;
        QString wayOfSale;
        double exchangeRate;
        QString quantity;  // before the item is entered
        Cells expected;
        QString mark;  // column 0 afterwards
    } cases[] = {
        {"below every promotion threshold: way-of-sale price", "PROMO", QString(), QStringLiteral("批发"), 0, QString(),
         {{"SalePrice", QStringLiteral("99.00")}, {"NoTaxSalePrice", QStringLiteral("84.62")},
          {"ActualAmount", QStringLiteral("99.00")}},
         QStringLiteral("1")},
        {"promotion at its threshold", "PROMO", QString(), QStringLiteral("批发"), 0, QStringLiteral("10"),
         {{"SalePrice", QStringLiteral("90.00")}, {"ActualAmount", QStringLiteral("900.00")}}, QStringLiteral("*1")},
        {"highest threshold reached", "PROMO", QString(), QStringLiteral("批发"), 0, QStringLiteral("50"),
         {{"SalePrice", QStringLiteral("80.00")}, {"ActualAmount", QStringLiteral("4,000.00")}}, QStringLiteral("*1")},
        {"expired promotion ignored", "PROMO", QString(), QStringLiteral("批发"), 0, QStringLiteral("7"),
         {{"SalePrice", QStringLiteral("99.00")}}, QStringLiteral("1")},
        {"promotion of another way of sale", "PROMO", QStringLiteral("C001"), QStringLiteral("零售"), 0, QString(),
         {{"SalePrice", QStringLiteral("1.00")}}, QStringLiteral("*1")},
        {"customer price before way-of-sale price", "CUS", QStringLiteral("C001"), QStringLiteral("批发"), 0, QString(),
         {{"SalePrice", QStringLiteral("95.00")}}, QStringLiteral("1")},
        {"way-of-sale price without customer", "CUS", QString(), QStringLiteral("批发"), 0, QString(),
         {{"SalePrice", QStringLiteral("93.00")}}, QStringLiteral("1")},
        {"selling price last", "CUS", QStringLiteral("C002"), QStringLiteral("零售"), 0, QString(),
         {{"SalePrice", QStringLiteral("100.00")}, {"NoTaxSalePrice", QStringLiteral("85.47")}}, QStringLiteral("1")},
        {"way-of-sale foreign price ignored at rate 0", "WS", QString(), QStringLiteral("批发"), 0, QString(),
         {{"FCNoTaxSalePrice", QString()}, {"SalePrice", QStringLiteral("150.00")},
          {"NoTaxSalePrice", QStringLiteral("128.21")}},
         QStringLiteral("1")},
        {"way-of-sale foreign price at rate 6.5", "WS", QString(), QStringLiteral("批发"), 6.5, QString(),
         {{"FCNoTaxSalePrice", QStringLiteral("20.00")}, {"NoTaxSalePrice", QStringLiteral("130.00")},
          {"SalePrice", QStringLiteral("152.10")}, {"NoTaxAmount", QStringLiteral("130.00")},
          {"Tax", QStringLiteral("22.10")}, {"ActualAmount", QStringLiteral("152.10")}},
         QStringLiteral("1")},
        {"way-of-sale price without foreign part", "WS", QString(), QStringLiteral("零售"), 6.5, QString(),
         {{"FCNoTaxSalePrice", QString()}, {"SalePrice", QStringLiteral("140.00")}}, QStringLiteral("1")},
        {"way of sale with quotes and backslash", "WS", QString(), QStringLiteral("a\"b\\c'd"), 0, QString(),
         {{"SalePrice", QStringLiteral("123.00")}}, QStringLiteral("1")},
        {"customer foreign price at rate 0", "FCITEM", QStringLiteral("C001"), QString(), 0, QString(),
         {{"FCNoTaxSalePrice", QStringLiteral("10.00")}, {"NoTaxSalePrice", QStringLiteral("0.00")},
          {"SalePrice", QStringLiteral("0.00")}, {"ActualAmount", QStringLiteral("0.00")}},
         QStringLiteral("1")},
        {"promotion foreign price at rate 0", "FCITEM", QStringLiteral("C001"), QStringLiteral("外销"), 0, QString(),
         {{"FCNoTaxSalePrice", QStringLiteral("15.00")}, {"NoTaxSalePrice", QStringLiteral("0.00")},
          {"SalePrice", QStringLiteral("0.00")}},
         QStringLiteral("*1")},
        {"promotion foreign price at rate 2", "FCITEM", QString(), QStringLiteral("外销"), 2, QString(),
         {{"FCNoTaxSalePrice", QStringLiteral("15.00")}, {"NoTaxSalePrice", QStringLiteral("30.00")},
          {"SalePrice", QStringLiteral("35.10")}, {"Tax", QStringLiteral("5.10")}},
         QStringLiteral("*1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::Header));
        VoucherLineRules rules(grid, TaxRateLayout::Header, &dm);
        rules.setTaxRate(0.17);
        rules.setExchangeRate(c.exchangeRate);
        rules.setCustomerNo(c.customer);
        rules.setWayOfSale(c.wayOfSale);
        // The quantity is typed before the item, so the promotion threshold is checked with that
        // quantity when the item is entered.
        if (!c.quantity.isEmpty())
            type(rules, grid, "Quantity", 1, c.quantity);
        const LineRuleResult result = type(rules, grid, "PartNumber", 1, QLatin1String(c.part));
        EXPECT_TRUE(result.itemEntered);
        // A promotion price is shown by the "*" before the row number, and result.promotion must
        // agree with it.
        EXPECT_EQ(result.promotion, c.mark.startsWith(u'*'));
        expectCells(grid, 1, c.expected);
        EXPECT_EQ(grid.cell(0, 1), c.mark);
    }
}

TEST_F(PricingDb, QuantityCrossingPromotionThresholdsUpAndDown)
{
    PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::Header));
    PlainGrid totals(DeliveryNoteLineFields(TaxRateLayout::Header));
    VoucherLineRules rules(grid, TaxRateLayout::Header, &dm);
    rules.setTotalsGrid(&totals);
    rules.setTaxRate(0.17);
    rules.setWayOfSale(QStringLiteral("批发"));
    type(rules, grid, "PartNumber", 1, QStringLiteral("PROMO"));
    // Quantity 1 is below every PROMO threshold, so the line starts at the wholesale way-of-sale
    // price of 99.
    ASSERT_EQ(grid.value(QStringLiteral("SalePrice"), 1), QStringLiteral("99.00"));

    struct Step {
        QString quantity;
        bool promotion;  // found at this step
        Cells expected;
    } steps[] = {
        // 76.92 × 12 = 923.04: the amount without tax reads the rounded price without tax.
        {QStringLiteral("12"), true,
         {{"SalePrice", QStringLiteral("90.00")}, {"NoTaxSalePrice", QStringLiteral("76.92")},
          {"NoTaxAmount", QStringLiteral("923.04")}, {"Tax", QStringLiteral("156.92")},
          {"ActualAmount", QStringLiteral("1,080.00")}, {"QtyDesc", QStringLiteral("12.00个")}}},
        {QStringLiteral("60"), true,
         {{"SalePrice", QStringLiteral("80.00")}, {"NoTaxSalePrice", QStringLiteral("68.38")},
          {"ActualAmount", QStringLiteral("4,800.00")}}},
        // Back below every threshold: the promotion price and the mark stay.
        {QStringLiteral("3"), false,
         {{"SalePrice", QStringLiteral("80.00")}, {"NoTaxAmount", QStringLiteral("205.14")},
          {"ActualAmount", QStringLiteral("240.00")}, {"QtyDesc", QStringLiteral("3.00个")}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.quantity.toStdString());
        const LineRuleResult result = type(rules, grid, "Quantity", 1, s.quantity);
        EXPECT_EQ(result.promotion, s.promotion);
        expectCells(grid, 1, s.expected);
        EXPECT_EQ(grid.cell(0, 1), QStringLiteral("*1"));
        // The attached totals grid follows each quantity change.
        EXPECT_EQ(totals.value(QStringLiteral("ActualAmount"), 1), grid.value(QStringLiteral("ActualAmount"), 1));
    }

    // Another item on the promoted line keeps the mark and the quantity; the new price applies.
    type(rules, grid, "PartNumber", 1, QStringLiteral("A117"));
    expectCells(grid, 1,
                {{"SalePrice", QStringLiteral("117.00")}, {"Quantity", QStringLiteral("3.00")},
                 {"ActualAmount", QStringLiteral("351.00")}, {"QtyDesc", QStringLiteral("3.00个")}});
    EXPECT_EQ(grid.cell(0, 1), QStringLiteral("*1"));
}

TEST_F(PricingDb, ItemReplacementTypedTextsAndPicker)
{
    PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::Header));
    VoucherLineRules rules(grid, TaxRateLayout::Header, &dm);
    rules.setTaxRate(0.17);
    rules.setExchangeRate(6.5);
    rules.setWayOfSale(QStringLiteral("批发"));
    QStringList searches;
    QString pick;
    // The picker records each text it is asked about and returns `pick`. An empty `pick` means
    // nothing was chosen.
    rules.setItemPicker([&](const QString& text) {
        searches << text;
        return pick;
    });

    // An item priced in foreign currency replaced by one priced locally: the old F stays.
    type(rules, grid, "PartNumber", 1, QStringLiteral("WS"));
    ASSERT_EQ(grid.value(QStringLiteral("FCNoTaxSalePrice"), 1), QStringLiteral("20.00"));
    // A117 has no foreign price, so the 20.00 from WS stays in FCNoTaxSalePrice while the local
    // price becomes 117.00.
    type(rules, grid, "PartNumber", 1, QStringLiteral("A117"));
    expectCells(grid, 1, {{"FCNoTaxSalePrice", QStringLiteral("20.00")}, {"SalePrice", QStringLiteral("117.00")}});

    // A code typed in other case and with blanks becomes the item's own code.
    LineRuleResult result = type(rules, grid, "PartNumber", 1, QStringLiteral(" cus "));
    EXPECT_EQ(result.partNumber, QStringLiteral("CUS"));
    EXPECT_EQ(grid.value(QStringLiteral("PartNumber"), 1), QStringLiteral("CUS"));
    EXPECT_TRUE(searches.isEmpty());

    // Emptying the code puts the old one back and changes nothing else.
    result = type(rules, grid, "PartNumber", 1, QString());
    EXPECT_FALSE(result.itemEntered);
    EXPECT_EQ(grid.value(QStringLiteral("PartNumber"), 1), QStringLiteral("CUS"));

    // An unknown text goes to the picker; what it picks is entered.
    pick = QStringLiteral("T175");
    // The unknown text, quote included, reaches the picker unchanged, and the picked T175 is
    // entered at 117.50.
    result = type(rules, grid, "PartNumber", 2, QStringLiteral("税\"率"));
    EXPECT_EQ(searches, QStringList{QStringLiteral("税\"率")});
    EXPECT_TRUE(result.itemEntered);
    EXPECT_EQ(grid.value(QStringLiteral("PartNumber"), 2), QStringLiteral("T175"));
    EXPECT_EQ(grid.value(QStringLiteral("SalePrice"), 2), QStringLiteral("117.50"));

    // Nothing picked: the cell is emptied and the user hears a beep.
    pick.clear();
    // On a line without an item, an unmatched text empties the cell and asks for a beep.
    result = type(rules, grid, "PartNumber", 3, QStringLiteral("nothing like it"));
    EXPECT_TRUE(result.beep);
    EXPECT_FALSE(result.itemEntered);
    EXPECT_EQ(grid.value(QStringLiteral("PartNumber"), 3), QString());
    EXPECT_EQ(grid.value(QStringLiteral("SalePrice"), 3), QString());

    // On a line that has an item, an unknown text with nothing picked puts the item's code back:
    // the line keeps its item, name, prices and amounts as they were.
    const Cells before = {{"PartNumber", QStringLiteral("T175")}, {"Name", QStringLiteral("税率")},
                          {"SalePrice", QStringLiteral("117.50")}, {"Quantity", QStringLiteral("1.00")},
                          {"ActualAmount", QStringLiteral("117.50")}};
    expectCells(grid, 2, before);
    result = type(rules, grid, "PartNumber", 2, QStringLiteral("nothing like it"));
    EXPECT_TRUE(result.beep);
    EXPECT_FALSE(result.itemEntered);
    expectCells(grid, 2, before);
}

TEST_F(PricingDb, LineTaxRateKeepsFullPrecision)
{
    PlainGrid grid(DeliveryNoteLineFields(TaxRateLayout::PerLine));
    VoucherLineRules rules(grid, TaxRateLayout::PerLine, &dm);
    // With rates per line, the header rate is ignored, and each line takes its item's rate.
    rules.setTaxRate(0.5);  // no header rate in this layout: ignored
    type(rules, grid, "PartNumber", 1, QStringLiteral("T175"));
    // The rate keeps all three of its decimals (0.175), while prices and amounts follow the
    // two-decimal default. 100 × 1.175 gives 117.50.
    expectCells(grid, 1,
                {{"TaxRate", QStringLiteral("0.175")}, {"SalePrice", QStringLiteral("117.50")},
                 {"NoTaxSalePrice", QStringLiteral("100.00")}, {"NoTaxAmount", QStringLiteral("100.00")},
                 {"Tax", QStringLiteral("17.50")}, {"ActualAmount", QStringLiteral("117.50")}});
    EXPECT_DOUBLE_EQ(rules.lineTaxRate(1), 0.175);

    // The second line takes its own item's rate.
    type(rules, grid, "PartNumber", 2, QStringLiteral("A117"));
    expectCells(grid, 2, {{"TaxRate", QStringLiteral("0.17")}, {"NoTaxSalePrice", QStringLiteral("100.00")}});
}
