// The template files of the windows that print (folder, report.ini, the choice of a template) and
// the template dialog TFrmRepSetup on real widgets and real files: listing, copying, renaming,
// deleting, importing and exporting templates, names that try to leave the template folder, and
// OK with an action and the default check box.
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/report_files.h"
#include "core/texts.h"
#include "language/language.h"
#include "reports/template_setup_dialog.h"
#include "shell/input_query.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "template_fixture.h"
#include "support/widget_checks.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using templatetest::kTemplate;
using templatetest::readFile;
using templatetest::writeFile;

// Every file below a folder, relative to it and sorted; the log is left out.
QStringList filesBelow(const QString& folder)
{
    // Collects the paths to compare whole directory trees before and after an operation.
    QStringList out;
    // Walks every file in the folder and all its subfolders.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Relative paths from Qt use '/', so the "log/" prefix matches on every platform.
        const QString file = QDir(folder).relativeFilePath(it.next());
        if (!file.startsWith(QLatin1String("log/")))
            out.append(file);
    }
    // Sorting makes the result independent of the order the iterator visits files in.
    out.sort();
    return out;
}

// Runs in Simplified Chinese, so texts and the report folder are those of that language. The
// template folder of FrmSale lies under `reportFolder`.
class ReportTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        // `folder.path()` is used with a trailing separator, as the direct concatenation shows.
        reportFolder = folder.path() + QStringLiteral("report/CHINESE_SIMPLIFIED");
    }
    void TearDown() override
    {
        // The prompt answer and setup hook may capture locals of the test that set them, so both
        // are cleared before those locals are gone.
        SetInputQueryAnswer(nullptr);
        SetReportSetupHook(nullptr);
        ui::SetTestMode(false);
    }
    // The prompt of copy and rename answers with `name` (OK) or is cancelled.
    void answerName(const QString& name, bool ok = true)
    {
        // Stands in for the name prompt. It types `name` into the field "Edit1" if the prompt has
        // one, accepts when `ok`, and returns the matching result code the caller goes by.
        SetInputQueryAnswer([name, ok](QDialog* dialog) {
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"))) {
                edit->clear();
                edit->insert(name);
            }
            if (ok)
                dialog->accept();
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
    // Built by hand rather than through UserTemplatePath, so that function can be checked against
    // it.
    QString user(const QString& name) const { return reportFolder + QStringLiteral("/FrmSale/") + name + QStringLiteral(".fr3"); }
    // A message as the test mode records it: the information title, '|', and the text for `key`.
    static QString shown(const char* key) { return TextByKey(QStringLiteral("MTInformation")) + u'|' + TextByKey(QLatin1String(key)); }

    testenv::ScratchProgramFolder folder;
    QString reportFolder;
    // Each (mode, file) the dialog hands to its owner. The tests show 0 for print, 1 for preview
    // and 2 for design.
    QList<std::pair<int, QString>> outputs;
    TFrmRepSetup::OutputFunction output = [this](int mode, const QString& file) { outputs.append({mode, file}); };
};

}  // namespace

