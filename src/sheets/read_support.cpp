/*
 * Holds the helpers the sheet readers share. The ReadReason functions turn a failure into a
 * message looked up by key, filling in details such as a limit, a line or a part name.
 * CheckFileSize and ReadWholeFile refuse a missing, empty or oversized file before any parsing.
 * ZipPackage lists a package's part names when it opens, then unpacks one part at a time with
 * minizip and stops at the part limit. XmlTokenOk is called after each token, so a reader stops at
 * a document type declaration or a parse error.
 */
#include "sheets/read_support.h"

#include "core/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

namespace sheets {

namespace {
QString megabytes(qint64 bytes)
{
    // The shift truncates to whole mebibytes: 1572864 bytes shows as "1".
    return QString::number(bytes >> 20);
}
}  // namespace

namespace ReadReason {
QString emptyFile()
{
    return TextByKey(QStringLiteral("sheetemptyfile"));
}
QString cannotOpen(const QString& detail)
{
    return FormatText(TextByKey(QStringLiteral("sheetcannotopen")), {detail});
}
QString fileTooBig(qint64 limitBytes)
{
    return FormatText(TextByKey(QStringLiteral("sheetfiletoobig")), {megabytes(limitBytes)});
}
QString partTooBig(qint64 limitBytes)
{
    return FormatText(TextByKey(QStringLiteral("sheetparttoobig")), {megabytes(limitBytes)});
}
QString tooManyRows(qint64 limit)
{
    return FormatText(TextByKey(QStringLiteral("sheettoomanyrows")), {QString::number(limit)});
}
QString tooManyColumns(int limit)
{
    return FormatText(TextByKey(QStringLiteral("sheettoomanycolumns")), {QString::number(limit)});
}
QString tooManyCells(qint64 limit)
{
    return FormatText(TextByKey(QStringLiteral("sheettoomanycells")), {QString::number(limit)});
}
QString unterminatedQuote(qsizetype line)
{
    return FormatText(TextByKey(QStringLiteral("sheetopenquote")), {QString::number(line)});
}
QString notAPackage(const QString& detail)
{
    return FormatText(TextByKey(QStringLiteral("sheetnotpackage")), {detail});
}
QString partMissing(const QString& part)
{
    return FormatText(TextByKey(QStringLiteral("sheetpartmissing")), {part});
}
QString damagedPart(const QString& part, const QString& detail)
{
    return FormatText(TextByKey(QStringLiteral("sheetdamagedpart")), {part, detail});
}
QString unknownKind(const QString& fileName)
{
    return FormatText(TextByKey(QStringLiteral("sheetunknownkind")), {fileName});
}
QString xlsError(int code)
{
    return FormatText(TextByKey(QStringLiteral("sheetxlserror")), {QString::number(code)});
}
QString xlsDamaged()
{
    return TextByKey(QStringLiteral("sheetxlsdamaged"));
}
QString xlsReaderMissing(const QString& program)
{
    return FormatText(TextByKey(QStringLiteral("sheetxlsreadermissing")), {program});
}
}  // namespace ReadReason

bool CheckFileSize(const QString& path, const ReadLimits& limits, ReadError* error)
{
    const QFileInfo info(path);
    // A directory or other non-file path is reported as unopenable, naming the path.
    if (!info.exists() || !info.isFile()) {
        *error = {ReadReason::cannotOpen(path)};
        return false;
    }
    if (info.size() == 0) {
        *error = {ReadReason::emptyFile()};
        return false;
    }
    if (info.size() > limits.maxFileBytes) {
        *error = {ReadReason::fileTooBig(limits.maxFileBytes)};
        return false;
    }
    return true;
}

bool ReadWholeFile(const QString& path, const ReadLimits& limits, QByteArray* bytes, ReadError* error)
{
    if (!CheckFileSize(path, limits, error))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = {ReadReason::cannotOpen(file.errorString())};
        return false;
    }
    *bytes = file.read(limits.maxFileBytes + 1);
    if (bytes->size() > limits.maxFileBytes) {
        *error = {ReadReason::fileTooBig(limits.maxFileBytes)};
        return false;
    }
    // Catches a file that was emptied between the size check and the read.
    if (bytes->isEmpty()) {
        *error = {ReadReason::emptyFile()};
        return false;
    }
    return true;
}

