// Quantity descriptions of delivery-note lines and of the totals row, and quantities entered in
// several units converted back into the main unit, against a real company database.
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "support/test_env.h"
#include "vouchers/voucher_pricing.h"
#include "vouchers/voucher_quantity.h"

#include <gtest/gtest.h>

namespace {

// Items with unit chains (largest unit first; TransRate = units of the next row in one of this row).
class QuantityRules : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // Reset the process options before connecting so that a decimals setting changed by an
        // earlier test cannot change the expected texts.
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
        ASSERT_TRUE(connectCompany());
        // Fix the business date so that date-dependent rules give the same result on every run.
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
        db::Connection& c = company.connection();
        // Items in wz: PLAIN has no unit chain, SINGLE has QtyDescMode 1, and BOX has a selling
        // price of 11.7. The last code holds a quote, an apostrophe and a backslash, written with
        // extra escaping for the SQL text and the C++ literal; the tests look it up as Q"1'\.
        c.exec(QStringLiteral("insert into wz (PartNumber, Unit, QtyDescMode, SellingPrice, TaxRate) values"
                              " ('BOX', '个', 0, 11.7, 0.17), ('BIGMAIN', '箱', 0, 0, 0), ('SINGLE', '个', 1, 0, 0),"
                              " ('PLAIN', '个', 0, 2, 0.17), ('CASE3', '盒', 0, 0, 0), ('NOFLAG', '个', 0, 0, 0),"
                              " ('Q\"1''\\\\', '个', 0, 0, 0)"));
        // (part, ID, MainUOM, MainDescUOM, name, TransRate)
        c.exec(QStringLiteral(
            "insert into uomtrans (PartNumber, ID, MainUOM, MainDescUOM, UOMDescribe, TransRate) values"
            " ('BOX', 1, 0, 1, '箱', 12), ('BOX', 2, 1, 0, '个', 1),"
            " ('BIGMAIN', 1, 1, 0, '箱', 12), ('BIGMAIN', 2, 0, 1, '个', 1),"
            " ('SINGLE', 1, 0, 1, '箱', 12), ('SINGLE', 2, 1, 0, '个', 1),"
            " ('CASE3', 1, 0, 0, '箱', 10), ('CASE3', 2, 1, 1, '盒', 12), ('CASE3', 3, 0, 0, '个', 1),"
            " ('NOFLAG', 1, 0, 0, '箱', 12), ('NOFLAG', 2, 0, 0, '个', 1),"
            " ('Q\"1''\\\\', 1, 0, 0, '包', 2.5), ('Q\"1''\\\\', 2, 1, 0, '个', 1)"));
    }
    void TearDown() override
    {
        // Clear the data module and the options so that nothing set here carries over to the next
        // test.
        SetDM(nullptr);
        Options() = ProcessOptions{};
    }

    // The grid of the quantity entry dialog.
    static PlainGrid entryGrid()
    {
        // The column order ID, Quantity, Unit, TransRate, Main is the order the expected rows in
        // EntryGridShowsTheChainOfTheItem are compared in.
        return PlainGrid({QStringLiteral("ID"), QStringLiteral("Quantity"), QStringLiteral("Unit"),
                          QStringLiteral("TransRate"), QStringLiteral("Main")});
    }
};

}  // namespace

TEST_F(QuantityRules, LineDescriptionsInTheItemsOwnUnits)
{
    // Each case is one LineQtyDesc call. With BOX, 30 pieces at 12 per box split into 2 boxes and
    // 6 pieces. With BIGMAIN the main unit is the box, so 2.5 boxes give the same 2箱6个. SINGLE
    // (QtyDescMode 1) puts everything into one unit: 30/12 = 2.50箱. A zero quantity or an empty
    // part gives an empty text.
    struct Case {
        const char* part;
        double quantity;
        int decimals;  // FormatQTYDESCFloat
        QString expected;
    } cases[] = {
        {"BOX", 30, 2, QStringLiteral("2.00箱6.00个")},
        {"BOX", 24, 2, QStringLiteral("2.00箱")},
        {"BOX", -30, 2, QStringLiteral("-2.00箱-6.00个")},
        {"BOX", 30, 0, QStringLiteral("2箱6个")},
        {"BIGMAIN", 2.5, 2, QStringLiteral("2.00箱6.00个")},
        {"SINGLE", 30, 2, QStringLiteral("2.50箱")},
        {"PLAIN", 12, 2, QStringLiteral("12.00个")},
        {"PLAIN", 12, 3, QStringLiteral("12.000个")},
        {"PLAIN", 0, 2, QString()},
        {"", 5, 2, QString()},
        {"Q\"1'\\", 5, 1, QStringLiteral("2.0包")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " " << c.quantity);
        // The decimals setting applies to every number in the description: 0 gives "2箱6个" and 3
        // gives "12.000个".
        Options().FormatQTYDESCFloat = c.decimals;
        QString error;
        EXPECT_EQ(LineQtyDesc(dm, QString::fromUtf8(c.part), c.quantity, &error), c.expected);
        // None of the cases, including an empty part code, may report an error.
        EXPECT_EQ(error, QString());
    }
}

