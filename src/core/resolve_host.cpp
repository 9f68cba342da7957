/*
 * Turns the configured database host into the address to connect to, asking a directory service
 * over HTTP when the host is a numeric identifier. ResolveHost checks for an identifier, reads the
 * base URL from stock.ini, sends one GET with three-second timeouts and reads "ip" from the XML
 * reply. Every failure path returns the configured text unchanged.
 */
#include "core/resolve_host.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/log.h"

#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <httplib.h>

bool IsServiceIdentifier(const QString& host)
{
    if (host.trimmed().isEmpty())
        return false;
    // "1234" is an identifier; "12.34", "db1" and " 1234" are not, since a dot, letter or space is
    // not a digit.
    for (QChar c : host)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString ParseHostLookupReply(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Depth 2 is a direct child of the root, so an "ip" nested deeper is ignored and the
            // first match wins; malformed XML ends the loop with an empty result.
            if (depth == 2 && reader.name() == QLatin1String("ip"))
                return reader.readElementText().trimmed();
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return QString();
}

QString DirectoryServiceUrl()
{
    return IniReadString(StockIniPath(), QStringLiteral("directory"), QStringLiteral("BaseURL"), QString()).trimmed();
}

QString ResolveHost(const QString& configured)
{
    if (!IsServiceIdentifier(configured))
        return configured;
    const QString base = DirectoryServiceUrl();
    if (base.isEmpty())
        return configured;
    try {
        const QUrl url(base.endsWith(u'/') ? base : base + u'/');
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            return configured;
        const std::string origin = QString(url.scheme() + QStringLiteral("://") + url.authority()).toStdString();
        const std::string path = QString(url.path() + QStringLiteral("dsip.asp?sid=") + configured).toStdString();
        httplib::Client client(origin);
        client.set_connection_timeout(3, 0);
        client.set_read_timeout(3, 0);
        client.set_write_timeout(3, 0);
        const auto reply = client.Get(path);
        if (!reply || reply->status != 200) {
            WriteLog(QStringLiteral("Host lookup for %1 failed").arg(configured));
            return configured;
        }
        const QString host = ParseHostLookupReply(QByteArray::fromStdString(reply->body));
        return host.isEmpty() ? configured : host;
    } catch (...) {
        return configured;
    }
}
