// The file work of the template dialog on real files: each operation's result (done, name taken,
// invalid name, not a template, failed) and the message that comes with a failure; the dialog
// shows a failure and keeps its list as the files are.
#include "core/report_files.h"
#include "core/texts.h"
#include "language/language.h"
#include "reports/template_setup_dialog.h"
#include "reports/template_files.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "template_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Status = reports::TemplateFileResult::Status;

using templatetest::kTemplate;
using templatetest::readFile;
using templatetest::writeFile;

// Builds the failure text a result is expected to carry: the text for `key` with the file filled
// in, in the platform's separators (on Windows "/a/b.fr3" becomes "\a\b.fr3"), so comparisons hold
// on every platform.
QString failure(const char* key, const QString& file)
{
    return FormatText(TextByKey(QLatin1String(key)), {QDir::toNativeSeparators(file)});
}

// Each test runs in English, so expected messages come from the English texts, with dialogs in
// test mode and the answers and the record of shown messages reset.
class TemplateFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("ENGLISH"));
        InitLanguage();
        ui::SetTestMode(true);
        // Assigning a fresh `Answers` drops answers queued and messages recorded by an earlier
        // test, so expectations on `shown` only see this test's messages.
        ui::TestAnswers() = ui::Answers{};
    }
    void TearDown() override { ui::SetTestMode(false); }
    // Path of the named user template of FrmSale as the code under test computes it. For a name
    // such as "../A4" it is empty, so only valid names are passed here.
    static QString user(const QString& name) { return UserTemplatePath(QStringLiteral("FrmSale"), name); }

    // `folder` holds the program's files, template folder included. `outside` lies apart from it
    // and holds sources and export targets, so the tests can see that nothing leaks between them.
    testenv::ScratchProgramFolder folder;
    QTemporaryDir outside;
};

}  // namespace

