// The reader of websrv.ini, the named queries of the HTTP service: any file gives queries whose
// markers all name listed variables, and no fault.
#include "dserver/named_queries.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    const QString path = fuzz::WriteScratch(QStringLiteral("websrv.ini"), data, size);
    dserver::NamedQueries queries(path);
    for (const auto& query : queries.all()) {
        if (!query)
            fuzz::Fail("a null query");
        if (queries.find(query->action).query == nullptr)
            fuzz::Fail("a listed action is not found");
        QStringList lowerVars;
        for (const QString& var : query->vars)
            lowerVars.append(var.toLower());
        for (const auto& marker : query->markers)
            if (!lowerVars.contains(marker.name))
                fuzz::Fail("a marker of a variable that is not listed");
    }
    return 0;
}
