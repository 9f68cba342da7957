#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// A finite double as exact decimal text: the shortest digits that read back as the same double
// (so 2.675 is "2675" with exponent 0, not 2.67499999...), which is what users typed and what
// rounding must work on.
struct DecimalText {
    bool negative = false;
    std::string digits;  // no leading zeros except the single "0" of zero
    int exponent = 0;    // the first digit's place: value = d.ddd × 10^exponent
};

// The digits of `value` in scientific form: the shortest that read back as the same double, or
// `significant` digits (trailing zeros dropped) when given.
DecimalText Digits(double value, int significant = 0)
{
    char buffer[64];
    const auto [end, ec] = significant > 0
                               ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, significant - 1)
                               : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    DecimalText d;
    if (ec != std::errc())
        return d;
    const char* p = buffer;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            d.digits += *p;
    if (p < end && *p == 'e')
        std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, d.exponent);
    while (significant > 0 && d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

DecimalText Shortest(double value)
{
    return Digits(value);
}

// A double holds 15 significant decimal digits reliably; digits beyond them in the shortest text
// are the error of the binary arithmetic that computed the value (9.25 × 0.06 is
// 0.5549999999999999 in binary, 0.009 × 15 is 0.13499999999999998). For rounding, such a value
// is taken to 15 significant digits first, so a computed half is rounded as the half it stands
// for. Only when that 15th digit lies beyond the place being rounded to: a large amount
// keeps the digits it shows.
DecimalText RoundingDigits(double value, int decimals)
{
    const DecimalText d = Shortest(value);
    constexpr int kReliable = 15;
    // The place of the 15th significant digit after the decimal point.
    if (static_cast<int>(d.digits.size()) <= kReliable || kReliable - 1 - d.exponent <= decimals)
        return d;
    // The error of a computation sits in the last digits of a value that has few of its own
    // (0.555 as 0.5549999999999999); a value that keeps more than ten digits at 15 has digits of
    // its own down there (12345678.12499999, a stored decimal), which count as they are.
    constexpr int kOwnDigits = 10;
    const DecimalText reliable = Digits(value, kReliable);
    return static_cast<int>(reliable.digits.size()) <= kOwnDigits ? reliable : d;
}

// Whole and fraction digits of |value| rounded half away from zero to `decimals` places.
void RoundedParts(double value, int decimals, bool* negative, std::string* whole, std::string* fraction)
{
    const DecimalText d = RoundingDigits(value, decimals);
    const int length = static_cast<int>(d.digits.size());
    if (d.exponent >= 0) {
        *whole = d.digits.substr(0, static_cast<size_t>(std::min(length, d.exponent + 1)));
        whole->append(static_cast<size_t>(std::max(0, d.exponent + 1 - length)), '0');
        *fraction = length > d.exponent + 1 ? d.digits.substr(static_cast<size_t>(d.exponent + 1)) : std::string();
    } else {
        *whole = "0";
        *fraction = std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    }
    bool roundUp = false;
    if (static_cast<int>(fraction->size()) > decimals) {
        roundUp = (*fraction)[static_cast<size_t>(decimals)] >= '5';
        fraction->resize(static_cast<size_t>(decimals));
    } else {
        fraction->append(static_cast<size_t>(decimals) - fraction->size(), '0');
    }
    if (roundUp) {
        std::string all = *whole + *fraction;
        int i = static_cast<int>(all.size()) - 1;
        for (; i >= 0 && all[static_cast<size_t>(i)] == '9'; --i)
            all[static_cast<size_t>(i)] = '0';
        if (i >= 0)
            ++all[static_cast<size_t>(i)];
        else
            all.insert(all.begin(), '1');
        *whole = all.substr(0, all.size() - static_cast<size_t>(decimals));
        *fraction = all.substr(all.size() - static_cast<size_t>(decimals));
    }
    // A value that rounds to zero is shown without a sign ("0.00", not "-0.00").
    const bool zero = whole->find_first_not_of('0') == std::string::npos
                      && fraction->find_first_not_of('0') == std::string::npos;
    *negative = d.negative && !zero;
}

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

QString FixedText(double value, int decimals, bool grouped)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    decimals = std::clamp(decimals, 0, 400);
    bool negative = false;
    std::string whole, fraction;
    RoundedParts(value, decimals, &negative, &whole, &fraction);
    std::string out;
    if (negative)
        out += '-';
    if (grouped) {
        for (size_t i = 0; i < whole.size(); ++i) {
            if (i > 0 && (whole.size() - i) % 3 == 0)
                out += ',';
            out += whole[i];
        }
    } else {
        out += whole;
    }
    if (decimals > 0)
        out += '.' + fraction;
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Converts text in the program's format: an optional sign, digits with an optional "." and an
// optional exponent ("-12", "+3.5", ".5", "1e3"); the whole text must be the number.
bool ConvertProgramNumber(QStringView text, double* result)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const qsizetype start = i;
    qsizetype digits = 0;
    while (i < n && IsAsciiDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && IsAsciiDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < n && IsAsciiDigit(text[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    const QByteArray ascii = text.sliced(start).toLatin1();
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.constData() + ascii.size() || !std::isfinite(value))
        return false;
    *result = negative ? -value : value;
    return true;
}

// "1,234,567" style grouping of the whole part: the first group has 1-3 digits, every later one 3.
bool ValidGrouping(QStringView whole)
{
    const QList<QStringView> groups = whole.split(u',');
    if (groups.size() == 1)
        return true;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const qsizetype len = groups[g].size();
        if (g == 0 ? (len < 1 || len > 3) : len != 3)
            return false;
    }
    return true;
}

}  // namespace