TEST_F(QuantityRules, GridLinesAndTotalsRowFollowTheQuantity)
{
    const QStringList fields = DeliveryNoteLineFields(TaxRateLayout::Header);
    PlainGrid lines(fields);
    PlainGrid totals(fields);
    VoucherLineRules rules(lines, TaxRateLayout::Header, &dm);
    rules.setTotalsGrid(&totals);
    rules.setTaxRate(0.17);
    const int part = lines.colIndex(QStringLiteral("PartNumber"));
    const int qty = lines.colIndex(QStringLiteral("Quantity"));
    const int desc = lines.colIndex(QStringLiteral("QtyDesc"));
    // Imitates a user edit: remember the old text, enter the cell, type, then leave the cell with
    // the old text, so the rules can tell what changed; returns the result of cellLeft.
    auto type = [&](int col, int row, const QString& text) {
        const QString old = lines.cell(col, row);
        rules.cellEntered(col, row);
        lines.setCell(col, row, text);
        return rules.cellLeft(col, row, old);
    };

    // Choosing an item leaves a quantity that is described as 1.00个, below one box of 12.
    type(part, 1, QStringLiteral("BOX"));
    EXPECT_EQ(lines.cell(desc, 1), QStringLiteral("1.00个"));
    type(qty, 1, QStringLiteral("30"));
    EXPECT_EQ(lines.cell(desc, 1), QStringLiteral("2.00箱6.00个"));
    type(part, 2, QStringLiteral("PLAIN"));
    type(qty, 2, QStringLiteral("-12"));
    EXPECT_EQ(lines.cell(desc, 2), QStringLiteral("-12.00个"));
    // Boxes and pieces do not add up: 2 boxes and -12 pieces give no total.
    EXPECT_EQ(totals.cell(desc, 1), QString());
    // The grid overload of TotalQtyDesc agrees with the totals row: "2.00箱…" and "-12.00个" start
    // with different units.
    EXPECT_EQ(TotalQtyDesc(lines, desc), QString());

    // Another item on a line that has a quantity describes it in the new item's units.
    type(part, 2, QStringLiteral("BIGMAIN"));
    // The -12 stays in the quantity cell and BIGMAIN's main unit is the box, so the same number
    // now reads as 12 boxes.
    EXPECT_EQ(lines.cell(desc, 2), QStringLiteral("-12.00箱"));

    // A quantity entered in several units shows the entry until the cell is left; then the
    // description is computed again and the amounts follow.
    const QString old = lines.cell(qty, 1);
    // 102 boxes × 12 + 6 pieces = 1230 pieces; the typed text becomes the description for now.
    rules.setQuantityByUnits(1, 1230, QStringLiteral("102箱6个"));
    EXPECT_EQ(lines.cell(qty, 1), QStringLiteral("1,230.00"));
    EXPECT_EQ(lines.cell(desc, 1), QStringLiteral("102箱6个"));
    // Leaving the cell must run the rules even though the new quantity was set from the dialog
    // rather than typed.
    EXPECT_TRUE(rules.cellLeft(qty, 1, old).ruleRan);
    EXPECT_EQ(lines.cell(desc, 1), QStringLiteral("102.00箱6.00个"));
    // 1230 × the selling price of 11.7 = 14,391.00.
    EXPECT_EQ(lines.value(QStringLiteral("ActualAmount"), 1), QStringLiteral("14,391.00"));
    // Both lines now start with boxes, so the total is 102 + (-12) = 90.00.
    EXPECT_EQ(totals.cell(desc, 1), QStringLiteral("90.00"));
}

