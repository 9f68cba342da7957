#pragma once
// The file work of the template dialog: copying, renaming, deleting, importing and exporting the
// user templates of a window (core/report_files.h says where they live). A template is never
// written over: a name already taken leaves everything as it was. Every failure is logged and
// comes back with the user's message; the dialog only shows it.
#include <QString>

namespace reports {

struct TemplateFileResult {
    enum class Status {
        Done,          // `file` is the template's file now
        NameTaken,     // a file of that name exists; nothing changed
        InvalidName,   // not a name a template may have (IsValidTemplateName)
        NotATemplate,  // an imported file that cannot be read as a template
        Failed,        // the file system refused; nothing changed
    };
    Status status = Status::Failed;
    QString file;
    QString error;  // the message for the user unless Done or NameTaken
    bool ok() const { return status == Status::Done; }
};

// Copies `source` into the user templates of `section` as `name` (the folder is made when
// missing); the copy is writable whatever the source was.
TemplateFileResult copyToUserTemplates(const QString& section, const QString& source, const QString& name);
// Renames the user template `file` (named `oldName`) of `section` to `newName`. The window's
// default template (report.ini, `defaultKey`) follows the new name.
TemplateFileResult renameUserTemplate(const QString& section, const QString& defaultKey, const QString& file,
                                      const QString& oldName, const QString& newName);
// Deletes a user template file.
TemplateFileResult deleteUserTemplate(const QString& file);
// Copies a template file from anywhere into the user templates of `section`, under the name of the
// file (without ".fr3"); refused for a file that cannot be read as a template.
TemplateFileResult importUserTemplate(const QString& section, const QString& file);
// Copies a template to `target`, a full path chosen by the user (a bare name would land wherever
// the process happens to run).
TemplateFileResult exportTemplate(const QString& source, const QString& target);

}  // namespace reports
