/*
 * Reads, recognises, decodes and writes pictures kept in database blob cells. Stored bytes may
 * carry an 8-byte header in front of the picture. PictureStart finds where the picture begins, and
 * the decoders and file writers slice past that header first. DetectPictureType picks a type from
 * the leading bytes, QtFormat maps it to a Qt reader name, and decode turns the bytes into an
 * upright QImage. LoadPicture first lets EnsureThumbnail fill a missing thumbnail cell from the
 * picture, then reads the column it was asked for.
 */
#include "media/pictures.h"

#include "core/data_module.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/save_file.h"
#include "core/sql_text.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace {

// Compared case-insensitively in LoadPicture, so a request for "photograph_THUMB" also skips the
// thumbnail step and never tries to build a thumbnail from itself.
const QLatin1String kThumbColumn("Photograph_thumb");

// Reads two bytes at `at` as little-endian; there is no bounds check, so the caller must have
// checked that at + 2 fits in the data.
quint16 U16At(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// Four-byte little-endian read with the same precondition as U16At: the caller must have checked
// that at + 4 fits in the data.
quint32 U32At(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// " where key="value"" with the value escaped for the connection.
QString KeyCondition(const db::Connection& connection, const QString& keyColumn, const QString& key)
{
    // Only `key` is escaped; `keyColumn` is pasted as it stands, so it must be a column name the
    // program itself chose.
    return QString(QLatin1String(" where ") + keyColumn + u'=' + db::sql::text(connection, key));
}

// The value of one blob cell; false when there is no connection, no row or a NULL.
bool ReadBlob(const QString& table, const QString& keyColumn, const QString& key, const QString& column,
              QByteArray* data)
{
    // Returns false, not an error, when no data module or open connection exists, so callers treat
    // "no database" like "no picture".
    TDM* dm = DM();
    if (!dm || !dm->dmglobal.isOpen())
        return false;
    db::ResultSet rows = dm->dmglobal.query(QString(QLatin1String("select ") + column + QLatin1String(" from ")
                                                    + table + KeyCondition(dm->dmglobal, keyColumn, key)));
    if (!rows.next() || rows.isNull(0))
        return false;
    *data = rows.bytes(0);
    return true;
}

// Goes through QSaveFile and SaveWhole, so the bytes reach `fileName` only through that save path
// rather than by writing the target directly.
bool WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return SaveWhole(file, bytes);
}

// Only the types this module can decode get a reader name. "wmf", "emf" and unknown types give
// nullptr, and ImageFromBytes then refuses them instead of guessing.
const char* QtFormat(const QString& type)
{
    if (type == QLatin1String("bmp"))
        return "BMP";
    if (type == QLatin1String("png"))
        return "PNG";
    if (type == QLatin1String("jpg"))
        return "JPEG";
    if (type == QLatin1String("ico"))
        return "ICO";
    return nullptr;
}

// Decodes with the readers' own type detection when `format` is null. Photos come upright: a
// camera or phone writes the pixels as the sensor saw them and an orientation tag saying how to
// turn them, which every picture viewer follows.
bool decode(const QByteArray& bytes, const char* format, QImage* image)
{
    // The buffer wraps the bytes in a QIODevice, which is what QImageReader reads from.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Applies the orientation tag while reading, so callers never rotate the picture themselves.
    reader.setAutoTransform(true);
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return false;
    *image = decoded;
    return true;
}

}  // namespace

// Example: 108 bytes starting with 16-bit 1, 16-bit 256 and a 32-bit field of 100 give 8, since
// 108 − 8 = 100. If the length field says 99, the header is not recognised and the result is 0, so
// the bytes are judged from their first byte. Fewer than 8 bytes always give 0.
qsizetype PictureStart(const QByteArray& data)
{
    if (data.size() >= 8 && U16At(data, 0) == 1 && U16At(data, 2) == 256
        && U32At(data, 4) == static_cast<quint32>(data.size() - 8))
        return 8;
    return 0;
}