TEST_F(ReportTemplates, FolderReportIniStandardAndUserTemplates)
{
    // The folder does not exist yet. ReportFolder() creates it, as the next checks show.
    ASSERT_FALSE(QFileInfo::exists(reportFolder));
    EXPECT_EQ(ReportFolder(), reportFolder);
    EXPECT_TRUE(QFileInfo(reportFolder).isDir());
    EXPECT_EQ(ReportIniPath(), reportFolder + QStringLiteral("/report.ini"));
    // A new report.ini holds only an empty [default] section.
    EXPECT_EQ(readFile(ReportIniPath()), QByteArray("[default]\n"));
    // An existing report.ini is left as it is.
    ASSERT_TRUE(writeFile(ReportIniPath(), "[default]\nFrmSale=A4\n"));
    EXPECT_EQ(ReadDefaultReport(QStringLiteral("FrmSale")), QStringLiteral("A4"));
    EXPECT_TRUE(WriteDefaultReport(QStringLiteral("FrmSale"), QStringLiteral("标签")));
    EXPECT_EQ(IniReadString(ReportIniPath(), "default", "FrmSale", ""), QStringLiteral("标签"));

    EXPECT_EQ(StandardTemplatePath(QStringLiteral("FrmSale")), reportFolder + QStringLiteral("/FrmSale.fr3"));
    EXPECT_TRUE(UserTemplateNames(QStringLiteral("FrmSale")).isEmpty());
    // notes.txt has no .fr3 extension, so it is not listed as a template.
    for (const char* name : {"送货单", "A4", "notes.txt"})
        ASSERT_TRUE(writeFile(reportFolder + QStringLiteral("/FrmSale/") + QString::fromUtf8(name), kTemplate));
    ASSERT_TRUE(QFile::rename(reportFolder + QStringLiteral("/FrmSale/送货单"), user(QStringLiteral("送货单"))));
    ASSERT_TRUE(QFile::rename(reportFolder + QStringLiteral("/FrmSale/A4"), user(QStringLiteral("A4"))));
    // The names come without extension, and A4 is listed before 送货单 although 送货单 was written
    // first.
    EXPECT_EQ(UserTemplateNames(QStringLiteral("FrmSale")), (QStringList{"A4", "送货单"}));
    EXPECT_EQ(UserTemplatePath(QStringLiteral("FrmSale"), QStringLiteral("A4")), user(QStringLiteral("A4")));
    // A name that would leave the folder yields an empty path rather than a path outside it.
    EXPECT_EQ(UserTemplatePath(QStringLiteral("FrmSale"), QStringLiteral("../A4")), QString());

    // The interface language chooses the folder.
    SetCurrentLanguage(QStringLiteral("ENGLISH"));
    InitLanguage();
    EXPECT_EQ(StandardTemplatePath(QStringLiteral("FrmSale")), folder.path() + QStringLiteral("report/ENGLISH/FrmSale.fr3"));
}

TEST_F(ReportTemplates, NamesStayPlainFileNamesOfTheFolder)
{
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"标签", true}, {"A4 横向 (2)", true}, {"v1.2", true}, {"", false}, {"   ", false}, {".", false}, {"..", false},
        {"../x", false}, {"..\\x", false}, {"a/b", false}, {"a\\b", false}, {"/etc/passwd", false}, {"C:x", false},
        {".hidden", false}, {"a..b", false}, {"tab\there", false}, {"line\nbreak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidTemplateName(QString::fromUtf8(c.name)), c.valid) << c.name;
    // A name of 101 characters is refused.
    EXPECT_FALSE(IsValidTemplateName(QString(101, u'x')));
    // The extension is dropped regardless of case.
    EXPECT_EQ(TemplateNameOfFile(QStringLiteral("/tmp/x/Label.FR3")), QStringLiteral("Label"));
    // Only a final ".fr3" is dropped, so "note.fr3.bak" stays whole.
    EXPECT_EQ(TemplateNameOfFile(QStringLiteral("/tmp/x/note.fr3.bak")), QStringLiteral("note.fr3.bak"));
}

