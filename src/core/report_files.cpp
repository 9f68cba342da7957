/*
 * Finds the report templates and report.ini of the current language, keeping a writable folder
 * next to the shipped one. ReportFolder makes the written folder on first use and seeds it from
 * the shipped folder. The other path helpers build on its result; when it is empty they fall back
 * to the written path, so callers still get a path. Standard templates are looked for in the
 * written folder first, then the shipped one, and WritableTemplatePath copies a template found
 * only in the shipped folder before it is edited. User-typed names pass IsValidTemplateName before
 * they become file paths.
 */
#include "core/report_files.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/save_file.h"
#include "core/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kDefaultSection = QStringLiteral("default");
const QString kSuffix = QStringLiteral(".fr3");

QString languageFolderName()
{
    const QString language = CurrentLanguage();
    // An empty language falls back to CHINESE_SIMPLIFIED, so the folder name is never empty.
    return language.isEmpty() ? QStringLiteral("CHINESE_SIMPLIFIED") : language;
}

QString relativeFolder()
{
    return QStringLiteral("report/") + languageFolderName();
}

QString writtenFolder()
{
    return QDir::cleanPath(ProgramFile(relativeFolder(), FileRole::Written));
}

void copyWritable(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite an existing target, so files already in the written folder
    // stay as they are; permissions are widened only after a copy succeeded.
    if (QFile::copy(from, to))
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
}

// Copies the shipped templates (the standard ones and each window's user templates) and the
// shipped report.ini into a newly made written folder; files already there are kept. Copies are
// made writable by their owner (the shipped files of a system-wide installation are read-only).
void seedFromShipped(const QString& written)
{
    const QString shipped = ShippedReportFolder();
    // When both roles give the same folder, files would be copied onto themselves; a missing
    // shipped folder leaves the new folder empty.
    if (shipped == written || !QFileInfo(shipped).isDir())
        return;
    const QDir from(shipped);
    for (const QFileInfo& f : from.entryInfoList({QStringLiteral("*.fr3"), QStringLiteral("report.ini")}, QDir::Files))
        copyWritable(f.filePath(), written + u'/' + f.fileName());
    // Each subfolder holds one window's user templates; only its .fr3 files are copied, one level
    // deep.
    for (const QFileInfo& sub : from.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = written + u'/' + sub.fileName();
        QDir().mkpath(target);
        for (const QFileInfo& f : QDir(sub.filePath()).entryInfoList({QStringLiteral("*.fr3")}, QDir::Files))
            copyWritable(f.filePath(), target + u'/' + f.fileName());
    }
}

}  // namespace

QString ShippedReportFolder()
{
    return QDir::cleanPath(ProgramFile(relativeFolder(), FileRole::Shipped));
}

QString ReportFolder()
{
    const QString folder = writtenFolder();
    // An existing folder is returned without seeding, so seeding happens only when the folder is
    // first made and templates deleted later are not brought back.
    if (QFileInfo(folder).isDir())
        return folder;
    // Failure gives an empty result, which the callers below replace with writtenFolder() to still
    // build a path.
    if (!QDir().mkpath(folder)) {
        WriteLog(QStringLiteral("The report folder %1 cannot be created").arg(folder));
        return QString();
    }
    seedFromShipped(folder);
    return folder;
}

QString ReportIniPath()
{
    const QString folder = ReportFolder();
    const QString file = (folder.isEmpty() ? writtenFolder() : folder) + QStringLiteral("/report.ini");
    // When the folder could not be made, the path is returned but no file is created; the default
    // section goes through QSaveFile, so the target appears whole or not at all.
    if (!folder.isEmpty() && !QFileInfo::exists(file)) {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || !SaveWhole(out, "[default]\n"))
            WriteLog(QStringLiteral("%1 cannot be created: %2").arg(file, out.errorString()));
    }
    return file;
}