QString DetectPictureType(const QByteArray& data)
{
    if (data.isEmpty())
        return QString();
    // From here on every test looks at the picture itself, past any header.
    const QByteArray picture = data.sliced(PictureStart(data));
    const qsizetype n = picture.size();
    if (picture.startsWith("BM"))
        return QStringLiteral("bmp");
    if (picture.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (picture.startsWith("\xff\xd8"))
        return QStringLiteral("jpg");
    // The tests run in this order and the first match wins; the length guards keep the
    // little-endian reads and the slice inside the data.
    if (n >= 4 && U32At(picture, 0) == 0x9AC6CDD7u)
        return QStringLiteral("wmf");
    if (n >= 44 && picture.sliced(40, 4) == " EMF")
        return QStringLiteral("emf");
    // Checked last because it is the loosest test: any six or more bytes whose second 16-bit word
    // is 0 or 1 are reported as "ico" once the earlier types have not matched.
    if (n >= 6 && U16At(picture, 2) <= 1)
        return QStringLiteral("ico");
    return QString();
}

// The type is detected on the full bytes, which is where PictureStart looks for the header, but
// the decoder is given only the picture after that header.
bool ImageFromBytes(const QByteArray& data, QImage* image)
{
    const char* format = QtFormat(DetectPictureType(data));
    if (!format)
        return false;
    return decode(data.sliced(PictureStart(data)), format, image);
}

// Tries the stored types first, then lets Qt detect the format itself from the unsliced bytes, so
// files in formats DetectPictureType does not know can still be read.
bool ImageFromPictureFile(const QByteArray& data, QImage* image)
{
    if (data.isEmpty())
        return false;
    if (ImageFromBytes(data, image))
        return true;
    return decode(data, nullptr, image);
}

// Works in three steps: a count that is exactly 1 only when the row exists, has a picture and
// lacks a thumbnail; reading and decoding the picture; and an update guarded again by "is null".
void EnsureThumbnail(const QString& table, const QString& keyColumn, const QString& key, const QString& thumbColumn,
                     const QString& pictureColumn)
{
    try {
        TDM* dm = DM();
        if (!dm || !dm->dmglobal.isOpen())
            return;
        const QString missing = dm->dmglobal.scalar(
            QString(QLatin1String("select count(*) from ") + table + KeyCondition(dm->dmglobal, keyColumn, key) + QLatin1String(" and ")
                    + pictureColumn + QLatin1String(" is not null and ") + thumbColumn + QLatin1String(" is null")));
        // The count comes back as text; anything but "1" means no row, no picture or a thumbnail
        // already present, and nothing is done.
        if (missing != QLatin1String("1"))
            return;
        QByteArray data;
        QImage picture;
        if (!ReadBlob(table, keyColumn, key, pictureColumn, &data) || !ImageFromBytes(data, &picture))
            return;
        // Encoded in memory: no file that two workstations or two windows could share.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // scaledToWidth keeps the aspect ratio, so a 1000×750 picture becomes 320×240.
        if (!picture.scaledToWidth(kThumbnailWidth, Qt::SmoothTransformation).save(&buffer, "JPEG"))
            return;
        // Only while the row still has no thumbnail: another workstation saving a new picture
        // meanwhile wrote its own, which one made from the old picture must not replace.
        dm->dmglobal.exec(QString(QLatin1String("update ") + table + QLatin1String(" set ") + thumbColumn + u'='
                                  + db::sql::blob(jpeg) + KeyCondition(dm->dmglobal, keyColumn, key) + QLatin1String(" and ")
                                  + thumbColumn + QLatin1String(" is null")));
    } catch (const std::exception& e) {
        WriteLog(QLatin1String("EnsureThumbnail ") + table + u' ' + key + QLatin1String(": ")
                 + QString::fromUtf8(e.what()));
    }
}

// Exceptions from the thumbnail step are caught inside EnsureThumbnail, so a failed thumbnail does
// not stop the picture from loading.
bool LoadPicture(const QString& table, const QString& keyColumn, const QString& key, QImage* picture,
                 const QString& column)
{
    try {
        if (column.compare(kThumbColumn, Qt::CaseInsensitive) != 0)
            EnsureThumbnail(table, keyColumn, key, kThumbColumn, column);
        QByteArray data;
        return ReadBlob(table, keyColumn, key, column, &data) && ImageFromBytes(data, picture);
    } catch (const std::exception& e) {
        WriteLog(QLatin1String("LoadPicture ") + table + u' ' + key + QLatin1String(": ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// The extension comes from the detected type, and only the picture after any header is written, so
// the file opens as a plain image. Unknown types or an empty base name return an empty string and
// write nothing.
QString SavePictureToFile(const QByteArray& data, const QString& baseName)
{
    const QString type = DetectPictureType(data);
    if (type.isEmpty() || baseName.isEmpty())
        return QString();
    const QString fileName = baseName + u'.' + type;
    if (!WriteFile(fileName, data.sliced(PictureStart(data)))) {
        WriteLog(QLatin1String("SavePictureToFile: cannot write ") + fileName);
        return QString();
    }
    return fileName;
}

// Encoding as PNG first lets the byte overload detect "png" and add that extension.
QString SavePictureToFile(const QImage& picture, const QString& baseName)
{
    if (picture.isNull())
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return QString();
    return SavePictureToFile(png, baseName);
}

// Creates the folder on the first call and hands back the same one on every later call; empty when
// creation failed.
QString PrivatePictureFolder()
{
    // Made once per process; QTemporaryDir gives it a random name and the owner's rights only.
    static QTemporaryDir* folder = [] {
        // The "temp" environment variable is tried first and used only if it names an existing
        // folder; otherwise Qt's temporary path is used.
        QString base = qEnvironmentVariable("temp");
        if (base.isEmpty() || !QDir(base).exists())
            base = QDir::tempPath();
        auto* dir = new QTemporaryDir(QDir(base).filePath(QStringLiteral("songda-pictures-XXXXXX")));
        if (!dir->isValid())
            WriteLog(QLatin1String("PrivatePictureFolder: cannot make a folder below ") + base);
        return dir;
    }();
    // Registers the deletion once, and only after the folder exists. Deleting the QTemporaryDir at
    // exit removes the folder and its files.
    static const bool removedAtExit = [] {
        std::atexit([] { delete folder; });
        return true;
    }();
    Q_UNUSED(removedAtExit);
    return folder->isValid() ? folder->path() : QString();
}

QString PictureViewBaseName(const QString& key)
{
    // Atomic, so calls from several threads still get distinct numbers.
    static std::atomic<int> serial{0};
    QString folder = PrivatePictureFolder();
    if (folder.isEmpty())
        return QString();
    QString base = key;
    // Example: key "A/7" becomes "A_7", and the first call returns the folder path plus "A_7-1".
    // Control characters are replaced as well.
    for (QChar& c : base)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c < QChar(32))
            c = u'_';
    // There is no extension here; the save functions add one after detecting the type.
    return QDir(folder).filePath(base + u'-' + QString::number(++serial));
}

QByteArray EncodeImage(const QImage& picture, const char* format, int quality)
{
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format, quality))
        bytes.clear();
    return bytes;
}

QByteArray ThumbnailJpeg(const QImage& picture)
{
    // The width check also keeps the division on the next line from dividing by zero.
    if (picture.isNull() || picture.width() <= 0)
        return QByteArray();
    // Example: 1000×750 gives 320·750/1000 = 240. A 1000×1 picture gives 0.32, which rounds to 0
    // and is raised to 1, because an image cannot have zero height.
    const int height = std::max(1, int(std::lround(double(kThumbnailWidth) * picture.height() / picture.width())));
    return EncodeImage(picture.scaled(kThumbnailWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPG", 85);
}

bool SaveBlobToFile(const QString& table, const QString& keyColumn, const QString& key, QString* fileName,
                    const QString& column, const QString& baseName)
{
    QString written;
    try {
        QByteArray data;
        if (ReadBlob(table, keyColumn, key, column, &data))
            written = SavePictureToFile(data, baseName);
    } catch (const std::exception& e) {
        WriteLog(QLatin1String("SaveBlobToFile ") + table + u' ' + key + QLatin1String(": ")
                 + QString::fromUtf8(e.what()));
    }
    // `fileName` receives an empty string on every failure, including a logged exception, so a
    // stale name never survives.
    if (fileName)
        *fileName = written;
    return !written.isEmpty();
}

// Scaling ignores the aspect ratio: the caller's width and height are used exactly, even if the
// picture is stretched.
bool SaveJpeg(const QImage& picture, const QString& file, int width, int height)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&buffer, "JPEG"))
        return false;
    if (!WriteFile(file, jpeg)) {
        WriteLog(QLatin1String("SaveJpeg: cannot write ") + file);
        return false;
    }
    return true;
}
