#include "core/texts.h"

#include <QReadWriteLock>

namespace {
QReadWriteLock providerLock;
TextProvider& provider()
{
    static TextProvider p;
    return p;
}
}  // namespace

void SetTextProvider(TextProvider p)
{
    QWriteLocker lock(&providerLock);
    provider() = std::move(p);
}

QString TextByKey(const QString& key)
{
    QReadLocker lock(&providerLock);
    return provider() ? provider()(key) : QString();
}