ZipPackage::ZipPackage() = default;

ZipPackage::~ZipPackage()
{
    if (m_zip)
        unzClose(m_zip);
}

bool ZipPackage::open(const QString& path, const ReadLimits& limits, ReadError* error)
{
    if (!CheckFileSize(path, limits, error))
        return false;
    // Kept so that read can apply the cap to each part it unpacks.
    m_partLimit = limits.maxPartBytes;
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    if (!m_zip) {
        // No end of central directory: not a zip, or cut short.
        *error = {ReadReason::notAPackage(QStringLiteral("no zip directory"))};
        return false;
    }
    char name[1024];
    unz_file_info64 info;
    // A failed info fetch ends the listing with the part names gathered so far.
    for (int rc = unzGoToFirstFile(m_zip); rc == UNZ_OK; rc = unzGoToNextFile(m_zip)) {
        if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        m_parts.append(QString::fromUtf8(name));
        // The listing stops at 100001 names; parts beyond that are not seen by has.
        if (m_parts.size() > 100000)
            break;
    }
    if (m_parts.isEmpty()) {
        *error = {ReadReason::notAPackage(QStringLiteral("no parts"))};
        return false;
    }
    return true;
}

bool ZipPackage::has(const QString& part) const
{
    // Compared without regard to case, in the same way read locates a part.
    return m_parts.contains(part, Qt::CaseInsensitive);
}

bool ZipPackage::read(const QString& part, QByteArray* bytes, ReadError* error)
{
    // Cleared first, and again on each failure, so a caller never sees part of a part.
    bytes->clear();
    // 2: names compared without regard to case, as the packages' own readers do.
    if (!m_zip || unzLocateFile(m_zip, part.toUtf8().constData(), 2) != UNZ_OK) {
        *error = {ReadReason::partMissing(part)};
        return false;
    }
    int rc = unzOpenCurrentFile(m_zip);
    if (rc != UNZ_OK) {
        *error = {ReadReason::damagedPart(part, QStringLiteral("zip error %1").arg(rc))};
        return false;
    }
    // Read in pieces and stop at the cap, whatever size the package claims for the part.
    char buffer[1 << 16];
    for (;;) {
        const int got = unzReadCurrentFile(m_zip, buffer, sizeof buffer);
        if (got < 0) {
            unzCloseCurrentFile(m_zip);
            bytes->clear();
            *error = {ReadReason::damagedPart(part, QStringLiteral("zip error %1").arg(got))};
            return false;
        }
        if (got == 0)
            break;
        // With a 1 MiB cap and 1 MiB already read, the next nonempty piece is refused.
        if (bytes->size() + got > m_partLimit) {
            unzCloseCurrentFile(m_zip);
            bytes->clear();
            *error = {ReadReason::partTooBig(m_partLimit)};
            return false;
        }
        bytes->append(buffer, got);
    }
    rc = unzCloseCurrentFile(m_zip);  // UNZ_CRCERROR when the part's check sum does not match
    if (rc != UNZ_OK) {
        bytes->clear();
        *error = {ReadReason::damagedPart(part, QStringLiteral("zip error %1").arg(rc))};
        return false;
    }
    return true;
}

bool XmlTokenOk(QXmlStreamReader& xml, const QString& part, ReadError* error)
{
    // A document type declaration is a normal token to the parser, so it is checked apart from the
    // parser's errors.
    if (xml.tokenType() == QXmlStreamReader::DTD) {
        *error = {ReadReason::damagedPart(part, QStringLiteral("document type declaration"))};
        return false;
    }
    if (xml.hasError()) {
        *error = {ReadReason::damagedPart(part, xml.errorString())};
        return false;
    }
    return true;
}

bool XmlFinishedOk(QXmlStreamReader& xml, const QString& part, ReadError* error)
{
    // Unlike XmlTokenOk, this looks only at the parser's error, for use once reading has stopped.
    if (xml.hasError()) {
        *error = {ReadReason::damagedPart(part, xml.errorString())};
        return false;
    }
    return true;
}

}  // namespace sheets
