#include "core/help_redirect.h"

#include "core/save_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString WriteHelpRedirect(const QUrl& target, const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create %1").arg(folder);
        return QString();
    }
    const QByteArray address = target.toEncoded();
    // Named by the target, not by its text: page names and anchors stay out of file names.
    const QString file = QDir(folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash(address, QCryptographicHash::Sha1).toHex().left(16))
        + QStringLiteral(".html"));
    // The page depends on the target alone: one written before serves again.
    if (QFileInfo::exists(file))
        return file;
    // The encoded address holds no quotes or angle brackets (they are percent-encoded); & is the
    // one character HTML needs escaped inside the attribute.
    QByteArray html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<meta http-equiv=\"refresh\" content=\"0; url=";
    const QByteArray escaped = QByteArray(address).replace("&", "&amp;");
    html += escaped + "\">\n</head><body><a href=\"" + escaped + "\">" + escaped + "</a></body></html>\n";
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || !SaveWhole(out, html)) {
        *error = QStringLiteral("cannot write %1: %2").arg(file, out.errorString());
        return QString();
    }
    return file;
}
