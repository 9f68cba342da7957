/*
 * Builds test input files on disk. WriteZip packs named parts into a zip archive with minizip, and
 * WriteOds and WriteXlsx wrap a test's own sheet XML in each format's package skeleton before
 * passing the parts to WriteZip. WriteXlsWithXlwt runs an external Python script to write an Excel
 * 97-2003 workbook. Texts flattens a sheet that has been read into rows of cell text for
 * comparisons. Parts enter the archive in list order, so the caller decides which entry comes
 * first.
 */
#include "sheet_fixtures.h"

#include <QFile>
#include <QProcess>

#include <minizip/zip.h>

namespace fixtures {

bool WriteZip(const QString& path, const Parts& parts)
{
    // APPEND_STATUS_CREATE starts a new archive at the path. QFile::encodeName converts the path
    // so that non-ASCII names reach the C library in the file system's encoding.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // After any step fails, ok stays false and the && short-circuits every later minizip call for
    // the remaining parts, but the archive is still closed below.
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo info{};
        // Only a part named exactly "mimetype" is stored (method 0, level 0); every other part is
        // deflated at level 6.
        const bool stored = name == u"mimetype";
        ok = ok && zipOpenNewFileInZip(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       stored ? 0 : Z_DEFLATED, stored ? 0 : 6) == ZIP_OK;
        // The size is cast to unsigned, the length type this minizip call takes.
        ok = ok && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose is evaluated first, so the archive is closed even when a part failed; the result is
    // true only when the close and every part succeeded.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate drops any old content. A short write counts as failure, and an empty array succeeds
    // as soon as the file opens.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened yields an empty array, which a caller can't tell apart from an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteOds(const QString& path, const QByteArray& tables)
{
    // The office, table and text prefixes are declared on the root element, so `tables` can use
    // them without declaring them itself.
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:spreadsheet>"
        + tables + "</office:spreadsheet></office:body></office:document-content>";
    // The manifest lists only the package root and content.xml, the one content part written.
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // mimetype is first in the list and so becomes the first entry of the archive, stored
    // uncompressed by WriteZip.
    return WriteZip(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                           {QStringLiteral("content.xml"), content},
                           {QStringLiteral("META-INF/manifest.xml"), manifest}});
}

bool WriteXlsx(const QString& path, const QList<std::pair<QString, QByteArray>>& sheets, const QByteArray& sharedStrings,
               const QByteArray& styles, bool date1904)
{
    // ns is pasted into the root element of each generated part (workbook, worksheet, sst,
    // styleSheet): the main spreadsheet namespace as the default and r: for relationship ids.
    const QByteArray ns = " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
                          " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook" + ns + ">";
    // With date1904 the workbook declares the 1904 date system, so a reader must count serial
    // dates from that base.
    if (date1904)
        workbook += "<workbookPr date1904=\"true\"/>";
    workbook += "<sheets>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    Parts parts;
    // Sheet i gets the number n = i + 1 in three places that must agree: sheetId, relationship id
    // rIdn and part name sheetn.xml. For example, the second sheet is sheetId 2, rId2,
    // xl/worksheets/sheet2.xml.
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        // The name goes in as UTF-8 without escaping, so it must already be valid inside an XML
        // attribute.
        workbook += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + relNs + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet" + ns + "><sheetData>" + sheets[i].second
                          + "</sheetData></worksheet>"});
    }
    workbook += "</sheets></workbook>";
    // The shared strings and styles parts get the fixed ids rIdS and rIdT, which can't collide
    // with the numbered rIdn of the sheets.
    if (!sharedStrings.isEmpty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"" + relNs + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.append({QStringLiteral("xl/sharedStrings.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst" + ns + ">" + sharedStrings + "</sst>"});
    }
    if (!styles.isEmpty()) {
        rels += "<Relationship Id=\"rIdT\" Type=\"" + relNs + "/styles\" Target=\"styles.xml\"/>";
        parts.append({QStringLiteral("xl/styles.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<styleSheet" + ns + ">" + styles + "</styleSheet>"});
    }
    rels += "</Relationships>";
    // The three prepends run in reverse order, so the archive starts with [Content_Types].xml,
    // xl/workbook.xml and its relationships, followed by the sheets and the optional parts.
    parts.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
    parts.prepend({QStringLiteral("xl/workbook.xml"), workbook});
    parts.prepend({QStringLiteral("[Content_Types].xml"),
                   "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
    return WriteZip(path, parts);
}

bool WriteXlsWithXlwt(const QString& path, QString* error)
{
    QProcess p;
    // The system's interpreter: python3-xlwt is a Debian package.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(SONGDA_MAKE_XLS), path});
    // Waits at most 60 seconds. A timeout, a crash or a non-zero exit returns false. In that case
    // error receives the script's stderr followed by QProcess's error string, so error must be
    // non-null whenever failure is possible.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return false;
    }
    return true;
}

QList<QStringList> Texts(const sheets::Sheet& sheet)
{
    // Each row keeps its own length, so ragged rows stay ragged; every cell goes through
    // Cell::toText.
    QList<QStringList> out;
    for (const sheets::Row& row : sheet.rows) {
        QStringList texts;
        for (const sheets::Cell& c : row)
            texts.append(c.toText());
        out.append(texts);
    }
    return out;
}

}  // namespace fixtures
