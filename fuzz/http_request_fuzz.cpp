// The HTTP service of the dynamic server up to the database: the library's request parser, the
// service's routing (page files, the mobile page's data, preflights, form bodies, the body limit)
// and the request handler's checks before a statement. The database is a closed port, so every
// request that gets that far is answered with the database's failure. Every answer must be a
// complete HTTP response.
#include "dserver/http_service.h"
#include "dserver/service_settings.h"
#include "fuzz_support.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    fuzz::StartLanguage();
    static dserver::HttpService* service = [] {
        // The program folder with the mobile page and a websrv.ini, so the page and the named
        // queries are reached too.
        const QString folder = fuzz::ScratchFolder() + QStringLiteral("/program/");
        QDir().mkpath(folder + QStringLiteral("m"));
        QFile page(folder + QStringLiteral("m/index.html"));
        if (page.open(QIODevice::WriteOnly))
            page.write("<html></html>");
        QFile ini(folder + QStringLiteral("websrv.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[items]\nsql=select * from wz where code like '%[code]%' limit [n]\nvars=code,n\n");
        dserver::ServiceSettings settings;
        settings.database.host = QStringLiteral("127.0.0.1");
        settings.database.port = 1;  // nothing listens: connecting fails at once
        settings.database.connectTimeoutSeconds = 1;
        return new dserver::HttpService(settings, folder);
    }();
    const QByteArray answer = service->answerRaw(fuzz::Bytes(data, size));
    if (!answer.isEmpty() && !answer.startsWith("HTTP/1.1 "))
        fuzz::Fail("an answer that is not an HTTP response");
    return 0;
}
