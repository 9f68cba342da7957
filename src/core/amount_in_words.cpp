#include "core/amount_in_words.h"

#include "core/number_text.h"
#include "core/texts.h"

#include <cmath>

namespace {

// The words of one language, looked up once per call.
struct Words {
    QString digits;  // 1 … 9
    QString ten, hundred, thousand, tenThousand, hundredMillion;
    QString zero;

    Words()
    {
        digits = TextByKey(QStringLiteral("szdx"));
        // The place text names the places from the currency unit up: 元拾佰仟万拾佰仟亿…
        const QString places = TextByKey(QStringLiteral("rmbdx"));
        auto place = [&places](int i, const QString& fallback) {
            return places.size() >= i ? places.mid(i - 1, 1) : fallback;
        };
        ten = place(2, QStringLiteral("拾"));
        hundred = place(3, QStringLiteral("佰"));
        thousand = place(4, QStringLiteral("仟"));
        tenThousand = place(5, TextByKey(QStringLiteral("wan")));
        hundredMillion = place(9, QStringLiteral("亿"));
        zero = TextByKey(QStringLiteral("lin"));
    }
    QString digit(QChar d) const { return digits.mid(d.digitValue() - 1, 1); }
};

QString withoutLeadingZeros(QStringView digits)
{
    qsizetype i = 0;
    while (i < digits.size() && digits.at(i) == u'0')
        ++i;
    return digits.sliced(i).toString();
}

// Up to four digits without leading zeros: 仟佰拾 places, one zero word for a run of inner zeros,
// trailing zeros silent (1001 壹仟零壹, 1010 壹仟零壹拾, 1100 壹仟壹佰).
QString group(const QString& digits, const Words& w)
{
    const QString units[] = {QString(), w.ten, w.hundred, w.thousand};
    QString out;
    bool pendingZero = false;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const QChar d = digits.at(i);
        const qsizetype place = digits.size() - 1 - i;
        if (d == u'0') {
            pendingZero = !out.isEmpty();
            continue;
        }
        if (pendingZero)
            out += w.zero;
        pendingZero = false;
        out += w.digit(d) + units[place];
    }
    return out;
}

// A whole number (decimal digits, no leading zeros, not empty) in words: groups of four digits
// under 万, and 亿 for every eight digits, with one zero word where a group or place is skipped.
QString number(const QString& digits, const Words& w)
{
    const qsizetype n = digits.size();
    QString high, unit, low;
    if (n > 8) {
        high = digits.left(n - 8);
        unit = w.hundredMillion;
        low = digits.right(8);
    } else if (n > 4) {
        high = digits.left(n - 4);
        unit = w.tenThousand;
        low = digits.right(4);
    } else {
        return group(digits, w);
    }
    QString out = (n > 8 ? number(high, w) : group(high, w)) + unit;
    const QString rest = withoutLeadingZeros(low);
    if (rest.isEmpty())
        return out;
    if (rest.size() < low.size())
        out += w.zero;  // 10005 壹万零伍, 100000001 壹亿零壹
    return out + number(rest, w);
}

}  // namespace

QString AmountInWords(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    const Words w;
    // Whole part and cents both come from the amount rounded to cents, so 0.995 is 1 yuan and not
    // 0 yuan 100 cents. The whole part stays decimal text: any size works.
    const QString rounded = FormatSQLFloat(std::fabs(amount), 2);
    const QString whole = withoutLeadingZeros(rounded.section(u'.', 0, 0));
    const QString cents = rounded.right(2);

    QString result = (whole.isEmpty() ? QString() : number(whole, w)) + TextByKey(QStringLiteral("yuan"));
    if (cents == QLatin1String("00")) {
        result += TextByKey(QStringLiteral("zheng"));
    } else {
        result += cents.at(0) != u'0' ? w.digit(cents.at(0)) + TextByKey(QStringLiteral("jiao")) : w.zero;
        result += cents.at(1) != u'0' ? w.digit(cents.at(1)) + TextByKey(QStringLiteral("feng"))
                                      : TextByKey(QStringLiteral("zheng"));
    }
    if (amount < 0 && rounded != QLatin1String("0.00"))
        result = TextByKey(QStringLiteral("fu")) + result;
    return result;
}
