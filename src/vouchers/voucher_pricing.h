#pragma once
// The rules of the delivery-note line grid: the price an item gets when it is entered, and the
// arithmetic that keeps quantity, prices, discount, tax and amounts of a line consistent when one
// of them is edited or when the note's exchange rate or tax rate changes; the totals row under
// the grid and the row numbers.
//
// Everything works on a CellGrid: the window's string grid and a plain in-memory grid behave
// alike. Values live as display texts in the cells; every step reads the cells it needs, computes
// in floating point and writes its result formatted with the configured decimals before the next
// step reads it again, so the rounding of one step carries into the next exactly as the user
// sees it. Columns are found by their field names.
#include "core/cell_grid.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDM;

// Where the tax rate of a line comes from: the note's header (one rate for every line) or a
// TaxRate column of the line itself.
enum class TaxRateLayout { Header, PerLine };

// The kinds of numbers shown in voucher grids, each with its own configured decimals.
enum class NumberKind { Quantity, QtyDesc, Price, Amount, DiscountRate, Size, Weight, ExchangeRate };
// The decimals of a kind from the current options (stock.ini [format]).
int DecimalsOf(NumberKind kind);
// `value` as the grid shows it: rounded to the kind's decimals, "," between thousands.
QString FormatNumber(double value, NumberKind kind);

// Field names of the delivery-note line grid, in column order (34 columns for the header layout,
// 35 with the per-line TaxRate column after QtyDesc). Column 0 holds the row number and, before
// it, the promotion mark "*"; it has no field name.
QStringList DeliveryNoteLineFields(TaxRateLayout layout);

// A column of the totals row: the line column it sums, its own field name, its decimals.
struct TotalColumn {
    QString lineField;
    QString totalField;
    NumberKind kind;
};
// Every line field that has a total, with its totals field name (the totals grid gives the
// column under each of these line columns that field name).
const QList<TotalColumn>& TotalColumns();

// Writes 1, 2, 3 ... into column 0 of every data row. A promotion mark "*" before the number stays.
void RenumberRows(CellGrid& lines);

// Fills the totals row (the first data row of `totals`, which has the line grid's columns): under
// every line column listed in TotalColumns the sum of the line cells as written (rounded), under
// QtyDesc the sum of the leading numbers of the descriptions, and under the part number the text
// `Total` with the number of data rows in parentheses.
void RecalcTotals(const CellGrid& lines, CellGrid& totals);

// What a rule did, for the window to follow up.
struct LineRuleResult {
    bool ruleRan = false;       // the cell had changed and the rule of its column ran
    bool itemEntered = false;   // an item now fills the row
    bool beep = false;          // no item could be found or chosen for the typed text
    bool promotion = false;     // the price came from a quantity promotion; the row is marked "*"
    bool rowAppended = false;   // an empty row was added after the last one
    QString partNumber;         // the part-number cell after item entry (the window's OldCellValue)
    QString error;              // a database error to show the user; empty when none
};

class VoucherLineRules {
public:
    // Chooses the item for a typed text that is no part number (the item picker with that text as
    // search); returns the chosen part number, or empty when nothing was chosen.
    using ItemPicker = std::function<QString(const QString& searchText)>;

    // `dm` may be null: then no item, price or quantity description is looked up, and only the
    // arithmetic runs.
    VoucherLineRules(CellGrid& lines, TaxRateLayout layout, TDM* dm = nullptr);

    // The totals row to keep up to date after every rule; none when null.
    void setTotalsGrid(CellGrid* totals) { m_totals = totals; }
    void setItemPicker(ItemPicker picker) { m_picker = std::move(picker); }
    // Finds the columns again (after the grid's columns were rebuilt).
    void resolveColumns();

    // Header values the rules use. Setting them recomputes nothing; the *Changed operations do.
    void setTaxRate(double rate) { m_taxRate = rate; }  // header layout only
    void setExchangeRate(double rate) { m_exchangeRate = rate; }
    void setCustomerNo(const QString& customerNo) { m_customerNo = customerNo; }
    void setWayOfSale(const QString& wayOfSale) { m_wayOfSale = wayOfSale; }
    // Reverse discount (bdrat): rate cells hold the part taken off instead of the part charged.
    // The mode is the setting's when the rules are made and stays so: a window keeps reading and
    // writing its rate cells in the mode it was opened with until it is opened again.
    bool reverseDiscount() const { return m_reverseDiscount; }
    double taxRate() const { return m_taxRate; }
    double exchangeRate() const { return m_exchangeRate; }
    TaxRateLayout layout() const { return m_layout; }

