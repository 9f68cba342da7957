/*
 * Checks database names the administrator types in and keeps the host history in a text file, one
 * host per line. Reading and writing both trim entries and drop blanks and case-insensitive
 * repeats, so a list reads back as it was written.
 */
#include "dbadmin_logic/database_names.h"

#include "core/save_file.h"

#include <QFile>
#include <QSaveFile>

namespace dbadmin {

bool IsSafeDatabaseName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // isLetter admits letters of any script, while digits are limited to ASCII 0-9.
        const bool ok = c.isLetter() || (u >= u'0' && u <= u'9') || u == u'_' || u == u'$';
        if (!ok)
            return false;
    }
    // The match ignores case, so "MySQL" or "SYS" is refused too.
    static const QStringList system = {QStringLiteral("information_schema"), QStringLiteral("mysql"),
                                       QStringLiteral("performance_schema"), QStringLiteral("sys")};
    return !system.contains(name, Qt::CaseInsensitive);
}

QStringList ReadHostList(const QString& path)
{
    QFile file(path);
    QStringList hosts;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return hosts;
    while (!file.atEnd()) {
        const QString host = QString::fromUtf8(file.readLine()).trimmed();
        // The first spelling of a host wins: "Db1" followed by "DB1" keeps only "Db1".
        if (!host.isEmpty() && !hosts.contains(host, Qt::CaseInsensitive))
            hosts.append(host);
    }
    return hosts;
}

bool WriteHostList(const QString& path, const QStringList& hosts, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QStringList written;
    bool ok = true;
    for (const QString& h : hosts) {
        const QString host = h.trimmed();
        if (host.isEmpty() || written.contains(host, Qt::CaseInsensitive))
            continue;
        written.append(host);
        if (!(ok = WriteAll(file, QByteArray(host.toUtf8() + '\n'))))
            break;
    }
    // A failed write skips the commit, so QSaveFile discards its temporary file and the previous
    // history file stays unchanged.
    if (!ok || !CommitSaveFile(file)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace dbadmin
