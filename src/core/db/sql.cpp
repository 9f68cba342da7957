/*
 * Turns values into pieces of statement text: string literals escaped either by the connection or
 * by a fixed replacement, numbers in C-locale form, checked and back-quoted names, hexadecimal
 * blobs and parenthesised value lists. Each literal-writing function goes through escape() or the
 * connection's escaping, so any choice between connection and connection-less escaping is made in
 * one place. The byte forms appendText() and numberBytes() match text() and number(value,
 * decimals) but write into a QByteArray or a stack buffer.
 */
#include "core/db/sql.h"

#include "core/db/connection.h"
#include "core/db/db_error.h"
#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace db::sql {

QString escape(const Connection* connection, const QString& value)
{
    // A connection always takes over, so the replacement below runs only for nullptr.
    if (connection)
        return connection->escape(value);
    QString out;
    // Only a size hint; an escape-heavy value simply grows the string.
    out.reserve(value.size() + value.size() / 8 + 2);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\'': out += QLatin1String("\\'"); break;
        case 0: out += QLatin1String("\\0"); break;
        default: out += c;
        }
    }
    return out;
}

// Escapes through the reference directly, with no nullptr branch.
QString text(const Connection& connection, const QString& value)
{
    return u'"' + connection.escape(value) + u'"';
}

QString text(const Connection* connection, const QString& value)
{
    return u'"' + escape(connection, value) + u'"';
}

QString textOrNull(const Connection& connection, const QString& value)
{
    // An empty value and a missing one both become NULL, so "" is never written.
    return value.isEmpty() ? QStringLiteral("NULL") : text(connection, value);
}

// Two escaping layers: LIKE's own backslashes first, then escape() for the literal. Example: "a_b"
// with Literal and StartsWith becomes the pattern a\_b%, and the literal "a\\_b%".
QString like(const Connection* connection, const QString& value, LikeShape shape, Wildcards wildcards)
{
    QString pattern;
    pattern.reserve(value.size() + 4);
    for (const QChar c : value) {
        if (c == u'\\' || (wildcards == Wildcards::Literal && (c == u'%' || c == u'_')))
            pattern += u'\\';
        pattern += c;
    }
    if (shape == LikeShape::Contains)
        pattern.prepend(u'%');
    if (shape != LikeShape::Exactly)
        pattern += u'%';
    return u'"' + escape(connection, pattern) + u'"';
}

QString number(qint64 value)
{
    return QString::number(value);
}

QString number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("NULL");
    // -0.0 compares equal to 0, so it lands here too.
    if (value == 0)
        return QStringLiteral("0");  // never "-0"
    // The shortest text, with an exponent where that is shorter: the server reads a decimal
    // literal of more than 65 digits or 38 places as another number (1e-300 written out compares
    // as 0), a double literal as the number it is.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // On a to_chars failure the result is NULL rather than a partial number.
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("NULL");
}

QString number(double value, int decimals)
{
    return std::isfinite(value) ? FormatSQLFloat(value, decimals) : QStringLiteral("NULL");
}

QString identifier(const QString& name)
{
    if (name.isEmpty() || name.size() > 64 || name.contains(u'`') || name.contains(QChar(0)))
        throw DbError(1103, QStringLiteral("Incorrect table or column name '%1'").arg(name));
    return u'`' + name + u'`';
}

QString chosenName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64 || name.contains(QChar(0)))
        throw DbError(1102, QStringLiteral("Incorrect database name '%1'").arg(name));
    QString quoted = name;
    // Example: a`b becomes `a``b`, which the server reads back as the name a`b.
    quoted.replace(QStringLiteral("`"), QStringLiteral("``"));
    return u'`' + quoted + u'`';
}

QString blob(const QByteArray& bytes)
{
    // QByteArray::toHex() writes lowercase digits, so {0x01, 0xAB} becomes 0x01ab.
    if (bytes.isEmpty())
        return QStringLiteral("''");
    return QLatin1String("0x") + QString::fromLatin1(bytes.toHex());
}

void appendText(QByteArray& sql, const Connection* connection, QByteArrayView encoded)
{
    sql += '"';
    // An empty value writes only the two quotes, with no escaping call.
    if (connection && !encoded.isEmpty())
        connection->appendEscaped(sql, encoded.data(), static_cast<unsigned long>(encoded.size()));
    else if (!encoded.isEmpty())
        AppendEscapedUtf8(sql, encoded.data(), encoded.size());
    sql += '"';
}

NumberBytes numberBytes(double value, int decimals)
{
    NumberBytes out;
    // The fast path takes only finite values below 1e15 in size; the rest go through number(value,
    // decimals) at the end.
    if (std::isfinite(value) && std::fabs(value) < 1e15) {
        char buffer[40];
        // The shortest fixed form. A tiny value such as 1e-300 has a fixed form longer than the 40
        // bytes, so ec reports an error and the fallback is used.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        if (ec == std::errc()) {
            const char* point = std::find(buffer, end, '.');
            // Digits after the point: "2.5" has 1, "3" has 0.
            const int places = point == end ? 0 : int(end - point - 1);
            // The shortest form padded with zeros is the rounded text when it needs no rounding.
            if (places <= decimals) {
                const char* start = value == 0 && buffer[0] == '-' ? buffer + 1 : buffer;  // no "-0"
                char* to = std::copy(start, static_cast<const char*>(end), out.text);
                if (decimals > 0) {
                    if (point == end)
                        *to++ = '.';
                    // Example: 2.5 with decimals 2 gives "2.50"; 3 with decimals 2 has no point,
                    // so it gets ".00" and becomes "3.00".
                    to = std::fill_n(to, decimals - places, '0');
                }
                out.size = int(to - out.text);
                return out;
            }
        }
    }
    // The fallback is cut to the 64 bytes of the buffer.
    const QByteArray text = number(value, decimals).toLatin1().left(int(sizeof out.text));
    std::copy(text.begin(), text.end(), out.text);
    out.size = int(text.size());
    return out;
}

namespace {
// "(a,b,…)" of the literals `literal` writes; an empty list is "(NULL)", which matches nothing.
template <typename T, typename Literal>
QString joinedList(const QList<T>& values, Literal literal)
{
    // Example: {1, 2} gives "(1,2)", and {} gives "(NULL)".
    if (values.isEmpty())
        return QStringLiteral("(NULL)");
    QString out = QStringLiteral("(");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            out += u',';
        out += literal(values[i]);
    }
    return out + u')';
}
}  // namespace

QString list(const Connection& connection, const QStringList& values)
{
    return joinedList(values, [&connection](const QString& v) { return text(connection, v); });
}

QString list(const QList<qint64>& values)
{
    return joinedList(values, [](qint64 v) { return number(v); });
}

}  // namespace db::sql