    // The tax rate of a line as a fraction: the header's, or the line's TaxRate cell read with
    // full precision.
    double lineTaxRate(int row) const;

    // The part-number cell of `row` holds a new, non-empty text: the item is looked up (through
    // the picker when the text is no part number), its attributes fill the line, the price comes
    // from the first source that has one (promotion for the way of sale and quantity, the
    // customer's price, the price for the way of sale, the selling price), and the amounts, size
    // and weight totals follow. An empty row is appended after the last row; rows are renumbered.
    LineRuleResult itemEntered(int row);

    // The user leaves cell (col, row); `oldCellValue` is its text when it was entered. Numeric
    // cells are rewritten with their decimals; when the trimmed text differs from oldCellValue
    // the rule of the column runs and the totals are recomputed.
    LineRuleResult cellLeft(int col, int row, const QString& oldCellValue);

    // The user enters cell (col, row): a numeric cell loses its thousands separators so that a
    // plain number is edited.
    void cellEntered(int col, int row);
    // False for the columns the current operator may not select (NoEditSalePrice: the prices and
    // the amounts without and with tax; NoEditDR: discount rate, its description, discount amount).
    bool canSelectColumn(int col) const;
    // True for the columns whose editor accepts only number keys.
    bool isNumberColumn(int col) const;
    // Keys such a column accepts: digits, "+", "-", "E", "e" and the decimal separator.
    static bool isNumberKey(QChar c);

    // A quantity entered in several units: the total (main unit) into the quantity cell and the
    // description beside it. The quantity rule runs when the cell is left.
    void setQuantityByUnits(int row, double total, const QString& description);

    // The header's exchange rate changed: every line priced in foreign currency is priced anew.
    void exchangeRateChanged(double rate);
    // The header's tax rate changed (header layout): every line follows, keeping the price with
    // tax (CalcTaxBy 0) or the price without tax (CalcTaxBy 1).
    void taxRateChanged(double rate);
    // The TaxRate cell of one line changed (per-line layout): that line follows as above.
    void lineTaxRateChanged(int row);

    // The totals row, when a totals grid is set.
    void recalcTotals();

private:
    struct Columns {
        int rowNumber = 0;
        int partNumber = 1, name = -1, specification = -1, description1 = -1, description2 = -1, description3 = -1;
        int cSize = -1, bSize = -1, grossWeight = -1, netWeight = -1, producingArea = -1, unit = -1;
        int quantity = -1, qtyDesc = -1, taxRate = -1;
        int fcPrice = -1, price = -1, noTaxPrice = -1, dr = -1, drDesc = -1, discount = -1;
        int noTaxAmount = -1, tax = -1, amount = -1;
        int tcSize = -1, tbSize = -1, tGrossWeight = -1, tNetWeight = -1;
    };
    enum class PriceSource { None, Promotion, Customer, WayOfSale, SellingPrice };

    double num(int col, int row) const;
    void put(int col, int row, double value, NumberKind kind);
    bool isDataRow(int row) const;

    // Looks the promotion up for the line's quantity; true with both prices when one applies.
    bool findPromotion(const QString& partNumber, double quantity, double* fcPrice, double* price);
    // Writes a found price into the line; returns the price with tax the amounts start from.
    double applyPrice(int row, double fcPrice, double price, bool foreignCurrency);
    void markPromotion(int row);
    QString describeQuantity(const QString& partNumber, double quantity, QString* error);

    // The line follows its price without tax (N): P, M, T, A.
    void followNoTaxPrice(int row);
    // The line follows its price with tax (P): N, M, T, A.
    void followTaxPrice(int row);
    // M, T, A after a change of the discount.
    void followDiscount(int row);
    void followTaxRate(int row);
    void quantityChanged(int row, LineRuleResult* result);

    CellGrid& m_grid;
    CellGrid* m_totals = nullptr;
    TDM* m_dm = nullptr;
    TaxRateLayout m_layout;
    ItemPicker m_picker;
    Columns m_cols;
    double m_taxRate = 0;
    double m_exchangeRate = 0;
    QString m_customerNo;
    QString m_wayOfSale;
    bool m_reverseDiscount = false;
};
