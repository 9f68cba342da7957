#include "core/log.h"

#include "core/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex logMutex;
constexpr qsizetype kLineLength = 500;
}  // namespace

QString LogFilePath()
{
    return ProgramFile(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                           + QStringLiteral(".txt"),
                       FileRole::Written);
}

void WriteLog(const QString& text, const QString& file, bool stamp)
{
    try {
        const QString path = file.isEmpty() ? LogFilePath() : file;
        QString entry;
        const QString first = text.left(kLineLength);
        if (stamp)
            entry += QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\t';
        entry += first + u'\n';
        for (qsizetype pos = kLineLength; pos < text.size(); pos += kLineLength)
            entry += text.mid(pos, kLineLength) + u'\n';

        QMutexLocker lock(&logMutex);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Append))
            out.write(entry.toUtf8());
    } catch (...) {
        // Logging must never take the program down.
    }
}
