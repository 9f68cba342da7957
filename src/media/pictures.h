#pragma once
// Pictures stored in blob columns (item photographs and their thumbnails): type detection,
// loading, thumbnails and files. The statements run on the data module's connection; table and
// column names are the program's own, keys are escaped. Errors are logged and swallowed: a
// picture that cannot be shown is no reason to stop the window that shows it.
#include <QByteArray>
#include <QImage>
#include <QString>

// Width of the thumbnails kept beside the pictures.
constexpr int kThumbnailWidth = 320;

// The file extension of a stored picture: "bmp", "png", "jpg", "wmf", "emf", "ico"; empty when
// the bytes are empty or of none of these types. Bytes that begin with an embedded-object header
// (16-bit 1, 16-bit 256, 32-bit length of the rest) are judged by the picture after it.
QString DetectPictureType(const QByteArray& data);
// Offset of the picture inside `data`: 8 after an embedded-object header, else 0.
qsizetype PictureStart(const QByteArray& data);
// Decodes stored picture bytes into `image`; false for empty bytes, an unknown type or a type
// without a decoder here (metafiles).
bool ImageFromBytes(const QByteArray& data, QImage* image);
// Decodes a picture file the operator chose: the stored types and every other type the image
// readers know (GIF, PBM/PGM/PPM, XPM, …). False for bytes that are no readable picture.
bool ImageFromPictureFile(const QByteArray& data, QImage* image);

// Loads the picture of one row into `picture`. Unless `column` is the thumbnail column itself,
// the row's thumbnail is made first when it is missing. False when the value is NULL, the row is
// missing or the picture cannot be decoded.
bool LoadPicture(const QString& table, const QString& keyColumn, const QString& key, QImage* picture,
                 const QString& column = QStringLiteral("Photograph"));
// When the row has a picture but no thumbnail: the picture scaled to kThumbnailWidth with its
// aspect ratio, stored as JPEG in `thumbColumn`.
void EnsureThumbnail(const QString& table, const QString& keyColumn, const QString& key,
                     const QString& thumbColumn = QStringLiteral("Photograph_thumb"),
                     const QString& pictureColumn = QStringLiteral("Photograph"));
// Writes the blob of one row to baseName + "." + its type's extension; *fileName receives that
// name, or an empty text (and false) when the value is NULL or of an unknown type.
bool SaveBlobToFile(const QString& table, const QString& keyColumn, const QString& key, QString* fileName,
                    const QString& column, const QString& baseName);
// Where a picture is written to be opened by the desktop's viewer or read back from a capture: a
// folder of this process only (made on first use below the temporary folder, $temp or the
// system's, readable by its owner alone, removed at exit) and a name of its own for every call:
// the key with the characters a file name cannot hold replaced by "_", a dash and a serial number
// (no extension; SaveBlobToFile adds the type's). Two windows showing the same item never write
// over each other's file, and no other user can put a file there to be opened instead.
QString PictureViewBaseName(const QString& key);
// The private folder itself; empty when it cannot be made.
QString PrivatePictureFolder();
// Picture bytes in memory written the same way; returns the file name or an empty text.
QString SavePictureToFile(const QByteArray& data, const QString& baseName);
// A decoded picture written as PNG (lossless) to baseName + ".png"; the file name or empty.
QString SavePictureToFile(const QImage& picture, const QString& baseName);
// The thumbnail kept beside a picture: kThumbnailWidth wide, the height in the picture's
// proportion (at least 1), as JPEG. Empty for an empty picture.
QByteArray ThumbnailJpeg(const QImage& picture);
// The picture encoded as `format` ("JPG", "PNG") with `quality` (-1: the encoder's default).
QByteArray EncodeImage(const QImage& picture, const char* format, int quality = -1);
// The picture scaled to width × height, written as JPEG to `file`.
bool SaveJpeg(const QImage& picture, const QString& file, int width, int height);