// Which template a window prints with when none is named.
TEST_F(ReportTemplates, ChoiceOfTheTemplateFollowsTheMenu)
{
    // Arguments are the window, the number of user templates, the checked menu index (-1 for none)
    // and that item's caption.
    const QString standard = StandardTemplatePath(QStringLiteral("FrmSale"));
    const struct {
        int userTemplates;
        int checked;
        const char* caption;
        QString expected;
    } cases[] = {
        {0, -1, "", standard},                        // no user templates: always the standard one
        {0, 0, "", standard},
        {2, 0, "标准格式", standard},                 // the first item is the standard template
        {2, 2, "A4", user(QStringLiteral("A4"))},     // another item: the user template of its caption
        {2, -1, "", QString()},                       // nothing checked: no file (the dialog opens)
        {2, 1, "../../escape", QString()},            // a caption that is no template name gives no file
    };
    // With {2, 2, "A4"}: there are user templates and the checked item is not the first, so the
    // caption A4 gives user("A4").
    for (const auto& c : cases)
        EXPECT_EQ(ChooseReportTemplate(QStringLiteral("FrmSale"), c.userTemplates, c.checked, QString::fromUtf8(c.caption)), c.expected)
            << c.userTemplates << " " << c.checked;

    // Read from a template menu as the form framework builds it.
    QMenu menu;
    auto add = [&menu](const char* name, const QString& text, bool checked) {
        QAction* a = menu.addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setChecked(checked);
    };
    add("StdReport", QStringLiteral("标准格式"), false);
    menu.addSeparator()->setObjectName(QStringLiteral("devider"));
    add("SetReport", QStringLiteral("报表格式管理..."), false);
    EXPECT_EQ(ChosenReportTemplate(&menu, QStringLiteral("FrmSale")), standard);
    menu.clear();
    add("StdReport", QStringLiteral("标准格式"), false);
    add("CustmizeReport0", QStringLiteral("A4"), false);
    // Checked is 标签, the third action after the standard item and A4, so its user template is
    // chosen.
    add("CustmizeReport1", QStringLiteral("标签"), true);
    EXPECT_EQ(ChosenReportTemplate(&menu, QStringLiteral("FrmSale")), user(QStringLiteral("标签")));
    // Unchecking 标签 leaves nothing checked while user templates exist, so no file is chosen.
    menu.actions().at(2)->setChecked(false);
    EXPECT_EQ(ChosenReportTemplate(&menu, QStringLiteral("FrmSale")), QString());
}

TEST_F(ReportTemplates, DialogListsPrintsAndKeepsTheDefault)
{
    ASSERT_TRUE(writeFile(StandardTemplatePath(QStringLiteral("FrmSale")), kTemplate));
    for (const char* name : {"送货单", "A4"})
        ASSERT_TRUE(writeFile(user(QString::fromUtf8(name)), kTemplate));
    WriteDefaultReport(QStringLiteral("FrmSale"), QStringLiteral("送货单"));

    TFrmRepSetup dialog(nullptr, QStringLiteral("FrmSale"), output);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("报表管理"));
    // The standard template's caption comes first, then the user templates.
    EXPECT_EQ(dialog.descriptions(), (QStringList{"标准格式", "A4", "送货单"}));
    // The first column numbers the rows from one with two digits.
    EXPECT_EQ(dialog.m_templateList->topLevelItem(0)->text(0), QStringLiteral("01"));
    EXPECT_EQ(dialog.m_templateList->topLevelItem(2)->text(0), QStringLiteral("03"));
    EXPECT_EQ(dialog.m_templateList->headerItem()->text(1), QStringLiteral("报表说明"));
    EXPECT_EQ(dialog.templateFileOf(0), StandardTemplatePath(QStringLiteral("FrmSale")));
    // The default template is selected and marked.
    ASSERT_EQ(dialog.m_templateList->selectedItems().size(), 1);
    EXPECT_EQ(dialog.m_templateList->selectedItems().first()->text(1), QStringLiteral("送货单"));
    // The default template's icon differs from another entry's, compared by icon cache key.
    EXPECT_NE(dialog.m_templateList->topLevelItem(2)->icon(0).cacheKey(), dialog.m_templateList->topLevelItem(1)->icon(0).cacheKey());

    // Print, preview (also a double click) and design run through the owner with the entry's file.
    dialog.selectDescription(QStringLiteral("A4"));
    dialog.m_printButton->click();
    dialog.m_previewButton->click();
    dialog.m_designButton->click();
    // A double click previews (mode 1) the entry clicked, here the standard template, not the
    // selection.
    Q_EMIT dialog.m_templateList->itemDoubleClicked(dialog.m_templateList->topLevelItem(0), 1);
    const QString a4 = user(QStringLiteral("A4"));
    EXPECT_EQ(outputs, (QList<std::pair<int, QString>>{{0, a4}, {1, a4}, {2, a4}, {1, dialog.templateFileOf(0)}}));

    // Nothing selected: the user is asked to select.
    outputs.clear();
    // With nothing selected, print, copy and export each show "please select" once and output
    // nothing.
    dialog.m_templateList->clearSelection();
    dialog.m_printButton->click();
    dialog.m_copyButton->click();
    dialog.m_exportButton->click();
    EXPECT_TRUE(outputs.isEmpty());
    EXPECT_EQ(ui::TestAnswers().shown, QStringList(3, shown("plsselreport")));

    // OK runs the dialog's action on the selection and, when asked, makes it the default.
    for (const bool asDefault : {false, true}) {
        TFrmRepSetup again(nullptr, QStringLiteral("FrmSale"), output);
        // Action 1 makes OK preview the selection, as the recorded mode 1 shows.
        again.setAction(1);
        again.selectDescription(QStringLiteral("A4"));
        again.m_asDefaultCheck->setChecked(asDefault);
        outputs.clear();
        again.m_okButton->click();
        EXPECT_EQ(again.result(), int(QDialog::Accepted));
        EXPECT_EQ(outputs, (QList<std::pair<int, QString>>{{1, a4}}));
        EXPECT_EQ(ReadDefaultReport(QStringLiteral("FrmSale")), asDefault ? QStringLiteral("A4") : QStringLiteral("送货单"));
    }
    // Without an action OK only closes.
    TFrmRepSetup plain(nullptr, QStringLiteral("FrmSale"), output);
    outputs.clear();
    plain.m_okButton->click();
    EXPECT_TRUE(outputs.isEmpty());
}

