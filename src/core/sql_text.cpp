#include "core/sql_text.h"

#include "core/data_module.h"
#include "core/db/sql.h"

const db::Connection* OpenGlobalConnection()
{
    TDM* dm = DM();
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

QString HexLiteral(const QByteArray& bytes)
{
    return db::sql::blob(bytes);
}