QString StandardTemplatePath(const QString& section)
{
    const QString name = section + kSuffix;
    const QString folder = ReportFolder();
    // For section "sale" the written folder's sale.fr3 is tried first, then the shipped sale.fr3,
    // so a copy edited after WritableTemplatePath wins over the shipped file.
    const QString written = (folder.isEmpty() ? writtenFolder() : folder) + u'/' + name;
    if (QFileInfo::exists(written))
        return written;
    const QString shipped = ShippedReportFolder() + u'/' + name;
    if (QFileInfo::exists(shipped))
        return shipped;
    // When neither file exists, the written path is returned so that a new template is created
    // there.
    return written;
}

QString WritableTemplatePath(const QString& file)
{
    const QString shipped = ShippedReportFolder();
    const QString folder = ReportFolder();
    // Without a separate written folder there is nowhere to copy to, so the file is used where it
    // is.
    if (folder.isEmpty() || shipped == folder)
        return file;
    const QFileInfo info(file);
    // Only files lying directly in the shipped folder are redirected; user templates in subfolders
    // and files elsewhere keep their path.
    if (QDir::cleanPath(info.absolutePath()) != shipped)
        return file;
    const QString copy = folder + u'/' + info.fileName();
    // An existing copy is reused and not overwritten, so earlier edits in it survive.
    if (!QFileInfo::exists(copy) && !QFile::copy(file, copy)) {
        WriteLog(QStringLiteral("The template %1 cannot be copied to %2").arg(file, copy));
        return file;
    }
    // A copied file keeps the read-only permission of the shipped one.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
    return copy;
}

QString UserTemplateFolder(const QString& section)
{
    const QString folder = ReportFolder();
    return (folder.isEmpty() ? writtenFolder() : folder) + u'/' + section;
}

QStringList UserTemplateNames(const QString& section)
{
    QStringList names;
    const QDir dir(UserTemplateFolder(section));
    // completeBaseName drops only the last suffix: "a.b.fr3" is listed as "a.b".
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
        names.append(f.completeBaseName());
    return names;
}

QString UserTemplatePath(const QString& section, const QString& name)
{
    if (!IsValidTemplateName(name))
        return QString();
    return UserTemplateFolder(section) + u'/' + name + kSuffix;
}

bool IsValidTemplateName(const QString& name)
{
    // The ".." test also rejects names such as "a..b"; the length counts UTF-16 code units.
    if (name.trimmed().isEmpty() || name.size() > 100 || name.startsWith(u'.') || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        // Backslash and colon are refused on every platform, so a name accepted on one system is
        // accepted on another.
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString TemplateNameOfFile(const QString& fileName)
{
    QString name = QFileInfo(fileName).fileName();
    // The suffix is matched in any case: "Bill.FR3" gives "Bill", while "Bill.txt" comes back
    // unchanged.
    if (name.endsWith(kSuffix, Qt::CaseInsensitive))
        name.chop(kSuffix.size());
    return name;
}

QString ReadDefaultReport(const QString& key)
{
    return IniReadString(ReportIniPath(), kDefaultSection, key, QString());
}

bool WriteDefaultReport(const QString& key, const QString& description)
{
    const QString file = ReportIniPath();
    if (IniWriteStringIfChanged(file, kDefaultSection, key, description))
        return true;
    WriteLog(QStringLiteral("%1 cannot be written").arg(file));
    return false;
}

QString ChooseReportTemplate(const QString& section, int userTemplates, int checkedIndex, const QString& checkedCaption)
{
    // userTemplates 0 with checkedIndex 3 gives the standard template, as does checkedIndex 0.
    // checkedIndex -1 gives empty. checkedIndex 2 captioned "Wide" gives the user template "Wide",
    // which is also empty when that caption is not a valid name.
    if (userTemplates <= 0 || checkedIndex == 0)
        return StandardTemplatePath(section);
    if (checkedIndex < 0)
        return QString();
    return UserTemplatePath(section, checkedCaption);
}
