#include "core/texts.h"

#include <QReadWriteLock>

namespace {
QReadWriteLock servicesLock;
LanguageServices& services()
{
    static LanguageServices s;
    return s;
}
}  // namespace

void SetLanguageServices(LanguageServices s)
{
    QWriteLocker lock(&servicesLock);
    services() = std::move(s);
}

QString TextByKey(const QString& key)
{
    QReadLocker lock(&servicesLock);
    return services().text ? services().text(key) : QString();
}

QString FormValue(const QString& section, const QString& key, const QString& def)
{
    QReadLocker lock(&servicesLock);
    return services().formValue ? services().formValue(section, key, def) : def;
}

QString CurrentLanguage()
{
    QReadLocker lock(&servicesLock);
    return services().languageName ? services().languageName() : QString();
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