TEST_F(ReportTemplates, CopyAndRenameKeepNamesInsideTheFolder)
{
    ASSERT_TRUE(writeFile(StandardTemplatePath(QStringLiteral("FrmSale")), kTemplate));
    // A4 gets content unlike the standard template, so an overwrite by a copy would show.
    ASSERT_TRUE(writeFile(user(QStringLiteral("A4")), kTemplate + "<!-- A4 -->"));
    TFrmRepSetup dialog(nullptr, QStringLiteral("FrmSale"), output);
    // A snapshot of every file, to prove afterwards that copies only added the one file inside the
    // template folder.
    const QStringList before = filesBelow(folder.path());

    // The proposal is "copy" and the selected description.
    dialog.selectDescription(QStringLiteral("标准格式"));
    QString proposed;
    // Reads the proposed name and cancels, so this copy creates nothing.
    SetInputQueryAnswer([&proposed](QDialog* d) {
        proposed = d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text();
        return int(QDialog::Rejected);
    });
    dialog.CopyReport();
    EXPECT_EQ(proposed, QStringLiteral("复制 标准格式"));

    // Every name that would leave the folder, is empty or is taken must create nothing; only the
    // padded name is copied, without its blanks.
    const struct {
        const char* name;
        bool copied;
    } copies[] = {
        {"../逃逸", false}, {"/tmp/abs", false}, {"..\\x", false}, {"sub/dir", false}, {"..", false}, {"", false},
        {"A4", false},       // an existing template is never overwritten
        {"  新模板  ", true},  // blanks around the name are dropped
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.name);
        ui::TestAnswers().shown.clear();
        dialog.selectDescription(QStringLiteral("标准格式"));
        answerName(QString::fromUtf8(c.name));
        dialog.CopyReport();
        // "A4" is excluded from the listing check because it was already listed before the copy.
        EXPECT_EQ(dialog.descriptions().contains(QString::fromUtf8(c.name).trimmed()) && QString::fromUtf8(c.name) != "A4", c.copied);
        // Invalid names show the invalid-name message. The taken name A4 is left out of this
        // check.
        if (!c.copied && QString::fromUtf8(c.name) != "A4") {
            EXPECT_EQ(ui::TestAnswers().shown, QStringList{shown("invalidrepname")});
        }
    }
    EXPECT_EQ(readFile(user(QStringLiteral("A4"))), kTemplate + "<!-- A4 -->");
    EXPECT_EQ(readFile(user(QStringLiteral("新模板"))), kTemplate);
    EXPECT_EQ(dialog.descriptions(), (QStringList{"标准格式", "A4", "新模板"}));
    QStringList expected = before;
    expected.append(QStringLiteral("report/CHINESE_SIMPLIFIED/FrmSale/新模板.fr3"));
    expected.sort();
    // The only new file in the whole program folder is the one copy.
    EXPECT_EQ(filesBelow(folder.path()), expected) << "nothing was written outside the template folder";

    // Rename: user templates only; the default follows the new name.
    ui::TestAnswers().shown.clear();
    // The standard template can be neither renamed nor deleted: each attempt shows the same
    // message, hence two.
    dialog.selectDescription(QStringLiteral("标准格式"));
    dialog.RenameReport();
    dialog.DeleteReport();
    EXPECT_EQ(ui::TestAnswers().shown, QStringList(2, shown("standreportcannotdel")));
    // Making 新模板 the default lets the last rename show that the default follows.
    WriteDefaultReport(QStringLiteral("FrmSale"), QStringLiteral("新模板"));
    // A name leaving the folder and the taken A4 both leave the file where it is.
    for (const char* bad : {"../新模板", "A4"}) {
        dialog.selectDescription(QStringLiteral("新模板"));
        answerName(QString::fromUtf8(bad));
        dialog.RenameReport();
        EXPECT_TRUE(QFileInfo::exists(user(QStringLiteral("新模板")))) << bad;
    }
    dialog.selectDescription(QStringLiteral("新模板"));
    answerName(QStringLiteral("发货单"));
    dialog.RenameReport();
    EXPECT_FALSE(QFileInfo::exists(user(QStringLiteral("新模板"))));
    EXPECT_EQ(readFile(user(QStringLiteral("发货单"))), kTemplate);
    EXPECT_EQ(dialog.descriptions(), (QStringList{"标准格式", "A4", "发货单"}));
    // The renamed entry stays at index 2 and now points to the new file.
    EXPECT_EQ(dialog.templateFileOf(2), user(QStringLiteral("发货单")));
    EXPECT_EQ(ReadDefaultReport(QStringLiteral("FrmSale")), QStringLiteral("发货单"));
}

