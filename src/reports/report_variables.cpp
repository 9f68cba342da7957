/*
 * Turns data and variables into report text. TableReportData holds named columns with rows of
 * values, looked up by column name or alias without regard to case. expandText scans a text for
 * bracket expressions, has parseExpression split each body into a source and a field, and asks a
 * caller-supplied resolver for its value. Resolved values go through formatValue, which applies
 * the Number or Date format when the value converts and general text otherwise; unresolved
 * expressions stay as written. mentions uses the same bracket scan to tell whether a text refers
 * to a name.
 */
#include "reports/report_variables.h"

#include "core/number_text.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace reports {

TableReportData::TableReportData(QString name, QStringList columns)
    : m_name(std::move(name)), m_columns(std::move(columns))
{
}

void TableReportData::addRow(QList<QVariant> values)
{
    // Short rows are padded with invalid values and long ones are cut, so every row holds exactly
    // one value per column, which field() relies on when it indexes by column.
    values.resize(m_columns.size());
    m_rows.append(std::move(values));
}

int TableReportData::column(const QString& name) const
{
    // Column names are searched before aliases, so a column's name wins over an equal alias of
    // another column; aliases beyond the column count are not consulted.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < m_aliases.size() && i < m_columns.size(); ++i) {
        if (!m_aliases[i].isEmpty() && m_aliases[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant TableReportData::field(int row, const QString& name) const
{
    const int c = column(name);
    if (c < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row][c];
}

VariableLookup textVariables(std::function<QString(const QString& name)> lookup)
{
    // The wrapper always returns a value and never nullopt, so every name resolves to whatever
    // text the lookup returns; the context is not used.
    return [lookup = std::move(lookup)](const QString& name, const VariableContext&) -> std::optional<QVariant> {
        return QVariant(lookup(name));
    };
}

Expression parseExpression(const QString& inner)
{
    const QString s = inner.trimmed();
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    // The text is split at the first dot. "Orders.Total" gives source "Orders" and field "Total",
    // and "a.b.c" gives "a" and "b.c". A body with no dot, or a dot first or last, has no source
    // and the whole trimmed text as the name.
    if (dot <= 0 || dot == s.size() - 1)
        return {{}, s};
    QString field = s.mid(dot + 1).trimmed();
    // A quoted field loses its quotes: Orders."Unit price" gives the field "Unit price".
    if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
        field = field.mid(1, field.size() - 2);
    return {s.left(dot).trimmed(), field};
}

namespace {

bool isNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

std::optional<double> toNumber(const QVariant& v)
{
    if (isNumberType(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        QString s = v.toString().trimmed();
        // Commas are removed before parsing, so "1,234.5" reads as 1234.5.
        s.remove(QLatin1Char(','));
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

QString generalNumber(double d)
{
    if (!std::isfinite(d))
        return QString::number(d);
    // Whole numbers below 1e15 print without decimals, so 3.0 gives "3". Others print with six
    // decimals and then lose trailing zeros: 2.5 becomes "2.500000" and then "2.5".
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    QString s = QString::number(d, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString groupThousands(const QString& fixed)
{
    qsizetype start = fixed.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype end = fixed.indexOf(QLatin1Char('.'));
    if (end < 0)
        end = fixed.size();
    QString out = fixed;
    // Commas are inserted from the right so earlier indices stay valid. "-1234567.89" has start 1
    // and end 8, gets commas at 5 and then 2, and gives "-1,234,567.89".
    for (qsizetype i = end - 3; i > start; i -= 3)
        out.insert(i, QLatin1Char(','));
    return out;
}

std::optional<QDateTime> toDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // An ISO date-time is tried first, then the program's SQL form, then a bare ISO date taken
        // at the start of that day.
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = ParseSQLDateTime(s); // the program's own "yyyy-MM-dd H:mm:ss", also before 10 o'clock
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                dt = d.startOfDay();
        }
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

QString generalText(const QVariant& value)
{
    // Invalid and null values print as nothing.
    if (!value.isValid() || value.isNull())
        return {};
    if (isNumberType(value))
        return generalNumber(value.toDouble());
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

} // namespace

QString formatValue(const QVariant& value, const ValueFormat& format)
{
    switch (format.kind) {
    case ValueFormat::Kind::General:
        break;
    case ValueFormat::Kind::Number:
        // A value that does not convert falls through to general text, so a Number format applied
        // to "abc" prints "abc".
        if (const auto d = toNumber(value)) {
            // Rounded on the decimal digits, as the program shows every amount ("1.005" is
            // "1.01" like in the note, not "1.00" from the binary value below it); no "-0.00".
            const QString fixed = FormatSQLFloat(*d, format.decimals);
            // A zero is recognised from the rounded text, which hides it when it has no digit from
            // 1 to 9, as in "0.00".
            if (format.hideZero && std::isfinite(*d) && std::none_of(fixed.begin(), fixed.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
                return {};
            return format.thousands ? groupThousands(fixed) : fixed;
        }
        break;
    case ValueFormat::Kind::Date:
    case ValueFormat::Kind::DateTime:
        if (const auto dt = toDateTime(value)) {
            QString pattern = format.pattern;
            if (pattern.isEmpty())
                pattern = format.kind == ValueFormat::Kind::Date ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss");
            return dt->toString(pattern);
        }
        break;
    }
    return generalText(value);
}

QString expandText(const QString& text, const ValueFormat& format,
                   const std::function<std::optional<QVariant>(const Expression&)>& resolve)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0)
            break;
        // The first "]" after the first "[" ends the expression; a "[" with no "]" after it ends
        // the scan, and the rest is copied unchanged.
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        // The innermost bracket pair: "[[Name]]" keeps the outer brackets as text.
        const qsizetype inner = text.lastIndexOf(QLatin1Char('['), close);
        out += QStringView(text).sliced(i, inner - i);
        const QString body = text.sliced(inner + 1, close - inner - 1);
        // A blank body such as "[ ]" is not resolved and stays as written, as does any expression
        // the resolver returns nothing for; every value uses the same format.
        const auto value = body.trimmed().isEmpty() ? std::nullopt : resolve(parseExpression(body));
        if (value)
            out += formatValue(*value, format);
        else
            out += QStringView(text).sliced(inner, close - inner + 1);
        i = close + 1;
    }
    out += QStringView(text).sliced(i);
    return out;
}

bool mentions(const QString& text, const QString& name)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        if (open < 0)
            return false;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            return false;
        const qsizetype inner = text.lastIndexOf(QLatin1Char('['), close);
        // The whole trimmed body must equal the name, ignoring case, so "[Orders.Total]" does not
        // mention "Total".
        if (text.sliced(inner + 1, close - inner - 1).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
        from = close + 1;
    }
}

} // namespace reports
