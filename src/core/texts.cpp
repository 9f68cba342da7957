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

QString FormatText(const QString& format, const QStringList& args)
{
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // A place holder: flags, width and precision, then one conversion letter.
        qsizetype j = i + 1;
        while (j < format.size() && (format.at(j).isDigit() || QStringLiteral(".-+*").contains(format.at(j))))
            ++j;
        if (j < format.size() && format.at(j).isLetter()) {
            out += next < args.size() ? args.at(next) : QString();
            ++next;
            i = j;
        } else {
            out += c;
        }
    }
    return out;
}
