/*
 * Hands attachments to the desktop's program through one replaceable opener function, kept in a
 * function-local static so that it exists from the first call on. OpenStoredAttachment has
 * ExtractForOpening produce a local file and then acts on the outcome it reports.
 * OpenLocalAttachment checks that the file exists and is not a program before handing it on. Both
 * end in handOver, which logs and warns when no program accepted the file. AttachmentIcon maps an
 * extension to a theme icon and keeps one icon per lowercase extension.
 */
#include "attachments_ui/attachment_opening.h"

#include "attachments/attachment_store.h"
#include "core/log.h"
#include "core/texts.h"
#include "shell/ui_dialogs.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QUrl>

namespace {

DesktopOpener& opener()
{
    // The default turns the path into a file URL for QDesktopServices; SetDesktopOpener replaces
    // this same instance.
    static DesktopOpener instance = [](const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    return instance;
}

QString text(const QString& key, const QStringList& args = {})
{
    return FormatText(TextByKey(key), args);
}

bool handOver(QWidget* parent, const QString& file, const QString& shownName)
{
    if (opener()(file))
        return true;
    WriteLog(QStringLiteral("Attachment: no program opened ") + file);
    ui::Message(MessageKind::Warning, InformationTitle(), text(QStringLiteral("attachnoopener"), {shownName}), parent);
    return false;
}

}  // namespace

void SetDesktopOpener(DesktopOpener newOpener)
{
    // An empty function restores the default rather than being stored, so opener() is always
    // callable.
    opener() = newOpener ? std::move(newOpener)
                         : DesktopOpener([](const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); });
}

bool OpenStoredAttachment(QWidget* parent, TDM& dm, const QString& table, qint64 id, const QString& fileName)
{
    QString path, error;
    // Only Ready hands the file on. RefusedProgram shows the extractor's own text as a warning.
    // Failed falls through to the error message below, which carries the extractor's error.
    switch (ExtractForOpening(dm, table, id, fileName, &path, &error)) {
    case OpenCheck::Ready:
        return handOver(parent, path, fileName);
    case OpenCheck::RefusedProgram:
        ui::Message(MessageKind::Warning, InformationTitle(), error, parent);
        return false;
    case OpenCheck::Failed:
        break;
    }
    ui::Message(MessageKind::Error, ErrorTitle(), text(QStringLiteral("attachopenfailed"), {fileName, error}), parent);
    return false;
}

bool OpenLocalAttachment(QWidget* parent, const QString& localFile, const QString& fileName)
{
    if (!QFileInfo(localFile).isFile()) {
        ui::Message(MessageKind::Error, ErrorTitle(),
                    text(QStringLiteral("attachopenfailed"),
                         {fileName, text(QStringLiteral("attachreadfailed"), {localFile, QStringLiteral("-")})}),
                    parent);
        return false;
    }
    // Both the caption the entry is listed under and the file's own name are checked; either one
    // alone refuses the file.
    if (IsProgramFile(fileName, localFile) || IsProgramFile(QFileInfo(localFile).fileName(), localFile)) {
        ui::Message(MessageKind::Warning, InformationTitle(),
                    text(QStringLiteral("attachprogramrefused"), {SafeAttachmentFileName(fileName)}), parent);
        return false;
    }
    return handOver(parent, localFile, fileName);
}

QIcon AttachmentIcon(const QString& fileName)
{
    static QHash<QString, QIcon> cache;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    auto found = cache.constFind(suffix);
    if (found != cache.constEnd())
        return *found;
    static QMimeDatabase mimes;
    // A made-up name "x." plus the suffix finds the type by extension alone, without reading any
    // file; an empty suffix gives "x." and gets its own cache entry.
    const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) {
        // When neither the type's icon nor its generic icon is in the theme, the plain file icon
        // is used and cached too, so the lookup is not repeated.
        static QFileIconProvider provider;
        icon = provider.icon(QFileIconProvider::File);
    }
    cache.insert(suffix, icon);
    return icon;
}
