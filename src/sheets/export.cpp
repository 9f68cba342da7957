/*
 * Writes a grid's rows to a file whose suffix picks the format: ExportToFile sends .xls and .xlsx
 * names to exportWorkbook and every other name to exportText. Both writers pull rows one at a time
 * through fetch, which turns a thrown error into failure text. After each row they call
 * job.progress so the caller can cancel. Text goes through QSaveFile as UTF-8 with a byte order
 * mark and CRLF lines; workbooks go through XlsxWriter into a temporary file renamed over the
 * target. finishMessages builds the success message from the result's flags, and the remaining
 * helpers give callers column formats, file names and CSV quoting.
 */
#include "sheets/export.h"

#include "core/db/db_error.h"
#include "core/log.h"
#include "core/save_file.h"
#include "core/settings.h"
#include "core/texts.h"
#include "sheets/xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sheets {

ExportFormat FormatForPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Lower-casing makes "REPORT.XLS" a workbook too.
    return suffix == u"xls" || suffix == u"xlsx" ? ExportFormat::Workbook : ExportFormat::Text;
}

QString WrittenPath(const QString& chosenPath)
{
    // Only the comparison ignores case; the appended letter is always lower case: "a.XLS" becomes
    // "a.XLSx".
    return QFileInfo(chosenPath).suffix().toLower() == u"xls" ? chosenPath + u'x' : chosenPath;
}

int ExportDecimalsOfField(const QString& fieldName)
{
    // Upper-casing makes the match case-insensitive, and the order decides overlaps:
    // "UNITPRICEQTY" contains QTY, checked first, so it gets quantity decimals.
    const QString upper = fieldName.toUpper();
    const ProcessOptions& o = Options();
    if (upper.contains(u"QUANTITY") || upper.contains(u"QTY"))
        return o.FormatQtyFloat;
    if (upper.contains(u"PRICE"))
        return o.FormatPriceFloat;
    if (upper.contains(u"AMOUNT") || upper.contains(u"TAX"))
        return o.FormatAmountFloat;
    return 2;
}

QString NumberFormatCode(int decimals)
{
    // std::max keeps at least one place, so zero and negative counts give one zero; 3 gives
    // "0.000_)".
    return QStringLiteral("0.") + QString(std::max(decimals, 1), u'0') + QStringLiteral("_)");
}

ColumnFormat FormatFromSample(const QString& text, int* decimals)
{
    // Example: " 1,234.50 " becomes "1234.50", parses, the point sits at 4, so decimals = 7 - 4 -
    // 1 = 2; "12" gives 0.
    QString compact = text.trimmed();
    compact.remove(u',');
    bool ok = false;
    compact.toDouble(&ok);
    if (!ok || compact.isEmpty())
        return ColumnFormat::Text;
    const qsizetype point = compact.indexOf(u'.');
    *decimals = point < 0 ? 0 : int(compact.size() - point - 1);
    return ColumnFormat::Number;
}

QString ProposedFileName(const QString& caption)
{
    QString name = caption;
    // Each reserved character is replaced in turn; left(220) counts UTF-16 units.
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.replace(c, u'-');
    return name.left(220);
}

QString CsvLine(const QStringList& values)
{
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += u',';
        const QString& v = values[i];
        // Values without a separator, quote or line break pass unchanged; He said "hi" becomes "He
        // said ""hi""".
        if (v.contains(u',') || v.contains(u'"') || v.contains(u'\r') || v.contains(u'\n')) {
            QString quoted = v;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            line += u'"' + quoted + u'"';
        } else {
            line += v;
        }
    }
    return line;
}

QString TextExportValue(const ExportColumn& column, const ExportCell& cell)
{
    // A masked column never contributes the value behind the mask.
    return column.masked ? cell.display : cell.value.toText();
}

