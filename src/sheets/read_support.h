#pragma once
// What the readers share: the reasons they give in the user's language, the size-checked reading
// of a file, the parts of a zip package unpacked with a cap (a bomb stops at the cap), and the
// refusal of XML that declares a document type (the road to entity expansion).
#include "sheets/sheet_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QXmlStreamReader;

namespace sheets {

namespace ReadReason {
QString emptyFile();
QString cannotOpen(const QString& detail);
QString fileTooBig(qint64 limitBytes);
QString partTooBig(qint64 limitBytes);
QString tooManyRows(qint64 limit);
QString tooManyColumns(int limit);
QString tooManyCells(qint64 limit);
QString unterminatedQuote(qsizetype line);
QString notAPackage(const QString& detail);
QString partMissing(const QString& part);
QString damagedPart(const QString& part, const QString& detail);
QString unknownKind(const QString& fileName);
QString xlsError(int code);
// The .xls reader process crashed, ran past its time or answered nonsense.
QString xlsDamaged();
// The .xls reader process (`program`) is missing or cannot be started.
QString xlsReaderMissing(const QString& program);
}  // namespace ReadReason

// The whole file, refused when empty, unreadable or above limits.maxFileBytes.
bool ReadWholeFile(const QString& path, const ReadLimits& limits, QByteArray* bytes, ReadError* error);
// The size check alone (for readers that open the file themselves).
bool CheckFileSize(const QString& path, const ReadLimits& limits, ReadError* error);

// A zip package (.xlsx, .ods) opened for reading, through the system's minizip.
class ZipPackage {
public:
    ZipPackage();
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;
    bool open(const QString& path, const ReadLimits& limits, ReadError* error);
    bool has(const QString& part) const;
    // The unpacked part; false with the reason when it is missing, damaged or above the cap.
    bool read(const QString& part, QByteArray* bytes, ReadError* error);

private:
    void* m_zip = nullptr;  // unzFile
    QStringList m_parts;
    qint64 m_partLimit = 0;
};

// After each readNext(): false with the reason when the document declares a document type or the
// XML is broken; `part` names the part in the reason.
bool XmlTokenOk(QXmlStreamReader& xml, const QString& part, ReadError* error);
// The reason for a reader that stopped with an error.
bool XmlFinishedOk(QXmlStreamReader& xml, const QString& part, ReadError* error);

}  // namespace sheets
