/*
 * Carries out the template dialog's file operations on user templates, each returning a
 * TemplateFileResult. done() marks success with the resulting file, and refused() logs a line and
 * returns a status with an empty file and the user's message. Each operation checks in order
 * (name, then an existing target, then the file-system call) and stops at the first refusal, so
 * later steps never run after a failed one. importUserTemplate checks that the file loads as a
 * template and then hands it to copyToUserTemplates. renameUserTemplate also moves the stored
 * default name along with the file.
 */
#include "reports/template_files.h"

#include "core/log.h"
#include "core/report_files.h"
#include "core/texts.h"
#include "reports/report_template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace reports {

namespace {

using Status = TemplateFileResult::Status;

// On success the file is the template's path now; deleteUserTemplate passes an empty one because
// no file remains.
TemplateFileResult done(const QString& file)
{
    return {Status::Done, file, QString()};
}

// The log line is written before returning, so every refusal is logged; NameTaken refusals pass no
// message, and the dialog's shown() shows nothing for that status.
TemplateFileResult refused(Status status, const QString& logLine, const QString& message = QString())
{
    WriteLog(logLine);
    return {status, QString(), message};
}

// Fills the text of the given key with the path in the platform's native separators.
QString text(const char* key, const QString& argument)
{
    return FormatText(TextByKey(QLatin1String(key)), {QDir::toNativeSeparators(argument)});
}

}  // namespace

TemplateFileResult copyToUserTemplates(const QString& section, const QString& source, const QString& name)
{
    // An empty path from UserTemplatePath is the sign of a name it will not accept.
    const QString target = UserTemplatePath(section, name);
    if (target.isEmpty())
        return refused(Status::InvalidName, QStringLiteral("The template name %1 is not valid").arg(name),
                       TextByKey(QStringLiteral("invalidrepname")));
    if (QFileInfo::exists(target))
        return refused(Status::NameTaken, QStringLiteral("The template %1 was not copied to %2: the name is taken").arg(source, target));
    // The folder is made first so a section without user templates yet can receive its first copy.
    QDir().mkpath(UserTemplateFolder(section));
    if (!QFile::copy(source, target))
        return refused(Status::Failed, QStringLiteral("The template %1 was not copied to %2").arg(source, target),
                       text("reportcopyfailed", target));
    // Adds owner write permission so the copy stays editable even when the source file was
    // read-only.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    return done(target);
}

TemplateFileResult renameUserTemplate(const QString& section, const QString& defaultKey, const QString& file,
                                      const QString& oldName, const QString& newName)
{
    const QString target = UserTemplatePath(section, newName);
    if (target.isEmpty())
        return refused(Status::InvalidName, QStringLiteral("The template name %1 is not valid").arg(newName),
                       TextByKey(QStringLiteral("invalidrepname")));
    if (QFileInfo::exists(target))
        return refused(Status::NameTaken, QStringLiteral("The template %1 was not renamed to %2: the name is taken").arg(file, target));
    if (!QFile::rename(file, target))
        return refused(Status::Failed, QStringLiteral("The template %1 was not renamed to %2").arg(file, target),
                       text("reportrenamefailed", target));
    // Runs only after a successful rename, so a failed rename leaves the stored default untouched;
    // the default follows only when it named exactly the old template.
    if (ReadDefaultReport(defaultKey) == oldName)
        WriteDefaultReport(defaultKey, newName);
    return done(target);
}

TemplateFileResult deleteUserTemplate(const QString& file)
{
    if (!QFile::remove(file))
        return refused(Status::Failed, QStringLiteral("The template %1 was not deleted").arg(file),
                       text("reportdeletefailed", file));
    return done(QString());
}

TemplateFileResult importUserTemplate(const QString& section, const QString& file)
{
    // The name is taken from the file itself, so an import always lands under its file's name.
    const QString name = TemplateNameOfFile(file);
    if (!IsValidTemplateName(name))
        return refused(Status::InvalidName, QStringLiteral("The template %1 was not imported: its name is not valid").arg(file),
                       TextByKey(QStringLiteral("invalidrepname")));
    // The template is loaded only to check it; the copied file is the original, not the loaded
    // form.
    const LoadResult loaded = loadTemplate(file);
    if (!loaded.report)
        return refused(Status::NotATemplate, QStringLiteral("The template %1 was not imported: %2").arg(file, loaded.error),
                       FormatText(TextByKey(QStringLiteral("invalidreport")), {loaded.error}));
    // A taken name or a failed copy is then reported, and logged, by copyToUserTemplates.
    return copyToUserTemplates(section, file, name);
}

TemplateFileResult exportTemplate(const QString& source, const QString& target)
{
    // Checked before anything else so a relative path is never resolved against the working
    // directory.
    if (QFileInfo(target).isRelative())
        return refused(Status::Failed, QStringLiteral("The template %1 was not exported to %2: not a full path").arg(source, target),
                       text("reportexportfailed", target));
    if (QFileInfo::exists(target))
        return refused(Status::NameTaken, QStringLiteral("The template %1 was not exported to %2: the file exists").arg(source, target));
    if (!QFile::copy(source, target))
        return refused(Status::Failed, QStringLiteral("The template %1 was not exported to %2").arg(source, target),
                       text("reportexportfailed", target));
    return done(target);
}

}  // namespace reports