TEST_F(ReportTemplates, DeleteImportAndExport)
{
    ASSERT_TRUE(writeFile(StandardTemplatePath(QStringLiteral("FrmSale")), kTemplate));
    ASSERT_TRUE(writeFile(user(QStringLiteral("A4")), kTemplate));
    QTemporaryDir outside;
    TFrmRepSetup dialog(nullptr, QStringLiteral("FrmSale"), output);

    // Delete asks first; No keeps the template.
    for (const bool yes : {false, true}) {
        dialog.selectDescription(QStringLiteral("A4"));
        ui::TestAnswers().messages = {yes};
        ui::TestAnswers().shown.clear();
        dialog.DeleteReport();
        EXPECT_EQ(ui::TestAnswers().shown, QStringList{shown("SureDelete")});
        EXPECT_EQ(QFileInfo::exists(user(QStringLiteral("A4"))), !yes);
        EXPECT_EQ(dialog.descriptions().contains(QStringLiteral("A4")), !yes);
    }

    // Import copies a template under its own name, never over an existing one, and refuses files
    // that are no template.
    const QString good = outside.filePath(QStringLiteral("外部.FR3"));
    const QString bad = outside.filePath(QStringLiteral("坏.fr3"));
    const QString hidden = outside.filePath(QStringLiteral("..fr3"));
    ASSERT_TRUE(writeFile(good, kTemplate));
    ASSERT_TRUE(writeFile(bad, "not a template"));
    ASSERT_TRUE(writeFile(hidden, kTemplate));
    // One chosen file per import: good creates 外部, bad shows the not-a-template message, hidden
    // (name ".") shows the invalid-name one, good again finds the name taken, and the empty answer
    // adds nothing. That leaves two messages.
    ui::TestAnswers().files = {good, bad, hidden, good, QString()};
    ui::TestAnswers().shown.clear();
    for (int i = 0; i < 5; ++i)
        dialog.ImportReport();
    EXPECT_EQ(dialog.descriptions(), (QStringList{"标准格式", "外部"}));
    EXPECT_EQ(readFile(user(QStringLiteral("外部"))), kTemplate);
    EXPECT_FALSE(QFileInfo::exists(user(QStringLiteral("坏"))));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 2);
    EXPECT_TRUE(ui::TestAnswers().shown.at(0).startsWith(TextByKey(QStringLiteral("MTInformation")) + u'|'
                                                         + TextByKey(QStringLiteral("invalidreport")).section(u'%', 0, 0)));
    EXPECT_EQ(ui::TestAnswers().shown.at(1), shown("invalidrepname"));

    // Export copies to the chosen file; an existing file is never overwritten, a bare name refused.
    dialog.selectDescription(QStringLiteral("外部"));
    const QString target = outside.filePath(QStringLiteral("exported.fr3"));
    const QString existing = outside.filePath(QStringLiteral("existing.fr3"));
    ASSERT_TRUE(writeFile(existing, "keep me"));
    // One target per export: a new file, an existing file that must stay, and a bare relative name
    // that must be refused.
    ui::TestAnswers().files = {target, existing, QStringLiteral("relative.fr3")};
    for (int i = 0; i < 3; ++i)
        dialog.ExportReport();
    EXPECT_EQ(readFile(target), kTemplate);
    EXPECT_EQ(readFile(existing), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("relative.fr3"))));
}

