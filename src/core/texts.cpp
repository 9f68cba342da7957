/*
 * Holds the language lookups installed at start-up behind one read-write lock and answers text,
 * form-value and language-name queries through them. While none is installed, a query gives empty
 * text or the caller's default. Also fills printf-style place holders, and reads and writes
 * comma-separated lists with double-quoted items.
 */
#include "core/texts.h"

#include <QReadWriteLock>

namespace {
// Guards the services. Lookups take it for reading and run the installed function while holding
// it, so an install waits for running lookups.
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

QString InformationTitle()
{
    return TextByKey(QStringLiteral("MTInformation"));
}

QString ErrorTitle()
{
    return TextByKey(QStringLiteral("MTError"));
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
        // A percent sign at the very end is copied as it is.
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
        // Skips flag, width and precision characters; a "*" takes no argument.
        while (j < format.size() && (format.at(j).isDigit() || QStringLiteral(".-+*").contains(format.at(j))))
            ++j;
        if (j < format.size() && format.at(j).isLetter()) {
            // Each place holder takes the next argument, whatever its letter. "%.2f of %s%%" with
            // "3.50" and "x" gives "3.50 of x%". Missing arguments become empty text and extra
            // ones are ignored.
            out += next < args.size() ? args.at(next) : QString();
            ++next;
            i = j;
        } else {
            out += c;
        }
    }
    return out;
}

QStringList ParseCommaText(const QString& text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i).unicode() <= u' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // Inside quotes a doubled quote gives one quote, and a quote left open takes
                    // the rest of the text.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // An unquoted item ends at a comma or a blank, so "a b" gives two items and ",a" gives
            // an empty item first.
            while (i < n && text.at(i) != u',' && text.at(i).unicode() > u' ')
                item += text.at(i++);
        }
        items.append(item);
        skipBlanks();
        if (i < n && text.at(i) == u',') {
            ++i;
            skipBlanks();
            if (i >= n)
                items.append(QString());  // a trailing comma ends with an empty item
        }
    }
    return items;
}

QString ToCommaText(const QStringList& items)
{
    QStringList parts;
    for (const QString& item : items) {
        // Empty items are quoted too, so they survive ParseCommaText: {"a", "", "x,y"} gives
        // a,"","x,y".
        const bool quote = item.isEmpty() || std::any_of(item.begin(), item.end(), [](QChar c) {
            return c.unicode() <= u' ' || c == u',' || c == u'"';
        });
        parts.append(quote ? u'"' + QString(item).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"' : item);
    }
    return parts.join(u',');
}