TEST_F(QuantityRules, EntryGridShowsTheChainOfTheItem)
{
    PlainGrid grid = entryGrid();
    // The message is preset so the test can show that an unknown item does not write to it.
    QString message = QStringLiteral("untouched");
    EXPECT_EQ(qtylist::Load(dm, QStringLiteral("NOSUCH"), grid, &message), qtylist::LoadStatus::UnknownItem);
    EXPECT_EQ(message, QStringLiteral("untouched"));
    // An unknown item leaves the grid at its starting two rows.
    EXPECT_EQ(grid.rowCount(), 2);

    EXPECT_EQ(qtylist::Load(dm, QStringLiteral("PLAIN"), grid, &message), qtylist::LoadStatus::NoChain);
    // An item without a chain reports the nouomlist text with the part code filled in.
    EXPECT_EQ(message, FormatText(TextByKey(QStringLiteral("nouomlist")), {QStringLiteral("PLAIN")}));

    ASSERT_EQ(qtylist::Load(dm, QStringLiteral("CASE3"), grid, &message), qtylist::LoadStatus::Loaded);
    const QStringList expected[] = {
        {QStringLiteral("1"), QString(), QStringLiteral("箱"), QStringLiteral("10"), QString()},
        {QStringLiteral("2"), QString(), QStringLiteral("盒"), QStringLiteral("12"), QStringLiteral("*")},
        {QStringLiteral("3"), QString(), QStringLiteral("个"), QStringLiteral("1"), QString()},
    };
    // Row 0 plus one row per chain entry. Quantities start empty, and only the row flagged MainUOM
    // (盒) gets the "*".
    ASSERT_EQ(grid.rowCount(), 4);
    for (int row = 1; row <= 3; ++row)
        for (int col = 0; col < qtylist::ColumnCount; ++col)
            EXPECT_EQ(grid.cell(col, row), expected[row - 1].at(col)) << row << "," << col;

    // Codes are escaped; a rate with decimals is shown as stored.
    ASSERT_EQ(qtylist::Load(dm, QStringLiteral("Q\"1'\\"), grid, &message), qtylist::LoadStatus::Loaded);
    // Loading another item replaces the four rows of CASE3 rather than adding to them.
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(qtylist::ColRate, 1), QStringLiteral("2.5"));
}

