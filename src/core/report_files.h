#pragma once
// The report templates of the windows that print and report.ini, which remembers each window's
// default template. Templates live in "report/<language>" below the program folder: the standard
// template of a window is <section>.fr3 there, its user templates are the .fr3 files of the
// subfolder <section>. The folder the program writes to may differ from the one the program
// ships (a read-only installation): it is then filled from the shipped templates when it is
// first made, and a standard template that only the shipped folder holds is still found there.
//
// Template names come from users (copy, rename, import): they are plain file names inside the
// template folder, never paths (IsValidTemplateName).
#include <QString>
#include <QStringList>

// The template folder of the current language (written side), created when missing. Empty when
// it cannot be created (the failure is logged).
QString ReportFolder();
// The shipped template folder of the current language (may not exist).
QString ShippedReportFolder();

// report.ini of the template folder, created with the single line "[default]" when missing.
QString ReportIniPath();

// The standard template of a window: the written folder's <section>.fr3 when it exists, else the
// shipped one when that exists, else the written path (which then does not exist).
QString StandardTemplatePath(const QString& section);
// A template file the designer may save: a standard template found only in the shipped folder is
// first copied into the written folder and that copy is returned; other files are returned as given.
QString WritableTemplatePath(const QString& file);

// The folder of a window's user templates (not created here).
QString UserTemplateFolder(const QString& section);
// The names (file names without ".fr3") of a window's user templates, sorted by file name.
QStringList UserTemplateNames(const QString& section);
// The file of user template `name`; empty when the name is not a valid template name.
QString UserTemplatePath(const QString& section, const QString& name);

// A name a user may give a template: not empty, at most 100 characters, no path separators, no
// drive colon, no control characters, not starting with "." (so neither "." nor ".."), and no "..".
bool IsValidTemplateName(const QString& name);
// The template name of a file name: the name with a trailing ".fr3" (any letter case) removed.
QString TemplateNameOfFile(const QString& fileName);

// The description of a window's default template stored in report.ini [default] under `key`
// (the window's component name); empty when none is stored.
QString ReadDefaultReport(const QString& key);
// Stores it (written only when it changed). False when the file cannot be written.
bool WriteDefaultReport(const QString& key, const QString& description);

// The template a window prints with when none is named. `userTemplates` is the number of user
// templates the window's template menu lists; `checkedIndex` the position of the checked template
// item (0 = the standard template, n >= 1 = the user template captioned `checkedCaption`, -1 =
// none). Without user templates the standard template is used whatever is checked; otherwise the
// checked one; with nothing checked the result is empty.
QString ChooseReportTemplate(const QString& section, int userTemplates, int checkedIndex, const QString& checkedCaption);
