#include "dbadmin_logic/dump_restore.h"

#include "core/db/connection.h"
#include "core/db/dumper.h"
#include "core/db/script_runner.h"
#include "core/log.h"
#include "core/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// What keeps a dump from being restored, found in one pass over its statements: the line of the
// first statement that leaves the chosen database (CREATE/DROP DATABASE or SCHEMA, USE of another
// one), of the first statement longer than the server takes, of the first piece of a long value
// that makes it longer than that, and of the text the file ends inside of; 0 for none. The
// splitter skips comments and quoted text, so such words inside data do not count; an executable
// comment (/*!40000 ... */) runs on the server and so does count.
struct DumpStatements {
    int leavesDatabase = 0;
    int tooLong = 0;
    qsizetype tooLongBytes = 0;
    int valueTooLong = 0;
    int endsInside = 0;
};

// The bytes of the value a backup of this program builds up in a user variable a piece at a time
// (SET @v = 0x...; SET @v = concat(@v, 0x...)): past max_allowed_packet the server's concat()
// gives NULL with a mere warning, so the value would be lost without an error.
class LongValues {
public:
    // The value's length after `statement`, 0 when it is no piece of one.
    qint64 add(const QByteArray& statement)
    {
        static const QRegularExpression piece(QStringLiteral("^SET (%1\\d+) = (concat\\(\\1, )?0x")
                                                  .arg(QRegularExpression::escape(QLatin1String(db::kDumpValueVariable))));
        const auto match = piece.match(QString::fromLatin1(statement.first(std::min<qsizetype>(statement.size(), 100))));
        if (!match.hasMatch())
            return 0;
        const bool more = match.capturedLength(2) > 0;
        const qint64 hexDigits = statement.size() - match.capturedLength(0) - (more ? 1 : 0);
        qint64& bytes = m_bytes[match.captured(1)];
        bytes = (more ? bytes : 0) + hexDigits / 2;
        return bytes;
    }

private:
    QHash<QString, qint64> m_bytes;
};

bool leavesDatabase(const QByteArray& statement, const QString& database)
{
    static const QRegularExpression databaseStatement(
        QStringLiteral("^\\s*(?:/\\*!\\d*\\s*)?(?:(?:CREATE|DROP)\\s+(?:DATABASE|SCHEMA)\\b|USE\\s+[`\"']?([^`\"';\\s*]*))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = databaseStatement.match(QString::fromUtf8(statement.first(std::min<qsizetype>(statement.size(), 200))));
    return match.hasMatch() && !(match.capturedLength(1) > 0 && match.captured(1).compare(database, Qt::CaseInsensitive) == 0);
}

DumpStatements scanStatements(QFile& file, const QString& charset, const QString& database, qint64 maxStatementBytes)
{
    DumpStatements found;
    LongValues values;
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
            // The server takes a statement and its one command byte within max_allowed_packet.
            if (maxStatementBytes > 0 && statement.size() + 1 > maxStatementBytes && found.tooLong == 0) {
                found.tooLong = splitter.lastLine();
                found.tooLongBytes = statement.size();
            }
            if (maxStatementBytes > 0 && values.add(statement) > maxStatementBytes && found.valueTooLong == 0)
                found.valueTooLong = splitter.lastLine();
            if (splitter.lastWasUnterminated())
                found.endsInside = splitter.lastLine();
            if (leavesDatabase(statement, database)) {
                found.leavesDatabase = splitter.lastLine();
                return found;
            }
        }
    }
    return found;
}

// A dump of this program ends with its end line when it is complete. Without it, it was cut off
// even where every statement in it is whole: after a row and before its table's COMMIT (the dump
// turns autocommit off, so those rows would be rolled back), or before the tables that follow.
bool isOwnDump(QByteArrayView sample)
{
    return sample.startsWith(db::kDumpFirstLine);
}

bool endsWithEndLine(QFile& file)
{
    constexpr qint64 kTail = 256;
    if (!file.seek(std::max<qint64>(0, file.size() - kTail)))
        return false;
    return file.read(kTail).trimmed().endsWith(db::kDumpEndLine);
}