namespace {

QString failureMessage(const QString& path, const QString& detail)
{
    return FormatText(TextByKey(QStringLiteral("exportfailed")), {QDir::toNativeSeparators(path), detail});
}

// A temporary name beside the target, so the final rename stays on one file system.
QString temporaryPathBeside(const QString& target)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A random 32-bit number as eight zero-padded hex digits; up to 100 tries for a name not
        // yet present.
        const QString candidate = info.absoluteDir().filePath(QStringLiteral(".~%1.%2.tmp").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    // After 100 taken names the fixed name is returned without checking whether it exists.
    return info.absoluteDir().filePath(QStringLiteral(".~") + info.fileName() + QStringLiteral(".tmp"));
}

void finishMessages(const ExportJob& job, ExportResult* result)
{
    QStringList lines;
    // Lines come in this order: changed name, cancel, shortened cells; the message is empty when
    // none applies.
    if (result->savedAsXlsx)
        lines.append(FormatText(TextByKey(QStringLiteral("exportsavedasxlsx")), {QDir::toNativeSeparators(result->writtenPath)}));
    if (result->cancelled)
        lines.append(FormatText(TextByKey(QStringLiteral("exportcancelled")),
                                {QString::number(result->rowsWritten), QString::number(job.rowCount),
                                 QDir::toNativeSeparators(result->writtenPath)}));
    if (result->shortenedCells > 0)
        lines.append(FormatText(TextByKey(QStringLiteral("exportshortened")), {QString::number(result->shortenedCells)}));
    result->message = lines.join(u'\n');
}

// The grid's data may fail while it is read (a lost connection): the export fails with it.
bool fetch(const ExportJob& job, qint64 index, ExportRow& row, QString* detail)
{
    try {
        job.fetchRow(index, row);
        return true;
    } catch (const db::DbError& e) {
        *detail = e.message();
    } catch (const std::exception& e) {
        *detail = QString::fromLocal8Bit(e.what());
    }
    // The log shows the record 1-based, as the operator counts rows.
    WriteLog(QStringLiteral("Export of row ") + QString::number(index + 1) + QStringLiteral(" failed: ") + *detail);
    return false;
}

ExportResult exportText(const ExportJob& job)
{
    ExportResult result;
    result.format = ExportFormat::Text;
    result.writtenPath = job.path;
    // QSaveFile writes beside the target and renames over it only on commit().
    QSaveFile file(job.path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.message = failureMessage(job.path, file.errorString());
        return result;
    }
    // The byte order mark lets DecodeText and spreadsheet programs recognise the file as UTF-8.
    QByteArray buffer("\xEF\xBB\xBF");
    QStringList values;
    for (const ExportColumn& c : job.columns)
        values.append(c.title);
    buffer += CsvLine(values).toUtf8() + "\r\n";
    ExportRow row;
    QString detail;
    // Columns missing from a short row are written empty, so each line has as many fields as the
    // header.
    for (qint64 i = 0; i < job.rowCount; ++i) {
        row.clear();
        if (!fetch(job, i, row, &detail)) {
            file.cancelWriting();
            result.message = failureMessage(job.path, detail);
            return result;
        }
        values.clear();
        for (qsizetype c = 0; c < job.columns.size(); ++c)
            values.append(c < row.size() ? TextExportValue(job.columns[c], row[c]) : QString());
        buffer += CsvLine(values).toUtf8() + "\r\n";
        result.rowsWritten = i + 1;
        // Flushing once the buffer passes 1 MiB bounds memory; a failed write only stops the loop,
        // and file.error() below turns it into the failure.
        if (buffer.size() > (1 << 20)) {
            if (!WriteAll(file, buffer))
                break;
            buffer.clear();
        }
        if (job.progress && !job.progress(result.rowsWritten, job.rowCount)) {
            // A cancel answered on the last row is not reported, since every row was written.
            result.cancelled = i + 1 < job.rowCount;
            break;
        }
    }
    // The rest of the buffer is written only when no earlier write failed, and the file is
    // committed only after that, so a failure leaves an existing target untouched.
    const bool written = file.error() == QFileDevice::NoError && WriteAll(file, buffer);
    if (!written || !CommitSaveFile(file)) {
        result.message = failureMessage(job.path, file.errorString());
        // A failure clears cancelled so the operator is told of the failure alone.
        result.cancelled = false;
        WriteLog(QStringLiteral("Export to ") + job.path + QStringLiteral(" failed: ") + file.errorString());
        return result;
    }
    result.ok = true;
    finishMessages(job, &result);
    return result;
}

ExportResult exportWorkbook(const ExportJob& job)
{
    ExportResult result;
    result.format = ExportFormat::Workbook;
    result.writtenPath = WrittenPath(job.path);
    result.savedAsXlsx = result.writtenPath != job.path;
    // Placed beside the written name, after ".xls" became ".xlsx", so the rename stays within that
    // folder.
    const QString temporary = temporaryPathBeside(result.writtenPath);
    XlsxWriter writer;
    QString detail;
    if (!writer.open(temporary, job.sheetName, job.columns, &detail)) {
        QFile::remove(temporary);
        result.message = failureMessage(result.writtenPath, detail);
        return result;
    }
    ExportRow row;
    bool failed = false;
    for (qint64 i = 0; i < job.rowCount; ++i) {
        row.clear();
        // A fetch failure and a writer failure both leave their text in detail and stop the loop;
        // close still runs below.
        if (!fetch(job, i, row, &detail) || !writer.writeRow(row, &detail)) {
            failed = true;
            break;
        }
        result.rowsWritten = i + 1;
        if (job.progress && !job.progress(result.rowsWritten, job.rowCount)) {
            result.cancelled = i + 1 < job.rowCount;
            break;
        }
    }
    if (!writer.close(&detail) || failed) {
        QFile::remove(temporary);
        result.message = failureMessage(result.writtenPath, detail);
        result.cancelled = false;
        WriteLog(QStringLiteral("Export to ") + result.writtenPath + QStringLiteral(" failed: ") + detail);
        return result;
    }
    // rename() replaces an existing target in one step; a failure leaves it as it was.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(result.writtenPath).constData()) != 0) {
        // errno is read right after rename, before another call could change it.
        detail = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        result.message = failureMessage(result.writtenPath, detail);
        result.cancelled = false;
        WriteLog(QStringLiteral("Export to ") + result.writtenPath + QStringLiteral(" failed: ") + detail);
        return result;
    }
    result.ok = true;
    // Taken only after a successful rename, so a failed export reports no shortened cells.
    result.shortenedCells = writer.shortenedCells();
    finishMessages(job, &result);
    return result;
}

}  // namespace

ExportResult ExportToFile(const ExportJob& job)
{
    // The chosen path, not WrittenPath, decides the format; exportWorkbook then applies the
    // ".xlsx" name itself.
    return FormatForPath(job.path) == ExportFormat::Workbook ? exportWorkbook(job) : exportText(job);
}

}  // namespace sheets