TEST_F(TemplateFiles, CopyRenameAndDeleteSayWhatHappened)
{
    // The source lies outside the template folder and is made read-only, so the later check that
    // the copy is writable means something.
    const QString source = outside.filePath(QStringLiteral("source.fr3"));
    ASSERT_TRUE(writeFile(source, kTemplate));
    QFile::setPermissions(source, QFile::ReadOwner);
    // An existing A4 with its own content gives the name-taken case and shows that it is not
    // overwritten.
    ASSERT_TRUE(writeFile(user(QStringLiteral("A4")), "A4"));

    // Cases run in order: "Label" is copied first; "A4" hits the existing file; "../out" would
    // leave the folder; "Lost" has a source that does not exist.
    const struct {
        const char* name;
        QString source;
        Status status;
    } copies[] = {
        {"Label", source, Status::Done},
        {"A4", source, Status::NameTaken},
        {"../out", source, Status::InvalidName},
        {"Lost", outside.filePath(QStringLiteral("missing.fr3")), Status::Failed},
    };
    for (const auto& c : copies) {
        // Names the case in any failure message, since all cases share the same expectations.
        SCOPED_TRACE(c.name);
        const auto result = reports::copyToUserTemplates(QStringLiteral("FrmSale"), c.source, QString::fromUtf8(c.name));
        EXPECT_EQ(result.status, c.status);
        // `ok()` must be true for Done and false for every other status, including NameTaken.
        EXPECT_EQ(result.ok(), c.status == Status::Done);
        switch (c.status) {
        case Status::Done:
            EXPECT_EQ(result.file, user(QStringLiteral("Label")));
            EXPECT_TRUE(result.error.isEmpty());
            break;
        // A taken name carries no message, unlike an invalid name or a failure.
        case Status::NameTaken:
            EXPECT_TRUE(result.error.isEmpty());
            break;
        // The invalid-name message is the plain text for the key, with no file in it.
        case Status::InvalidName:
            EXPECT_EQ(result.error, TextByKey(QStringLiteral("invalidrepname")));
            break;
        default:
            // A failed copy names the destination in the template folder, not the missing source.
            EXPECT_EQ(result.error, failure("reportcopyfailed", user(QStringLiteral("Lost"))));
        }
    }
    EXPECT_EQ(readFile(user(QStringLiteral("Label"))), kTemplate);
    // The copy must be writable although the source was read-only.
    EXPECT_TRUE(QFile::permissions(user(QStringLiteral("Label"))) & QFileDevice::WriteOwner) << "a copy may be designed";
    // The earlier copy under the taken name A4 left its content as it was.
    EXPECT_EQ(readFile(user(QStringLiteral("A4"))), QByteArray("A4"));
    // A failed copy leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(user(QStringLiteral("Lost"))));

    // Rename: the default template follows the new name; a taken name or a vanished file changes nothing.
    WriteDefaultReport(QStringLiteral("FrmSale"), QStringLiteral("Label"));
    // Renaming Label to the taken name A4 is refused and A4 keeps its content.
    auto renamed = reports::renameUserTemplate(QStringLiteral("FrmSale"), QStringLiteral("FrmSale"),
                                               user(QStringLiteral("Label")), QStringLiteral("Label"), QStringLiteral("A4"));
    EXPECT_EQ(renamed.status, Status::NameTaken);
    EXPECT_EQ(readFile(user(QStringLiteral("A4"))), QByteArray("A4"));
    // The rename to Delivery moves the content and makes Delivery the default, since Label was the
    // default.
    renamed = reports::renameUserTemplate(QStringLiteral("FrmSale"), QStringLiteral("FrmSale"), user(QStringLiteral("Label")),
                                          QStringLiteral("Label"), QStringLiteral("Delivery"));
    ASSERT_EQ(renamed.status, Status::Done);
    EXPECT_EQ(renamed.file, user(QStringLiteral("Delivery")));
    EXPECT_EQ(readFile(user(QStringLiteral("Delivery"))), kTemplate);
    EXPECT_EQ(ReadDefaultReport(QStringLiteral("FrmSale")), QStringLiteral("Delivery"));
    // Label was already renamed, so this rename finds no file: it fails, the message names the
    // target Other, and the default stays Delivery.
    renamed = reports::renameUserTemplate(QStringLiteral("FrmSale"), QStringLiteral("FrmSale"), user(QStringLiteral("Label")),
                                          QStringLiteral("Label"), QStringLiteral("Other"));
    EXPECT_EQ(renamed.status, Status::Failed);
    EXPECT_EQ(renamed.error, failure("reportrenamefailed", user(QStringLiteral("Other"))));
    EXPECT_EQ(ReadDefaultReport(QStringLiteral("FrmSale")), QStringLiteral("Delivery"));

    // Delete: a file that is already gone is a failure the user hears of.
    EXPECT_EQ(reports::deleteUserTemplate(user(QStringLiteral("Delivery"))).status, Status::Done);
    // The first delete removed the file.
    EXPECT_FALSE(QFileInfo::exists(user(QStringLiteral("Delivery"))));
    // A second delete of the same path finds nothing. It reports Failed with a message naming the
    // file rather than passing silently.
    const auto deleted = reports::deleteUserTemplate(user(QStringLiteral("Delivery")));
    EXPECT_EQ(deleted.status, Status::Failed);
    EXPECT_EQ(deleted.error, failure("reportdeletefailed", user(QStringLiteral("Delivery"))));
}

