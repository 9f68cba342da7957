#include "core/amount_in_words.h"

#include "core/number_text.h"
#include "core/texts.h"

#include <cmath>

namespace {

// The place character of the digit at `place` (1 = the currency unit, 2 tens, ...). Past the end
// of the language's place text the names repeat every eight places (万拾佰仟亿拾佰仟 in Chinese:
// place 21 is 万 again, 25 亿), so the place is moved back by eight until it falls inside the
// text; a text shorter than that cycle gives its last character.
QString PlaceWord(const QString& places, qsizetype place)
{
    if (places.isEmpty())
        return QString();
    while (place > places.size() && place > 12)
        place -= 8;
    return place <= places.size() ? places.mid(place - 1, 1) : places.right(1);
}

QString DigitWord(const QString& digits, QChar digit)
{
    return digits.mid(digit.digitValue() - 1, 1);
}

}  // namespace

QString AmountInWords(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    const QString places = TextByKey(QStringLiteral("rmbdx"));
    const QString digitWords = TextByKey(QStringLiteral("szdx"));
    const QString yuan = TextByKey(QStringLiteral("yuan"));
    const QString wanYuan = TextByKey(QStringLiteral("wy"));
    const QString wan = TextByKey(QStringLiteral("wan"));
    const QString lin = TextByKey(QStringLiteral("lin"));

    // Whole part and cents both come from the amount rounded to cents, so 0.995 is 1 yuan and not
    // 0 yuan 100 cents. The whole part stays decimal text: any size works.
    const QString rounded = FormatSQLFloat(std::fabs(amount), 2);
    const QString whole = rounded.section(u'.', 0, 0);
    const QString cents = rounded.right(2);
    const qsizetype n = whole.size();

    QString result;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype place = n - i;
        if (QStringView(whole).sliced(i).count(u'0') == n - i) {
            result += place < 5 ? yuan : wanYuan;
            break;
        }
        const QChar digit = whole.at(i);
        if (digit != u'0')
            result += DigitWord(digitWords, digit) + PlaceWord(places, place);
        else
            result += place == 5 ? wan : lin;
    }
    const QString linLin = TextByKey(QStringLiteral("linlin"));
    if (!linLin.isEmpty())
        result.replace(linLin, lin);

    if (cents == QLatin1String("00")) {
        result += TextByKey(QStringLiteral("zheng"));
    } else {
        result += cents.at(0) != u'0' ? DigitWord(digitWords, cents.at(0)) + TextByKey(QStringLiteral("jiao")) : lin;
        result += cents.at(1) != u'0' ? DigitWord(digitWords, cents.at(1)) + TextByKey(QStringLiteral("feng"))
                                      : TextByKey(QStringLiteral("zheng"));
    }
    if (amount < 0 && rounded != QLatin1String("0.00"))
        result = TextByKey(QStringLiteral("fu")) + result;
    return result;
}
