/*
 * Masks passwords, then appends the text to today's log file or a given one. WriteLog builds the
 * whole entry first (stamp on the first line, 500-character lines) and only then, under one mutex
 * shared by all threads, creates the folder and appends it as UTF-8, so concurrent entries never
 * interleave.
 */
#include "core/log.h"

#include "core/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

namespace {
QMutex logMutex;
constexpr qsizetype kLineLength = 500;
}  // namespace

QString LogFilePath()
{
    // The name comes from the current date on each call, so entries written after midnight go to a
    // new file.
    return ProgramFile(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                           + QStringLiteral(".txt"),
                       FileRole::Written);
}

QString MaskSecrets(const QString& text)
{
    // A quoted literal with doubled or backslash-escaped quotes inside; an unclosed one (a message
    // cut short) runs to the end.
    static const QRegularExpression secret(
        QStringLiteral("((?:IDENTIFIED\\s+(?:BY|VIA\\s+\\w+\\s+(?:USING|AS))(?:\\s+PASSWORD)?|PASSWORD(?:\\s*=)?)\\s*\\(?\\s*)"
                       "(['\"])(?:\\\\.|(?!\\2).|\\2\\2)*(?:\\2|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Skips the regular expression when neither keyword appears, returning the text unchanged.
    if (!text.contains(QLatin1String("IDENTIFIED"), Qt::CaseInsensitive) && !text.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive))
        return text;
    QString masked = text;
    // "\1" keeps the keyword part, so IDENTIFIED BY 'abc' becomes IDENTIFIED BY '***'.
    masked.replace(secret, QStringLiteral("\\1'***'"));
    return masked;
}

void WriteLog(const QString& plainText, const QString& file, bool stamp)
{
    try {
        const QString text = MaskSecrets(plainText);
        const QString path = file.isEmpty() ? LogFilePath() : file;
        QString entry;
        const QString first = text.left(kLineLength);
        if (stamp)
            entry += QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\t';
        entry += first + u'\n';
        // A 1200-character text gives lines of 500, 500 and 200; only the first is stamped.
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
