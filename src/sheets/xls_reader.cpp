/*
 * Reads .xls workbooks in a separate reader process and turns what it hands back into sheets or a
 * ReadError, with an in-process road beside it. ReadXlsFile first checks the file size. It then
 * finds the reader program, which is the override set by SetXlsReaderProgram or else the program
 * beside the executable. It starts that program with the path and limits as arguments, waits a
 * bounded time, and parses the reader's standard output with ReadXlsAnswer. Each way the process
 * itself goes wrong passes through unreadable, which logs the reader's standard error and reports
 * a damaged file, while a failure the reader reports is worded by XlsFailureReason.
 */
#include "sheets/xls_reader.h"

#include "core/log.h"
#include "sheets/read_support.h"
#include "sheets/xls_answer.h"
#include "sheets/xls_workbook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

namespace sheets {

namespace {
// Guards programOverride, so a setter and a reader on different threads each see a whole string.
QMutex programMutex;
QString programOverride;

// Returns the override while one is set, else the reader in the executable's directory; an empty
// override counts as none.
QString readerProgram()
{
    QMutexLocker lock(&programMutex);
    if (!programOverride.isEmpty())
        return programOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/songda-xls");
}

// The reader's own messages for the log, cut short: a sanitizer's report runs to pages, and its
// first lines say what happened.
QString readerMessages(QProcess& reader)
{
    QString text = QString::fromLocal8Bit(reader.readAllStandardError()).trimmed();
    // Keeps at most 2000 characters and marks the cut with an ellipsis; an empty standard error
    // adds nothing to the log line.
    constexpr qsizetype kMost = 2000;
    if (text.size() > kMost)
        text = text.left(kMost) + QStringLiteral(" …");
    return text.isEmpty() ? QString() : QStringLiteral("; its messages: ") + text;
}

// Logs the program, the cause and the reader's messages, then always sets the damaged-file reason
// and returns no sheets, so each caller can return its result directly; error must not be null.
std::optional<QList<Sheet>> unreadable(const QString& path, const QString& what, QProcess& reader, ReadError* error)
{
    WriteLog(QStringLiteral("Reading the Excel file ") + path + QStringLiteral(" in ") + reader.program()
             + QStringLiteral(" failed: ") + what + readerMessages(reader));
    *error = {ReadReason::xlsDamaged()};
    return std::nullopt;
}
}  // namespace

void SetXlsReaderProgram(const QString& program)
{
    QMutexLocker lock(&programMutex);
    programOverride = program;
}

// Performs the same size check as ReadXlsFile, then runs FreeXL here, so any fault in the library
// happens in this process.
std::optional<QList<Sheet>> ReadXlsFileInProcess(const QString& path, const ReadLimits& limits, ReadError* error)
{
    if (!CheckFileSize(path, limits, error))
        return std::nullopt;
    QList<Sheet> sheets;
    XlsFailure failure;
    if (!ReadXlsWorkbook(path, limits, &sheets, &failure)) {
        *error = {XlsFailureReason(failure, path, limits)};
        return std::nullopt;
    }
    return sheets;
}

std::optional<QList<Sheet>> ReadXlsFile(const QString& path, const ReadLimits& limits, ReadError* error)
{
    // Missing, empty and oversized files need no reader.
    if (!CheckFileSize(path, limits, error))
        return std::nullopt;
    const QString program = readerProgram();
    // Never the in-process road instead: a damaged file would then take the program down.
    const QFileInfo programInfo(program);
    // A missing program and one without execute permission both give the reader-missing reason,
    // the same reason a failed start gives below.
    if (!programInfo.isFile() || !programInfo.isExecutable()) {
        WriteLog(QStringLiteral("Reading the Excel file ") + path + QStringLiteral(": the reader ") + program
                 + QStringLiteral(" is missing"));
        *error = {ReadReason::xlsReaderMissing(program)};
        return std::nullopt;
    }
    QProcess reader;
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard input is the null device, so the reader can never block waiting for input; ReadOnly
    // opens no write channel to it.
    reader.setStandardInputFile(QProcess::nullDevice());
    // The path is an argument of its own, never passed through a shell.
    reader.start(program, XlsReaderArguments(path, limits), QIODevice::ReadOnly);
    if (!reader.waitForStarted(30000)) {
        WriteLog(QStringLiteral("Reading the Excel file ") + path + QStringLiteral(": the reader ") + program
                 + QStringLiteral(" cannot be started: ") + reader.errorString());
        *error = {ReadReason::xlsReaderMissing(program)};
        return std::nullopt;
    }
    // The reader limits its own processor time to the same; this also ends one that sleeps.
    const int waitMs = int(qBound(qint64(1000), qint64(limits.maxSeconds) * 1000, qint64(24) * 3600 * 1000));
    if (!reader.waitForFinished(waitMs)) {
        reader.kill();
        // This short wait after the kill lets the process end, so its exit state and standard
        // error can still be read for the log.
        reader.waitForFinished(10000);
        return unreadable(path, QStringLiteral("no answer within %1 s, stopped").arg(waitMs / 1000), reader, error);
    }
    if (reader.exitStatus() != QProcess::NormalExit)
        return unreadable(path, QStringLiteral("it crashed (signal %1)").arg(reader.exitCode()), reader, error);
    if (reader.exitCode() != 0)
        return unreadable(path, QStringLiteral("it ended with status %1").arg(reader.exitCode()), reader, error);
    XlsAnswer answer;
    if (!ReadXlsAnswer(reader.readAllStandardOutput(), limits, &answer))
        return unreadable(path, QStringLiteral("its answer is not one this program reads"), reader, error);
    // A well-formed answer can carry the reader's own failure kind, which is worded here rather
    // than in the reader.
    if (answer.failure.kind != XlsFailure::None) {
        *error = {XlsFailureReason(answer.failure, path, limits)};
        return std::nullopt;
    }
    // Moves the sheets out of the answer, since the answer is not used after this.
    return std::move(answer.sheets);
}

}  // namespace sheets
