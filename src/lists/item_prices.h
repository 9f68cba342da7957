#pragma once
// How the purchase price, the selling price (tax included), the profit rate (percent of the
// price without tax) and the tax rate (a fraction) of an item follow from one another, and how a
// quantity promotion's price and discount do. Pure arithmetic: the editor and its grids call it
// when a box or cell is left, and every result it cannot give is said in words instead of a
// price that would be wrong.
#include <QString>

#include <optional>

struct PriceResult {
    std::optional<double> value;
    QString reason;  // the operator's text when there is no value
    bool ok() const { return value.has_value(); }
};

// selling = purchase / (1 - profit/100) * (1 + tax). A profit of 100 or more has no selling
// price (the price would be infinite or negative): no value, with the reason.
PriceResult SellingFromProfit(double purchase, double profitRate, double taxRate);
// profit = (1 - purchase / (selling / (1 + tax))) * 100, to two decimals with a tie going to the
// even digit. No value for a selling price of 0 or a tax of -100 % or less.
PriceResult ProfitFromSelling(double selling, double purchase, double taxRate);

// A promotion's discount from its price against the item's selling price: the part taken off
// (100 - price/selling*100) when the reverse-discount switch is on, else the part paid
// (price/selling*100); two decimals. No value for a selling price of 0.
PriceResult PromotionDiscount(double price, double selling, bool reverseDiscount);
// The promotion's price from its discount: selling*(1 - discount/100) with the switch on, else
// selling*discount/100; two decimals.
double PromotionPrice(double discount, double selling, bool reverseDiscount);

// The discount as stored (the part paid) from the one shown, and back: the switch turns one into
// 100 minus the other.
double StoredDiscount(double shown, bool reverseDiscount);
double ShownDiscount(double stored, bool reverseDiscount);

// Rounds to `decimals` places, a tie going to the even digit (0.125 → 0.12, 0.135 → 0.14).
double RoundHalfEven(double value, int decimals);
