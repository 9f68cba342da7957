/*
 * Converts between an item's purchase price, selling price, profit rate and tax, and between a
 * promotion's price and discount, rounding results half-even. Example: SellingFromProfit(80, 20,
 * 0.13) gives 80/0.8*1.13 = 113, and ProfitFromSelling(113, 80, 0.13) gives back 20.
 */
#include "lists/item_prices.h"

#include "core/texts.h"

#include <cmath>

double RoundHalfEven(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The scaled value is taken to 9 significant places first, so that 0.125 stored as
    // 0.12499999… still counts as a tie.
    const double scaled = std::round(value * scale * 1e6) / 1e6;
    const double floorPart = std::floor(scaled);
    const double diff = scaled - floorPart;
    double rounded;
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 because
    // fmod(-3, 2) is -1.
    if (std::abs(diff - 0.5) < 1e-9)
        rounded = std::fmod(floorPart, 2.0) == 0.0 ? floorPart : floorPart + 1.0;
    else
        rounded = std::round(scaled);
    return rounded / scale;
}

PriceResult SellingFromProfit(double purchase, double profitRate, double taxRate)
{
    if (profitRate >= 100.0)
        return {std::nullopt, TextByKey(QStringLiteral("ProfitRateTooHigh"))};
    return {purchase / (1.0 - profitRate / 100.0) * (1.0 + taxRate), {}};
}

PriceResult ProfitFromSelling(double selling, double purchase, double taxRate)
{
    // The division by zero is refused before it is made.
    if (selling == 0.0 || taxRate <= -1.0)
        return {std::nullopt, TextByKey(QStringLiteral("SellingPriceZero"))};
    return {RoundHalfEven((1.0 - purchase / (selling / (1.0 + taxRate))) * 100.0, 2), {}};
}

PriceResult PromotionDiscount(double price, double selling, bool reverseDiscount)
{
    if (selling == 0.0)
        return {std::nullopt, TextByKey(QStringLiteral("SellingPriceZero"))};
    // Part paid as a percent: a price of 90 against a selling price of 120 gives 75, or 25 with
    // the switch on.
    const double paid = price / selling * 100.0;
    return {RoundHalfEven(reverseDiscount ? 100.0 - paid : paid, 2), {}};
}

double PromotionPrice(double discount, double selling, bool reverseDiscount)
{
    return RoundHalfEven(reverseDiscount ? selling * (1.0 - discount / 100.0) : selling * discount / 100.0, 2);
}

double StoredDiscount(double shown, bool reverseDiscount)
{
    return reverseDiscount ? 100.0 - shown : shown;
}

double ShownDiscount(double stored, bool reverseDiscount)
{
    return reverseDiscount ? 100.0 - stored : stored;
}