TEST_F(QuantityRules, QuantitiesInSeveralUnitsConvertToTheMainUnit)
{
    // Rows are filled in chain order, largest unit first. Successful cases check the total in the
    // main unit and the description. Failed cases check the message and the cell to focus.
    // Examples: a BOX rate edited to 10 gives 2 × 10 + 6 = 26. CASE3 gives 1 box × 10 + 2 盒 + 6/12
    // = 12.5 盒. NOFLAG counts in pieces: 12 + 2 = 14.
    struct Case {
        const char* name;
        const char* part;
        QStringList typed;  // quantity per chain row
        QStringList rates;  // edited rates per row; empty entries keep the stored rate
        bool ok;
        double total;
        QString description;
        QString messageKey;
        int focusCol, focusRow;
    } cases[] = {
        {"box and pieces", "BOX", {QStringLiteral("2"), QStringLiteral("6")}, {}, true, 30,
         QStringLiteral("2箱6个"), {}, -1, -1},
        {"pieces only", "BOX", {QString(), QStringLiteral("6")}, {}, true, 6, QStringLiteral("6个"), {}, -1, -1},
        {"half a box", "BOX", {QStringLiteral("2.5"), QString()}, {}, true, 30, QStringLiteral("2.5箱"), {}, -1, -1},
        {"rate edited in the dialog", "BOX", {QStringLiteral("2"), QStringLiteral("6")}, {QStringLiteral("10")}, true,
         26, QStringLiteral("2箱6个"), {}, -1, -1},
        {"main unit is the larger one", "BIGMAIN", {QStringLiteral("2"), QStringLiteral("6")}, {}, true, 2.5,
         QStringLiteral("2箱6个"), {}, -1, -1},
        {"three units around the main one", "CASE3",
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("6")}, {}, true, 12.5,
         QStringLiteral("1箱2盒6个"), {}, -1, -1},
        {"no main unit flagged: the smallest counts", "NOFLAG", {QStringLiteral("1"), QStringLiteral("2")}, {}, true,
         14, QStringLiteral("1箱2个"), {}, -1, -1},
        {"typed with thousands", "BOX", {QString(), QStringLiteral("1,000")}, {}, true, 1000,
         QStringLiteral("1,000个"), {}, -1, -1},
        {"negative quantities", "BOX", {QStringLiteral("-1"), QStringLiteral("-2")}, {}, true, -14,
         QStringLiteral("-1箱-2个"), {}, -1, -1},
        {"nothing typed", "BOX", {QStringLiteral(" "), QString()}, {}, false, 0, {}, QStringLiteral("plsinputqty"),
         qtylist::ColQuantity, 1},
        {"zero rate on the way", "CASE3", {QString(), QString(), QStringLiteral("6")},
         {QString(), QStringLiteral("0")}, false, 0, {}, QStringLiteral("invalidtransrate"), qtylist::ColRate, 2},
        // A quantity that is no number is not left out of the total (and kept in the description).
        {"not a number", "BOX", {QStringLiteral("2"), QStringLiteral("1.2.3")}, {}, false, 0, {},
         QStringLiteral("qtynotnumber"), qtylist::ColQuantity, 2},
        {"a sign alone", "BOX", {QStringLiteral("-"), QStringLiteral("6")}, {}, false, 0, {},
         QStringLiteral("qtynotnumber"), qtylist::ColQuantity, 1},
        {"a decimal comma", "BOX", {QString(), QStringLiteral("1,5")}, {}, false, 0, {},
         QStringLiteral("qtynotnumber"), qtylist::ColQuantity, 2},
        {"zero rate not on the way", "BOX", {QString(), QStringLiteral("6")}, {QStringLiteral("0")}, true, 6,
         QStringLiteral("6个"), {}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainGrid grid = entryGrid();
        ASSERT_EQ(qtylist::Load(dm, QLatin1String(c.part), grid), qtylist::LoadStatus::Loaded);
        for (int i = 0; i < c.typed.size(); ++i)
            grid.setCell(qtylist::ColQuantity, 1 + i, c.typed.at(i));
        // An empty rate entry keeps the rate Load read from uomtrans.
        for (int i = 0; i < c.rates.size(); ++i)
            if (!c.rates.at(i).isEmpty())
                grid.setCell(qtylist::ColRate, 1 + i, c.rates.at(i));

        // Accept reads only the grid, so the dialog result can be checked without the database.
        const qtylist::Result result = qtylist::Accept(grid);
        EXPECT_EQ(result.ok, c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(result.total, c.total);
            // The description keeps the entries as typed, such as "1,000个" or "2.5箱", without
            // applying the decimals setting.
            EXPECT_EQ(result.description, c.description);
        } else {
            // A failure message is the text under its key. Focus points at the offending cell, for
            // example the zero rate in row 2 of CASE3, which the 6 pieces in row 3 must pass
            // through to reach 盒.
            EXPECT_EQ(result.message, TextByKey(c.messageKey));
            EXPECT_EQ(result.focusCol, c.focusCol);
            EXPECT_EQ(result.focusRow, c.focusRow);
        }
    }
}

// The description total adds the leading numbers only while every description starts with the
// same unit; mixed units would add boxes to pieces.
TEST(QuantityDescriptionTotal, AddsLeadingNumbersOfOneUnitOnly)
{
    // Totals are formatted with two decimals, including 0.00 when every description is empty. An
    // empty text means the units did not match.
    const struct {
        const char* what;
        QStringList descriptions;
        QString total;
    } cases[] = {
        {"one unit", {QStringLiteral("2.00箱6.00个"), QStringLiteral("3.00箱"), QStringLiteral("-1.00箱")}, QStringLiteral("4.00")},
        {"empty lines skipped", {QStringLiteral("2.00箱"), QString(), QStringLiteral("  ")}, QStringLiteral("2.00")},
        {"no descriptions", {QString(), QString()}, QStringLiteral("0.00")},
        {"boxes and pieces", {QStringLiteral("1.00箱"), QStringLiteral("50.00个"), QStringLiteral("20.00个")}, QString()},
        {"a bare number counts as its own unit", {QStringLiteral("5"), QStringLiteral("2.00箱")}, QString()},
        {"bare numbers", {QStringLiteral("5"), QStringLiteral("2.5")}, QStringLiteral("7.50")},
    };
    // "one unit" adds 2 + 3 - 1 = 4.00, and "bare numbers" adds 5 + 2.5 = 7.50.
    for (const auto& c : cases)
        EXPECT_EQ(TotalQtyDesc(c.descriptions), c.total) << c.what;
}
