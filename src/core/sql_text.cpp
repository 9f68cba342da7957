/*
 * Builds text for SQL statements and JSON documents. SQL escaping and blob literals are passed to
 * db::sql along with the data module's global connection when it is open. The JSON helpers escape
 * strings, either UTF-16 text or UTF-8 bytes appended to a buffer, and turn raw numeric column
 * text into JSON number syntax.
 */
#include "core/sql_text.h"
#include "core/json_text.h"

#include "core/data_module.h"
#include "core/db/sql.h"

const db::Connection* OpenGlobalConnection()
{
    TDM* dm = DM();
    // Gives nullptr when there is no data module or its global connection is not open.
    return dm && dm->dmglobal.isOpen() ? &dm->dmglobal : nullptr;
}

QString EscapeSQL(const QString& text)
{
    return db::sql::escape(OpenGlobalConnection(), text);
}

QString EscapeJSON(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'/': out += QLatin1String("\\/"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default:
            if (u < 0x20) {
                out += QLatin1String("\\u00");
                out += QLatin1Char(hex[u >> 4]);
                out += QLatin1Char(hex[u & 0xF]);
            } else {
                out += c;
            }
        }
    }
    return out;
}

void AppendEscapedJSON(QByteArray& out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    const char* run = p;  // start of the bytes not yet copied
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Bytes 0x80 and above, which are parts of multi-byte UTF-8 sequences, pass through
        // unchanged.
        if (c >= 0x20 && c != '\\' && c != '/' && c != '"')
            continue;
        // The unescaped stretch before this byte is copied in one call, and the next stretch
        // starts after it.
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '\\': out.append("\\\\", 2); break;
        case '/': out.append("\\/", 2); break;
        case '"': out.append("\\\"", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        default: {
            const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(u, 6);
        }
        }
    }
    out.append(run, end - run);
}

void AppendJsonNumber(QByteArray& out, QByteArrayView raw)
{
    // The zeros a zero-filled column or the year 0000 puts in front ("00042", "-0001.5", "0000")
    // go: a JSON number may not begin with a zero.
    if (const qsizetype sign = raw.startsWith('-') ? 1 : 0;
        raw.size() > sign + 1 && raw[sign] == '0' && raw[sign + 1] >= '0' && raw[sign + 1] <= '9') {
        // Skips every zero that is followed by another digit and keeps the last one, so "-0001.5"
        // stops at "1.5" and "0000" at "0". The sign is written once and the rest is handled
        // again.
        qsizetype first = sign;
        while (first + 1 < raw.size() && raw[first] == '0' && raw[first + 1] >= '0' && raw[first + 1] <= '9')
            ++first;
        if (sign)
            out += '-';
        AppendJsonNumber(out, raw.sliced(first));
        return;
    }
    qsizetype size = raw.size();
    // Trailing zeros are dropped only after a decimal point with no exponent: "12.500" becomes
    // "12.5" and "3.000" becomes "3", while "100" and "1.0e10" stay as they are.
    const bool plainDecimal = raw.contains('.') && !raw.contains('e') && !raw.contains('E');
    if (plainDecimal) {
        while (size > 0 && raw[size - 1] == '0')
            --size;
        if (size > 0 && raw[size - 1] == '.')
            --size;
    }
    const QByteArrayView text = raw.first(size);
    if (text.isEmpty() || text == "-") {
        out.append('0');
        return;
    }
    // A leading decimal point gains a zero: ".5" gives "0.5", and "-.5" gives "-0.5" below.
    if (text.startsWith('.'))
        out.append('0');
    if (text.startsWith("-.")) {
        out.append("-0", 2);
        out.append(text.sliced(1));
        return;
    }
    out.append(text);
}

QString JsonNumber(QByteArrayView raw)
{
    QByteArray out;
    AppendJsonNumber(out, raw);
    return QString::fromLatin1(out);
}

QString HexLiteral(const QByteArray& bytes)
{
    return db::sql::blob(bytes);
}