QString FormatFloat(double value, int decimals)
{
    return FixedText(value, decimals, true);
}

QString FormatSQLFloat(double value, int decimals)
{
    return FixedText(value, decimals, false);
}

QString ShortestNumberText(double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (value == 0)
        return QStringLiteral("0");
    // The shortest digits laid out without an exponent: an item code 100000 must not become
    // "1e+05". They come from the scientific form because the fixed one writes a large double's
    // exact value (1e23 would be 99999999999999991611392).
    const DecimalText d = Shortest(value);
    const int length = static_cast<int>(d.digits.size());
    std::string out = d.negative ? "-" : "";
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.exponent - 1), '0');
        out += d.digits;
    } else if (d.exponent + 1 >= length) {
        out += d.digits;
        out.append(static_cast<size_t>(d.exponent + 1 - length), '0');
    } else {
        out += d.digits.substr(0, static_cast<size_t>(d.exponent + 1)) + '.' + d.digits.substr(static_cast<size_t>(d.exponent + 1));
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

double ParseNumberLenient(const QString& text, bool* ok)
{
    // Blanks (also the no-break spaces of some desktops' number formats) are ignored anywhere.
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            compact += c;
    double value = 0;
    bool good = false;
    QStringView view(compact);
    qsizetype signLength = !view.isEmpty() && (view[0] == u'+' || view[0] == u'-') ? 1 : 0;
    qsizetype wholeEnd = signLength;
    while (wholeEnd < view.size() && (IsAsciiDigit(view[wholeEnd]) || view[wholeEnd] == u','))
        ++wholeEnd;
    // Thousands separators only inside the whole part, in their proper places.
    if (!view.sliced(wholeEnd).contains(u',') && ValidGrouping(view.sliced(signLength, wholeEnd - signLength))) {
        QString plain = compact;
        plain.remove(u',');
        good = ConvertProgramNumber(plain, &value);
    }
    if (ok)
        *ok = good;
    return good ? value : 0;
}

QString FormatSQLDate(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString FormatSQLDateTime(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
}

QDateTime ParseSQLDateTime(const QString& text)
{
    const QString t = text.trimmed();
    const QString datePart = t.section(u' ', 0, 0);
    const QDate date = QDate::fromString(datePart, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return QDateTime();
    const QString timePart = t.section(u' ', 1).trimmed();
    if (timePart.isEmpty())
        return QDateTime(date, QTime(0, 0));
    // "H" reads one or two digits, so "8:05:09" and "08:05:09" both work; fractions of a second
    // (DATETIME(n) columns) are accepted too.
    QTime time = QTime::fromString(timePart, QStringLiteral("H:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(timePart, QStringLiteral("H:mm:ss.z"));
    if (!time.isValid())
        time = QTime::fromString(timePart, QStringLiteral("H:mm"));
    return time.isValid() ? QDateTime(date, time) : QDateTime();
}

QString NumberText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (IsAsciiDigit(c) || c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == u'.')
            out += c;
    return out;
}

double TextToNumber(const QString& text)
{
    double value = 0;
    if (!ConvertProgramNumber(NumberText(text), &value))
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid number");
    return value;
}

double TextToNumberDef(const QString& text, double def)
{
    double value = 0;
    return ConvertProgramNumber(NumberText(text), &value) ? value : def;
}

bool IsNumberText(const QString& text)
{
    for (const QChar c : text)
        if (!IsAsciiDigit(c) && c != u'+' && c != u'-' && c != u',' && c != u'.')
            return false;
    double value = 0;
    return ConvertProgramNumber(NumberText(text), &value);
}

bool IsDigitsOnly(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text)
        if (!IsAsciiDigit(c))
            return false;
    return true;
}

qsizetype LeadingNumberLength(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && (IsAsciiDigit(text[n]) || text[n] == u'-' || text[n] == u'.'))
        ++n;
    return n;
}

double LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    double value = 0;
    return ConvertProgramNumber(QStringView(t).first(LeadingNumberLength(t)), &value) ? value : 0;
}

QStringList SplitString(const QString& text, const QString& separator)
{
    QStringList parts;
    if (separator.isEmpty()) {
        if (!text.isEmpty())
            parts << text;
        return parts;
    }
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, from)) {
        parts << text.mid(from, at - from);
        from = at + separator.size();
    }
    if (from < text.size())
        parts << text.mid(from);
    return parts;
}

QString GetArrayItem(const QStringList& items, int index, const QString& current)
{
    return index >= 0 && index < items.size() ? items.at(index) : current;
}

QDateTime CombineDateTime(const QDate& date, const QTime& time)
{
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

QString FileVersionText()
{
    // The build's version "major.minor.patch" with a build number of 0.
    const QStringList parts = QStringLiteral(SONGDA_VERSION).split(u'.');
    QStringList numbers;
    for (int i = 0; i < 4; ++i)
        numbers << QString::number(i < parts.size() ? parts.at(i).toInt() : 0);
    return numbers.join(u'.');
}