// The reason the check refuses a file that is SQL text, empty when there is none.
QString refusal(QFile& file, const QString& path, QByteArrayView sample, const QString& charset, const QString& database,
                qint64 maxStatementBytes)
{
    const QString shownPath = QFileInfo(path).absoluteFilePath();
    if (isOwnDump(sample) && !endsWithEndLine(file)) {
        WriteLog(QStringLiteral("Restore file %1 refused: it lacks the end line of a complete backup").arg(path));
        return FormatText(TextByKey(QStringLiteral("DumpIncomplete")), {shownPath});
    }
    const DumpStatements found = scanStatements(file, charset, database, maxStatementBytes);
    if (found.leavesDatabase > 0) {
        WriteLog(QStringLiteral("Restore file %1 refused: line %2 leaves the chosen database").arg(path).arg(found.leavesDatabase));
        return FormatText(TextByKey(QStringLiteral("DumpTouchesOtherDatabase")), {shownPath, QString::number(found.leavesDatabase)});
    }
    if (found.tooLong > 0) {
        WriteLog(QStringLiteral("Restore file %1 refused: the statement of line %2 has %3 bytes, max_allowed_packet is %4")
                     .arg(path)
                     .arg(found.tooLong)
                     .arg(found.tooLongBytes)
                     .arg(maxStatementBytes));
        return FormatText(TextByKey(QStringLiteral("DumpStatementTooLong")),
                          {shownPath, QString::number(found.tooLong), QString::number(found.tooLongBytes), QString::number(maxStatementBytes)});
    }
    if (found.valueTooLong > 0) {
        WriteLog(QStringLiteral("Restore file %1 refused: the value built up by line %2 passes max_allowed_packet, %3")
                     .arg(path)
                     .arg(found.valueTooLong)
                     .arg(maxStatementBytes));
        return FormatText(TextByKey(QStringLiteral("DumpValueTooLong")), {shownPath, QString::number(found.valueTooLong), QString::number(maxStatementBytes)});
    }
    if (found.endsInside > 0) {
        WriteLog(QStringLiteral("Restore file %1 refused: it ends inside the statement of line %2").arg(path).arg(found.endsInside));
        return FormatText(TextByKey(QStringLiteral("DumpEndsInsideStatement")), {shownPath, QString::number(found.endsInside)});
    }
    return QString();
}

// Whichever way a restore ends, the statements that ran stay: a dump that turns autocommit off
// would otherwise lose the rows after its last COMMIT when the connection closes.
void commitWhatRan(db::Connection& connection)
{
    try {
        connection.execRaw("COMMIT");
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("Restore: the statements that ran could not be committed: ") + e.message());
    }
}

}  // namespace

qint64 MaxStatementBytes(db::Connection& connection)
{
    try {
        return connection.scalar(QStringLiteral("SELECT @@max_allowed_packet")).toLongLong();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("max_allowed_packet not read: ") + e.message());
        return 0;
    }
}

DumpFileCheck CheckDumpFile(const QString& path, const QString& database, qint64 maxStatementBytes)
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
    check.error = refusal(file, path, sample, check.charset, database, maxStatementBytes);
    check.ok = check.error.isEmpty();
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
    runner.unterminatedEndIsError = true;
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
    } catch (const db::DbError& e) {
        commitWhatRan(connection);
        WriteLog(QStringLiteral("Restore from %1 failed at line %2: %3").arg(path).arg(runner.currentLine()).arg(e.message()));
        db::DbError located(e.code(), FormatText(TextByKey(QStringLiteral("RestoreErrorAtLine")), {QString::number(runner.currentLine()), e.message()}),
                            e.sqlState());
        located.setOutcomeUnknown(e.outcomeUnknown());
        throw located;
    } catch (...) {
        commitWhatRan(connection);
        throw;
    }
    commitWhatRan(connection);
    if (!stopped && onProgress)
        onProgress(QFileInfo(path).size(), QFileInfo(path).size());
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
