#include "core/sql_text.h"

#include "core/data_module.h"

QString EscapeSQL(const QString& text)
{
    if (TDM* dm = DM(); dm && dm->dmglobal.isOpen())
        return dm->dmglobal.escape(text);
    // Without a connection: the plain replacement, which is safe for the utf8mb4 connections the
    // program always opens (no multi-byte character there contains a quote or backslash byte).
    // A NUL becomes "\0" so that no C-string layer below can cut the literal short.
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (const QChar c : text) {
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

QString HexLiteral(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("''");
    return QLatin1String("0x") + QString::fromLatin1(bytes.toHex());
}
