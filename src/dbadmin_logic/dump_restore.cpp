#include "dbadmin_logic/dump_restore.h"

#include "core/db/connection.h"
#include "core/db/dumper.h"
#include "core/db/script_runner.h"
#include "core/log.h"
#include "core/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace dbadmin {

namespace {

// Valid UTF-8 up to the end of the sample, which may cut the last character short.
bool validUtf8(QByteArrayView bytes)
{
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        if (i + follow >= n)
            return true;  // cut at the end of the sample
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

// The character set a script's first megabyte says it is in: a SET NAMES near the beginning,
// else UTF-8 when the text is valid UTF-8, else GBK.
QString charsetOfSample(QByteArrayView sample)
{
    static const QRegularExpression setNames(QStringLiteral("SET\\s+NAMES\\s+['\"`]?(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    const auto match = setNames.match(QString::fromLatin1(sample.first(std::min<qsizetype>(sample.size(), 64 * 1024))));
    QString charset;
    if (match.hasMatch())
        charset = match.captured(1).toLower();
    else
        charset = validUtf8(sample) ? QStringLiteral("utf8mb4") : QStringLiteral("gbk");
    if (charset == QLatin1String("utf8") || charset == QLatin1String("utf8mb3"))
        charset = QStringLiteral("utf8mb4");  // a superset: reads the same bytes
    return charset;
}

// The line of the first statement that leaves the chosen database (CREATE/DROP DATABASE or
// SCHEMA, USE of another one), 0 when there is none. The splitter skips comments and quoted
// text, so such words inside data do not count; an executable comment (/*!40000 ... */) runs
// on the server and so does count.
int lineLeavingDatabase(QFile& file, const QString& charset, const QString& database)
{
    static const QRegularExpression databaseStatement(
        QStringLiteral("^\\s*(?:/\\*!\\d*\\s*)?(?:(?:CREATE|DROP)\\s+(?:DATABASE|SCHEMA)\\b|USE\\s+[`\"']?([^`\"';\\s*]*))"),
        QRegularExpression::CaseInsensitiveOption);
    db::ScriptSplitter splitter;
    splitter.setCharset(charset.toLatin1());
    file.seek(0);
    QByteArray statement;
    bool atEnd = false;
    while (!atEnd) {
        const QByteArray piece = file.read(1 << 20);
        if (piece.isEmpty()) {
            splitter.finish();
            atEnd = true;
        } else {
            splitter.feed(piece);
        }
        while (splitter.next(&statement)) {
            const auto match = databaseStatement.match(QString::fromUtf8(statement.first(std::min<qsizetype>(statement.size(), 200))));
            if (!match.hasMatch())
                continue;
            if (match.capturedLength(1) > 0 && match.captured(1).compare(database, Qt::CaseInsensitive) == 0)
                continue;
            return splitter.lastLine();
        }
    }
    return 0;
}

}  // namespace

DumpFileCheck CheckDumpFile(const QString& path, const QString& database)
{
    DumpFileCheck check;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        check.error = FormatText(TextByKey(QStringLiteral("FileDoesNotExist")), {QFileInfo(path).absoluteFilePath()});
        return check;
    }
    const QByteArray head = file.read(1 << 20);
    QByteArrayView sample(head);
    if (sample.startsWith("\xEF\xBB\xBF"))
        sample = sample.sliced(3);
    // The first thing in a dump is a comment or a statement; a picture, an archive or a
    // spreadsheet holds NUL bytes or starts with something else.
    static const QRegularExpression sqlStart(
        QStringLiteral("^\\s*(--|#|/\\*|SET\\b|DROP\\b|CREATE\\b|INSERT\\b|USE\\b|LOCK\\b|UNLOCK\\b|ALTER\\b|START\\b|BEGIN\\b|DELIMITER\\b|REPLACE\\b|UPDATE\\b|DELETE\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    if (sample.trimmed().isEmpty() || sample.contains('\0') || !sqlStart.match(QString::fromLatin1(sample.first(std::min<qsizetype>(sample.size(), 200)))).hasMatch()) {
        check.error = FormatText(TextByKey(QStringLiteral("NotADumpFile")), {QFileInfo(path).absoluteFilePath()});
        return check;
    }
    check.charset = charsetOfSample(sample);
    if (const int line = lineLeavingDatabase(file, check.charset, database); line > 0) {
        WriteLog(QStringLiteral("Restore file %1 refused: line %2 leaves the chosen database").arg(path).arg(line));
        check.error = FormatText(TextByKey(QStringLiteral("DumpTouchesOtherDatabase")), {QFileInfo(path).absoluteFilePath(), QString::number(line)});
        return check;
    }
    check.ok = true;
    return check;
}

QString ScriptFileCharset(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("utf8mb4");  // the runner reports the unreadable file itself
    const QByteArray head = file.read(1 << 20);
    QByteArrayView sample(head);
    if (sample.startsWith("\xEF\xBB\xBF"))
        sample = sample.sliced(3);
    return charsetOfSample(sample);
}

void BackupDatabase(db::Connection& connection, const QString& path, const std::function<bool(int index, int count)>& onProgress)
{
    db::Dumper dumper(connection);
    if (onProgress)
        dumper.onProgress = [&onProgress](const QString&, int index, int count) { return onProgress(index, count); };
    dumper.dumpToFile(path);
    WriteLog(QStringLiteral("Backup written to ") + path);
}

bool RestoreDatabase(db::Connection& connection, const QString& path, const std::function<bool(qint64 done, qint64 total)>& onProgress)
{
    db::ScriptRunner runner(connection);
    bool stopped = false;
    runner.onProgress = [&](qint64, qint64 total) {
        if (onProgress && !onProgress(std::min(total, runner.statementBytes()), total)) {
            stopped = true;
            return false;
        }
        return true;
    };
    try {
        runner.runFile(path);
        if (!stopped && onProgress)
            onProgress(QFileInfo(path).size(), QFileInfo(path).size());
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("Restore from %1 failed at line %2: %3").arg(path).arg(runner.currentLine()).arg(e.message()));
        db::DbError located(e.code(), FormatText(TextByKey(QStringLiteral("RestoreErrorAtLine")), {QString::number(runner.currentLine()), e.message()}),
                            e.sqlState());
        located.setOutcomeUnknown(e.outcomeUnknown());
        throw located;
    }
    WriteLog(stopped ? QStringLiteral("Restore from %1 cancelled").arg(path) : QStringLiteral("Restored from ") + path);
    return !stopped;
}

int Percent(qint64 done, qint64 total)
{
    if (total <= 0)
        return 100;
    return int(std::clamp<qint64>(done * 100 / total, 0, 100));
}

}  // namespace dbadmin