// The modal dialog as the windows open it: a test drives it through the hook.
TEST_F(ReportTemplates, ShowReportSetupHandsTheDialogToTheHook)
{
    ASSERT_TRUE(writeFile(user(QStringLiteral("A4")), kTemplate));
    // Starts at a value no action has, so a hook that never ran fails the check.
    int seenAction = -99;
    // The hook gets the dialog ShowReportSetup built, selects A4 and accepts, taking the place of
    // a user.
    SetReportSetupHook([&](TFrmRepSetup& d) {
        seenAction = d.action();
        d.selectDescription(QStringLiteral("A4"));
        d.accept();
    });
    ShowReportSetup(nullptr, QStringLiteral("FrmSale"), output, 2);
    EXPECT_EQ(seenAction, 2);
    // Accepting with action 2 designs the selected A4.
    EXPECT_EQ(outputs, (QList<std::pair<int, QString>>{{2, user(QStringLiteral("A4"))}}));
}

// SONGDA_DIALOG_PNG=/some/base keeps pictures of the dialog in both languages for a look.
TEST_F(ReportTemplates, DialogRendersInBothLanguages)
{
    ASSERT_TRUE(writeFile(user(QStringLiteral("标签")), kTemplate));
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SetCurrentLanguage(QLatin1String(language));
        InitLanguage();
        // Each language has its own template folder, so a Label template is written into the
        // folder of each.
        ASSERT_TRUE(writeFile(folder.path() + QStringLiteral("report/") + QLatin1String(language) + QStringLiteral("/FrmSale/Label.fr3"), kTemplate));
        TFrmRepSetup dialog(nullptr, QStringLiteral("FrmSale"), output);
        dialog.show();
        const QImage image = dialog.grab().toImage();
        // A grab at least 300 pixels wide shows the dialog was laid out and shown.
        EXPECT_GT(image.width(), 300);
        const bool english = QLatin1String(language) == QLatin1String("ENGLISH");
        EXPECT_EQ(dialog.windowTitle(), english ? QStringLiteral("Report layouts") : QStringLiteral("报表管理"));
        EXPECT_EQ(dialog.m_copyButton->text(), english ? QStringLiteral("Copy") : QStringLiteral("复制报表"));
        EXPECT_EQ(dialog.descriptions().value(0), TextByKey(QStringLiteral("standartReport")));
        // No text of the dialog may be cut short in either language.
        EXPECT_EQ(testenv::TextsCutShort(&dialog), QStringList()) << language;
        // Pictures are saved only when the environment variable names a base path, as
        // base_LANGUAGE.png.
        const QString base = qEnvironmentVariable("SONGDA_DIALOG_PNG");
        if (!base.isEmpty())
            image.save(base + u'_' + QLatin1String(language) + QStringLiteral(".png"));
    }
}