TEST_F(TemplateFiles, ImportAndExport)
{
    // The upper-case extension is still recognised and stripped, so the template is listed as
    // "Outside".
    const QString good = outside.filePath(QStringLiteral("Outside.FR3"));
    const QString bad = outside.filePath(QStringLiteral("Bad.fr3"));
    // Stripping ".fr3" from "..fr3" leaves ".", which is no valid template name, so this import is
    // refused as an invalid name.
    const QString hidden = outside.filePath(QStringLiteral("..fr3"));
    ASSERT_TRUE(writeFile(good, kTemplate));
    ASSERT_TRUE(writeFile(bad, "not a template"));
    ASSERT_TRUE(writeFile(hidden, kTemplate));
    const struct {
        QString file;
        Status status;
    } imports[] = {{good, Status::Done}, {good, Status::NameTaken}, {bad, Status::NotATemplate}, {hidden, Status::InvalidName}};
    for (const auto& i : imports) {
        SCOPED_TRACE(i.file.toStdString());
        const auto result = reports::importUserTemplate(QStringLiteral("FrmSale"), i.file);
        EXPECT_EQ(result.status, i.status);
        // Only the part of the text before its first '%' is compared, because the rest of the
        // message is filled in with details.
        if (i.status == Status::NotATemplate)
            EXPECT_TRUE(result.error.startsWith(TextByKey(QStringLiteral("invalidreport")).section(u'%', 0, 0))) << result.error.toStdString();
    }
    // After all four imports only the first one left a template.
    EXPECT_EQ(UserTemplateNames(QStringLiteral("FrmSale")), QStringList{QStringLiteral("Outside")});

    const QString target = outside.filePath(QStringLiteral("exported.fr3"));
    const QString existing = outside.filePath(QStringLiteral("existing.fr3"));
    // The parent folders of this target do not exist. The export must fail rather than create
    // them.
    const QString noFolder = outside.filePath(QStringLiteral("no/such/folder/x.fr3"));
    ASSERT_TRUE(writeFile(existing, "keep me"));
    const struct {
        QString target;
        Status status;
        QString error;
    } exports[] = {
        {target, Status::Done, QString()},
        {existing, Status::NameTaken, QString()},
        {QStringLiteral("relative.fr3"), Status::Failed, failure("reportexportfailed", QStringLiteral("relative.fr3"))},
        {noFolder, Status::Failed, failure("reportexportfailed", noFolder)},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.target.toStdString());
        // Every case exports the template imported above.
        const auto result = reports::exportTemplate(user(QStringLiteral("Outside")), e.target);
        EXPECT_EQ(result.status, e.status);
        EXPECT_EQ(result.error, e.error);
    }
    // The export wrote the template's bytes.
    EXPECT_EQ(readFile(target), kTemplate);
    // The existing target keeps its content.
    EXPECT_EQ(readFile(existing), QByteArray("keep me"));
    // The refused relative export wrote nothing into the current directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("relative.fr3"))));
}

// The dialog shows a failure and lists the templates as the files are.
TEST_F(TemplateFiles, TheDialogShowsAFailedDelete)
{
    // The file is written before the dialog is built, so A4 is in the dialog's list.
    ASSERT_TRUE(writeFile(user(QStringLiteral("A4")), kTemplate));
    TFrmRepSetup dialog(nullptr, QStringLiteral("FrmSale"), nullptr);
    // The dialog still lists A4 after the file is removed, so the delete it runs will fail.
    ASSERT_TRUE(QFile::remove(user(QStringLiteral("A4"))));  // gone behind the dialog's back
    ASSERT_TRUE(dialog.selectDescription(QStringLiteral("A4")));
    // The single queued answer says Yes to the delete confirmation.
    ui::TestAnswers().messages = {true};
    dialog.DeleteReport();
    // Messages are recorded as "title|text": first the confirmation, then the error with the
    // delete failure naming the file.
    EXPECT_EQ(ui::TestAnswers().shown,
              (QStringList{TextByKey(QStringLiteral("MTInformation")) + u'|' + TextByKey(QStringLiteral("SureDelete")),
                           TextByKey(QStringLiteral("MTError")) + u'|' + failure("reportdeletefailed", user(QStringLiteral("A4")))}));
    // The entry is still in the list after the failed delete.
    EXPECT_TRUE(dialog.descriptions().contains(QStringLiteral("A4")));
}
