// The administration console and the decimal upgrade window, offscreen, driven by mouse and keys
// on the test server: choosing the database, running a script, backing up, restoring after the
// confirmation, widening the item code; pictures of every page in both languages.
#include "dbadmin/connection_frame.h"
#include "dbadmin/data_manager.h"
#include "dbadmin/decimal_upgrade_window.h"
#include "dbadmin/sql_editor.h"
#include "dbadmin_logic/admin_job.h"
#include "dbadmin_logic/decimal_upgrade.h"
#include "profile_fixture.h"
#include "support/file_size_limit.h"
#include "support/widget_checks.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace profiletest;

namespace {

// Helpers that drive TFrmDataManager only through mouse and key events. Each helper asserts the
// visible outcome of its step, so a test fails at the step that did not take effect rather than at
// some later check.
class DataManager : public ProfileTest {
protected:
    // Messages recorded so far by the test answer hooks, each entry being a title, a bar and the
    // text. Tests clear the list right before an action so that the comparison covers only that
    // action.
    const QStringList& shown() const { return ui::TestAnswers().shown; }
    void clearShown() { ui::TestAnswers().shown.clear(); }
    // Builds an expected entry by looking the title up through TextByKey and joining it to the
    // text with '|'. Some expectations below write "Information|" literally instead, so those
    // titles are not looked up by key.
    static QString message(const char* titleKey, const QString& text) { return TextByKey(QLatin1String(titleKey)) + u'|' + text; }

    static void click(QWidget* w)
    {
        // A click on a hidden or disabled widget would do nothing, so this check fails loudly
        // first and names the widget by its object name.
        ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Clicks the tab's own rectangle rather than calling setCurrentIndex, so the page change takes
    // the same path as a user's click. The index check then confirms that the click landed.
    static void openPage(TFrmDataManager& console, int page)
    {
        QTabBar* bar = console.m_pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        ASSERT_EQ(console.m_pages->currentIndex(), page);
    }
    static bool waitForJob(TFrmDataManager& console)
    {
        // Polls until the console has no running job, for at most 120000 ms. Callers wrap the
        // result in ASSERT_TRUE so that no later check runs while a job is still going.
        return QTest::qWaitFor([&] { return console.runningJob() == nullptr; }, 120000);
    }
    // Types the server's settings and chooses `database` from the list the way a person does.
    static void chooseDatabase(TFrmDataManager& console, const QString& database)
    {
        const db::ConnectParams s = testenv::ServerParams();
        TFrameConnect* frame = console.m_connectFrame;
        // Selecting the existing text first makes the typed host replace the previous value
        // instead of being appended to it. The user name below is handled the same way, and the
        // password box is cleared.
        frame->m_hostCombo->lineEdit()->selectAll();
        QTest::keyClicks(frame->m_hostCombo, s.host);
        frame->m_portEdit->setValue(int(s.port));
        frame->m_userNameEdit->selectAll();
        QTest::keyClicks(frame->m_userNameEdit, s.user);
        frame->m_passwordEdit->clear();
        QTest::keyClicks(frame->m_passwordEdit, s.password);
        QTest::mouseClick(frame->m_databaseCombo, Qt::LeftButton);  // drops down: reads the list
        QAbstractItemView* view = frame->m_databaseCombo->view();
        // The list is read from the server when the box drops down, so this waits up to 5 s for
        // the popup before looking for the row.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 5000));
        // findText gives -1 when the server has no such database, and the ASSERT_GE below stops
        // there.
        const int row = frame->m_databaseCombo->findText(database);
        ASSERT_GE(row, 0);
        // Moves to the row and presses Return as a keyboard user would. The check below confirms
        // that the frame took the choice.
        view->setCurrentIndex(view->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_EQ(frame->databaseName(), database);
    }
    // The name is appended to folder.path() directly, with no separator added, so that path must
    // already end in one. The help and HostList checks further down also build paths this way.
    QString scratchFile(const QString& name) const { return folder.path() + name; }
};

// Reads CHARACTER_MAXIMUM_LENGTH for one column of the connection's current database. The table
// and column names are pasted into the SQL text, so only fixed names from this file are passed.
int columnWidth(db::Connection& c, const char* table, const char* column)
{
    return c.scalar(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
                                   " AND TABLE_NAME = '%1' AND COLUMN_NAME = '%2'")
                        .arg(QLatin1String(table), QLatin1String(column)))
        .toInt();
}

}  // namespace

// Walks one console through every page in the order a user would: database, script, backup,
// restore, maintenance, help and close. Each stage depends on the one before, so a failed ASSERT
// stops the rest.
TEST_F(DataManager, PagesDrivenByMouseAndKeys)
{
    testenv::ScratchDatabase company;
    db::Connection& c = company.connection();
    TFrmDataManager console;
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    // A new console opens on the database page.
    EXPECT_EQ(console.m_pages->currentIndex(), int(TFrmDataManager::DatabasePage));
    clearShown();
    chooseDatabase(console, company.name());
    // Choosing a database by hand must not raise any message.
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();

    // Script page: a new script is written in the editor, saved and run after the question.
    openPage(console, TFrmDataManager::ScriptPage);
    EXPECT_FALSE(console.m_editScriptButton->isEnabled()) << "nothing to edit before a file is named";
    const QString script = scratchFile(QStringLiteral("probe.sql"));
    // The file dialog hook will answer with this path when the new-script button asks where to put
    // the file.
    ui::TestAnswers().files = {script};
    click(console.m_newScriptButton);
    EXPECT_FALSE(console.m_execScriptButton->isEnabled()) << "a new script runs once it is saved";
    click(console.m_editScriptButton);
    // While editing, loading another file is disabled and revert is enabled.
    ASSERT_TRUE(console.m_scriptEditor->isVisible());
    EXPECT_FALSE(console.m_loadScriptButton->isEnabled());
    EXPECT_TRUE(console.m_revertScriptButton->isEnabled());
    QTest::keyClicks(console.m_scriptEditor, QStringLiteral("CREATE TABLE dm_probe (id INT PRIMARY KEY, t VARCHAR(20));"));
    QTest::keyClick(console.m_scriptEditor, Qt::Key_Return);
    QTest::keyClicks(console.m_scriptEditor, QStringLiteral("INSERT INTO dm_probe VALUES (7, '"));
    console.m_scriptEditor->insertPlainText(QStringLiteral("送达"));  // as an input method would
    QTest::keyClicks(console.m_scriptEditor, QStringLiteral("');"));
    click(console.m_editScriptButton);  // now "save"
    EXPECT_FALSE(console.m_scriptEditor->isVisible());
    EXPECT_TRUE(QFile::exists(script));
    clearShown();
    // The first question is answered No.
    ui::TestAnswers().messages = {false};
    click(console.m_execScriptButton);
    // With No, only the confirmation question appears, and the COUNT below shows the table was
    // never created.
    EXPECT_EQ(shown(), QStringList{message("MTWarn", TextByKey(QStringLiteral("SureExecSQL")))}) << "No leaves the database alone";
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'dm_probe'")),
              QStringLiteral("0"));
    clearShown();
    // Two Yes answers are queued. The expected list holds the question and the finished notice.
    ui::TestAnswers().messages = {true, true};
    click(console.m_execScriptButton);
    // The cancel button is visible only while the job runs. The second condition covers a job that
    // has already finished by the time of the check.
    EXPECT_TRUE(console.m_cancelScriptButton->isVisible() || console.runningJob() == nullptr);
    ASSERT_TRUE(waitForJob(console));
    EXPECT_EQ(shown(), QStringList({message("MTWarn", TextByKey(QStringLiteral("SureExecSQL"))),
                                    QStringLiteral("Information|") + TextByKey(QStringLiteral("Finished"))}));
    // The text typed through the input method must survive the editor, the saved file and the
    // server unchanged.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT t FROM dm_probe WHERE id = 7")), QStringLiteral("送达"));

    // Backup page.
    openPage(console, TFrmDataManager::BackupPage);
    // Backup stays disabled until a target file has been chosen.
    EXPECT_FALSE(console.m_backupButton->isEnabled());
    const QString dump = scratchFile(QStringLiteral("backup.sql"));
    ui::TestAnswers().files = {dump};
    click(console.m_backupFileButton);
    // proposedFiles holds the names the console suggested in its save dialog. The last one must
    // begin with the database name followed by " on ".
    EXPECT_TRUE(ui::TestAnswers().proposedFiles.last().startsWith(company.name() + QStringLiteral(" on ")))
        << ui::TestAnswers().proposedFiles.last().toStdString();
    clearShown();
    ui::TestAnswers().messages = {true};
    click(console.m_backupButton);
    ASSERT_TRUE(waitForJob(console));
    EXPECT_EQ(shown(), QStringList{message("MTInformation", TextByKey(QStringLiteral("Finished")))});
    // More than 1000 bytes shows the dump holds real content and not just a header.
    EXPECT_TRUE(QFileInfo(dump).size() > 1000);
    // Once the job is over, the button caption must match btnBackup.Caption from the language file
    // again.
    EXPECT_EQ(console.m_backupButton->text(), LangFormValue(QStringLiteral("FrmDataManager"), QStringLiteral("btnBackup.Caption")));

    // Restore page: the question names the database; No keeps it, Yes restores.
    c.exec(QStringLiteral("DROP TABLE dm_probe"));
    openPage(console, TFrmDataManager::RestorePage);
    ui::TestAnswers().files = {dump};
    click(console.m_restoreFileButton);
    // The restore question is SureRestore filled with the database name, host:port and the dump
    // path in native separators.
    const QString question = message("MTWarn", FormatText(TextByKey(QStringLiteral("SureRestore")),
                                                          {company.name(), testenv::ServerParams().host + u':' + QString::number(testenv::ServerParams().port),
                                                           QDir::toNativeSeparators(dump)}));
    clearShown();
    ui::TestAnswers().messages = {false};
    click(console.m_restoreButton);
    // Answering No shows only the question and starts no job.
    EXPECT_EQ(shown(), QStringList{question});
    EXPECT_EQ(console.runningJob(), nullptr);
    clearShown();
    ui::TestAnswers().messages = {true, true};
    // Pressing Space on the focused button tests keyboard activation of the same restore path.
    QTest::keyClick(console.m_restoreButton, Qt::Key_Space);
    ASSERT_TRUE(waitForJob(console));
    EXPECT_EQ(shown(), QStringList({question, message("MTInformation", TextByKey(QStringLiteral("Finished")))}));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT t FROM dm_probe WHERE id = 7")), QStringLiteral("送达")) << "restored";

    // A file that is no dump is refused before the question.
    const QString notDump = scratchFile(QStringLiteral("letter.sql"));
    {
        // A plain-text file with a .sql name, used to show that content rather than the extension
        // is checked.
        QFile f(notDump);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Dear customer, the goods arrive on Monday.\n");
    }
    ui::TestAnswers().files = {notDump};
    click(console.m_restoreFileButton);
    clearShown();
    click(console.m_restoreButton);
    // The refusal comes without the restore question, which is why no answers were queued for this
    // click.
    EXPECT_EQ(shown(), QStringList{message("MTError", FormatText(TextByKey(QStringLiteral("NotADumpFile")), {QFileInfo(notDump).absoluteFilePath()}))});

    // So is a backup cut off before its end, with the database left as it was.
    const QString cutOff = scratchFile(QStringLiteral("cut.sql"));
    {
        QFile whole(dump);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile f(cutOff);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // lastIndexOf finds the newline just before the final COMMIT, and the +1 keeps that
        // newline. For example, a file ending ";\nCOMMIT;\n" is cut right after ";\n".
        f.write(bytes.left(bytes.lastIndexOf("\nCOMMIT;") + 1));  // before the last table's COMMIT
    }
    // Changing the row marks the current state, so the check below can prove the refused restore
    // left the data as it was.
    c.exec(QStringLiteral("UPDATE dm_probe SET t = 'kept' WHERE id = 7"));
    ui::TestAnswers().files = {cutOff};
    click(console.m_restoreFileButton);
    clearShown();
    // Two Yes answers are queued even though no question is expected. If the console asked anyway,
    // the recorded messages would differ.
    ui::TestAnswers().messages = {true, true};
    click(console.m_restoreButton);
    EXPECT_EQ(shown(), QStringList{message("MTError", FormatText(TextByKey(QStringLiteral("DumpIncomplete")), {QFileInfo(cutOff).absoluteFilePath()}))});
    EXPECT_EQ(console.runningJob(), nullptr);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT t FROM dm_probe WHERE id = 7")), QStringLiteral("kept"));

    // Maintenance: the item-code box starts at the current width and cannot go below it.
    openPage(console, TFrmDataManager::MaintainPage);
    // The spin box and its button are found by object name because the test reaches no member for
    // them.
    QSpinBox* partNumber = console.findChild<QSpinBox*>(QStringLiteral("edtPartNumberLen"));
    ASSERT_NE(partNumber, nullptr);
    // 13 is the item-code width found in a fresh scratch database.
    EXPECT_EQ(partNumber->value(), 13);
    partNumber->setFocus();
    QTest::keyClick(partNumber, Qt::Key_Down);
    EXPECT_EQ(partNumber->value(), 13) << "widths only grow";
    QTest::keyClicks(partNumber, QStringLiteral("5"));
    EXPECT_EQ(partNumber->value(), 13) << "the box is changed only through its arrows";
    // Seven Up presses from 13 reach 20.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(partNumber, Qt::Key_Up);
    EXPECT_EQ(partNumber->value(), 20);
    clearShown();
    ui::TestAnswers().messages = {true};
    click(console.findChild<QPushButton*>(QStringLiteral("btnPartNumberLen")));
    ASSERT_TRUE(waitForJob(console));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Information|") + TextByKey(QStringLiteral("Finished"))});
    // Every listed table's PartNumber column must be at least 20 characters wide after the job.
    for (const char* table : {"wz", "xsd", "cus_wz", "xsfs_wz", "attachments", "uomtrans"})
        EXPECT_GE(columnWidth(c, table, "PartNumber"), 20) << table;
    // The minimum moves up to the new width, so the box can never offer a narrower code.
    EXPECT_EQ(partNumber->minimum(), 20);

    // Help opens the page's place in the manual; this program folder has none, which is said.
    clearShown();
    ui::TestAnswers().messages = {true};
    click(console.m_helpButton);
    // The missing help page is named by its full path under the program folder,
    // help/zh/console.html.
    EXPECT_EQ(shown(), QStringList{message("MTError", FormatText(TextByKey(QStringLiteral("HelpFileMissing")),
                                                                 {folder.path() + QStringLiteral("help/zh/console.html")}))});
    click(console.m_closeButton);
    EXPECT_FALSE(console.isVisible());
    // Closing stores the chosen database in the profile and writes HostList.txt into the program
    // folder.
    EXPECT_EQ(readDb(QStringLiteral("Database"), QStringLiteral("DatabaseName")), company.name());
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("HostList.txt")));
}

// Cancel during a long restore: the job stops and the page says the database is incomplete.
TEST_F(DataManager, RestoreCanBeCancelled)
{
    testenv::ScratchDatabase company;
    const QString dump = scratchFile(QStringLiteral("big.sql"));
    {
        QFile f(dump);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 400 inserts, each waiting 0.01 s on the server, make the restore last at least 4 s. That
        // leaves time to press cancel.
        f.write("SET NAMES utf8mb4;\nCREATE TABLE slow (id INT PRIMARY KEY);\n");
        for (int i = 0; i < 400; ++i)
            f.write(QStringLiteral("INSERT INTO slow SELECT %1 FROM (SELECT SLEEP(0.01)) s;\n").arg(i).toLatin1());
    }
    TFrmDataManager console;
    console.show();
    chooseDatabase(console, company.name());
    openPage(console, TFrmDataManager::RestorePage);
    ui::TestAnswers().files = {dump};
    click(console.m_restoreFileButton);
    clearShown();
    ui::TestAnswers().messages = {true, true};
    click(console.m_restoreButton);
    // Waits up to 20 s until the caption shows a percentage other than "1%", so the restore is
    // known to be under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.m_restoreButton->text().endsWith(u'%') && console.m_restoreButton->text() != QStringLiteral("1%"); }, 20000));
    EXPECT_TRUE(console.m_restoreProgress->isVisible());
    EXPECT_FALSE(console.m_restoreButton->isEnabled()) << "one restore at a time";
    // Esc and the close box do not stop it behind the user's back: the window stays, the work goes on.
    clearShown();
    // Esc and close each raise one JobStillRunning notice, which is why two identical entries are
    // expected.
    QTest::keyClick(&console, Qt::Key_Escape);
    console.close();
    EXPECT_TRUE(console.isVisible());
    EXPECT_NE(console.runningJob(), nullptr);
    EXPECT_EQ(shown(), QStringList(2, message("MTInformation", TextByKey(QStringLiteral("JobStillRunning")))));
    click(console.m_cancelRestoreButton);
    ASSERT_TRUE(waitForJob(console));
    EXPECT_EQ(shown().last(), message("MTInformation", TextByKey(QStringLiteral("RestoreCancelled"))));
    // Fewer than 400 rows shows the cancel stopped the job before the end of the file.
    EXPECT_LT(company.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM slow")).toInt(), 400);
    EXPECT_FALSE(console.m_restoreProgress->isVisible());
}

// Work runs only on the server the window shows; a cancelled backup says so in the user's language.
TEST_F(DataManager, EditedServerBoxesDropTheChosenDatabaseAndBackupCancels)
{
    testenv::ScratchDatabase company;
    TFrmDataManager console;
    console.show();
    TFrameConnect* frame = console.m_connectFrame;
    const QString noDatabase = message("MTInformation", TextByKey(QStringLiteral("NoDatabaseChosen")));
    // Each entry changes one connection field: host, port, user name or password.
    const std::function<void()> edits[] = {
        [&] { QTest::keyClicks(frame->m_hostCombo, QStringLiteral("x")); },
        [&] { frame->m_portEdit->setValue(frame->m_portEdit->value() + 1); },
        [&] { QTest::keyClicks(frame->m_userNameEdit, QStringLiteral("x")); },
        [&] { QTest::keyClicks(frame->m_passwordEdit, QStringLiteral("x")); },
    };
    const QString dump = scratchFile(QStringLiteral("elsewhere.sql"));
    for (const auto& edit : edits) {
        // chooseDatabase selects and retypes every field, undoing the previous round's edit before
        // the next one is applied.
        chooseDatabase(console, company.name());
        edit();
        // Any edit to the server fields must clear the chosen database.
        EXPECT_TRUE(frame->databaseName().isEmpty());
        openPage(console, TFrmDataManager::BackupPage);
        ui::TestAnswers().files = {dump};
        click(console.m_backupFileButton);
        clearShown();
        click(console.m_backupButton);
        // With no database chosen, backup is refused with NoDatabaseChosen and no job starts.
        EXPECT_EQ(shown(), QStringList{noDatabase});
        EXPECT_EQ(console.runningJob(), nullptr);
        // Returns to the database page so the connection frame is on screen for the next
        // chooseDatabase.
        openPage(console, TFrmDataManager::DatabasePage);
    }

    chooseDatabase(console, company.name());
    openPage(console, TFrmDataManager::BackupPage);
    clearShown();
    // The backup target chosen inside the loop is still set, so this click starts a job at once.
    click(console.m_backupButton);
    ASSERT_NE(console.runningJob(), nullptr);
    click(console.m_cancelBackupButton);
    ASSERT_TRUE(waitForJob(console));
    EXPECT_EQ(shown(), QStringList{message("MTInformation", TextByKey(QStringLiteral("BackupCancelled")))});
    // A cancelled backup leaves no file at the target path.
    EXPECT_FALSE(QFile::exists(dump));
}

// The script editor keeps the user's file and the user's edits.
TEST_F(DataManager, ScriptEditorNeitherDamagesFilesNorDropsEdits)
{
    TFrmDataManager console;
    console.show();
    openPage(console, TFrmDataManager::ScriptPage);
    const QString gbk = scratchFile(QStringLiteral("gbk.sql"));
    // These bytes are written once and compared again at the end, to prove a refused load leaves
    // the file untouched.
    const QByteArray gbkBytes = QByteArray("INSERT INTO t VALUES ('") + "\xcb\xcd\xb4\xef" + "');\n";
    {
        QFile f(gbk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbkBytes);
    }
    const QString folderScript = scratchFile(QStringLiteral("folder.sql"));
    // mkpath creates a folder whose name ends in .sql, so loading it as a script has to fail.
    ASSERT_TRUE(QDir().mkpath(folderScript));
    // An empty expected text means only the start of ScriptNotReadable is compared, because the
    // reason that follows comes from the system.
    const struct {
        QString file;
        QString expected;
    } refused[] = {
        {gbk, message("MTError", FormatText(TextByKey(QStringLiteral("ScriptNotUtf8")), {QDir::toNativeSeparators(gbk)}))},
        {folderScript, {}},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.file.toStdString());
        ui::TestAnswers().files = {k.file};
        click(console.m_loadScriptButton);
        clearShown();
        click(console.m_editScriptButton);
        // After a refused load the editor stays closed, and exactly one message explains why.
        EXPECT_FALSE(console.m_scriptEditor->isVisible());
        ASSERT_EQ(shown().size(), 1);
        if (!k.expected.isEmpty())
            EXPECT_EQ(shown().first(), k.expected);
        else
            EXPECT_TRUE(shown().first().startsWith(message("MTError", FormatText(TextByKey(QStringLiteral("ScriptNotReadable")),
                                                                                {QDir::toNativeSeparators(k.file), QString()}))))
                << shown().first().toStdString();
    }
    QFile f(gbk);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), gbkBytes);

    // Unsaved edits: closing asks; Cancel keeps the window and the text, Yes saves and closes.
    const QString script = scratchFile(QStringLiteral("edited.sql"));
    ui::TestAnswers().files = {script};
    click(console.m_newScriptButton);
    click(console.m_editScriptButton);
    QTest::keyClicks(console.m_scriptEditor, QStringLiteral("SELECT 1;"));
    clearShown();
    // Cancel is queued as the answer to the save question that closing the editor will raise.
    ui::TestAnswers().answers = {ui::Answer::Cancel};
    // Esc in the editor tries to close it, which raises the save question for the unsaved text.
    QTest::keyClick(console.m_scriptEditor, Qt::Key_Escape);
    EXPECT_TRUE(console.isVisible());
    EXPECT_EQ(shown(), QStringList{message("MTInformation", TextByKey(QStringLiteral("AskSave")))});
    EXPECT_EQ(console.m_scriptEditor->toPlainText(), QStringLiteral("SELECT 1;"));
    ui::TestAnswers().answers = {ui::Answer::Yes};
    console.close();
    EXPECT_FALSE(console.isVisible());
    QFile saved(script);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file holds exactly the typed text, with no newline added.
    EXPECT_EQ(saved.readAll(), QByteArray("SELECT 1;"));
}

// A save the disk refuses at the very end (full, or a file-size limit) says why and keeps both
// the file as it was and the edits: the script's last piece waits in the write buffer until the
// file is finished, and a failure there was taken for success.
TEST_F(DataManager, AScriptSaveTheDiskRefusesKeepsTheFileAndTheEdits)
{
    TFrmDataManager console;
    console.show();
    openPage(console, TFrmDataManager::ScriptPage);
    const QString script = scratchFile(QStringLiteral("kept.sql"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SELECT 1;\n");
    }
    ui::TestAnswers().files = {script};
    click(console.m_loadScriptButton);
    click(console.m_editScriptButton);
    ASSERT_TRUE(console.m_scriptEditor->isVisible());
    QString edited = console.m_scriptEditor->toPlainText();
    // Forty extra lines push the text well past the 1024-byte limit used below.
    for (int i = 0; i < 40; ++i)
        edited += QStringLiteral("INSERT INTO t VALUES (%1, 'a line of the script');\n").arg(i);
    console.m_scriptEditor->setPlainText(edited);
    clearShown();
    {
        // The limit object lives only inside this block, so the second save further down runs
        // without it.
        testenv::FileSizeLimit limit(1024);
        click(console.m_editScriptButton);  // "save"
    }
    ASSERT_EQ(shown().size(), 1);
    // The error carries the MTError title and the system's "File too large" reason.
    EXPECT_TRUE(shown().first().startsWith(message("MTError", QString())) && shown().first().contains(QStringLiteral("File too large")))
        << shown().first().toStdString();
    // After the failure the editor stays open with every edit kept, and the file keeps its old
    // content.
    EXPECT_TRUE(console.m_scriptEditor->isVisible());
    EXPECT_EQ(console.m_scriptEditor->toPlainText(), edited);
    QFile kept(script);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("SELECT 1;\n"));
    kept.close();

    // Once there is room the same button saves it.
    click(console.m_editScriptButton);
    EXPECT_FALSE(console.m_scriptEditor->isVisible());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The retry writes the edited text to the file as UTF-8.
    EXPECT_EQ(kept.readAll(), edited.toUtf8());
}

// A script is run in the character set it is written in (older Chinese scripts are GBK without a
// SET NAMES), and a failing statement is named by its line in the script, not in a backup file.
TEST_F(DataManager, ScriptsRunInTheirOwnCharacterSetAndFailuresNameTheirLine)
{
    testenv::ScratchDatabase company;
    db::Connection& c = company.connection();
    // The table is utf8mb4, so whatever text the script inserts is stored in that character set.
    c.exec(QStringLiteral("CREATE TABLE dm_text (id INT PRIMARY KEY, t VARCHAR(20)) DEFAULT CHARSET=utf8mb4"));
    TFrmDataManager console;
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    chooseDatabase(console, company.name());
    openPage(console, TFrmDataManager::ScriptPage);

    const QString gbk = scratchFile(QStringLiteral("gbk_run.sql"));
    const QString failing = scratchFile(QStringLiteral("failing.sql"));
    const struct {
        QString file;
        QByteArray bytes;
    } scripts[] = {
        {gbk, QByteArray("-- \xcb\xcd\xb4\xef\nINSERT INTO dm_text VALUES (1, '\xcb\xcd\xb4\xef');\n")},
        {failing, QByteArray("INSERT INTO dm_text VALUES (2, 'a');\n\nINSERT INTO no_such_table VALUES (3);\n")},
    };
    for (const auto& k : scripts) {
        QFile f(k.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(k.bytes);
    }

    ui::TestAnswers().files = {gbk};
    click(console.m_loadScriptButton);
    clearShown();
    ui::TestAnswers().messages = {true, true};
    click(console.m_execScriptButton);
    ASSERT_TRUE(waitForJob(console));
    // value(1) is the message after the confirmation question. It returns an empty string, rather
    // than failing, when fewer messages were recorded.
    EXPECT_EQ(shown().value(1), QStringLiteral("Information|") + TextByKey(QStringLiteral("Finished"))) << shown().join(u'\n').toStdString();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT t FROM dm_text WHERE id = 1")), QStringLiteral("送达"));

    ui::TestAnswers().files = {failing};
    click(console.m_loadScriptButton);
    clearShown();
    ui::TestAnswers().messages = {true, true};
    click(console.m_execScriptButton);
    ASSERT_TRUE(waitForJob(console));
    ASSERT_EQ(shown().size(), 2) << shown().join(u'\n').toStdString();
    // ScriptErrorAtLine is filled with line "3" and an empty detail. The check below compares all
    // of this text except its final character.
    const QString expectedStart = message("MTError", FormatText(TextByKey(QStringLiteral("ScriptErrorAtLine")), {QStringLiteral("3"), QString()}));
    EXPECT_TRUE(shown().at(1).startsWith(expectedStart.left(expectedStart.size() - 1))) << shown().at(1).toStdString();
    // The server's own error text must also appear, naming the missing table.
    EXPECT_TRUE(shown().at(1).contains(QStringLiteral("no_such_table"))) << shown().at(1).toStdString();
}

TEST_F(DataManager, DecimalUpgradeWindowShowsProgressAndCancels)
{
    testenv::ScratchDatabase company(QStringLiteral("utf8mb4"), false);
    db::Connection& c = company.connection();
    // Eight tables with five DOUBLE columns each give the 40 columns that GetColCount must report.
    for (int t = 1; t <= 8; ++t)
        c.exec(QStringLiteral("CREATE TABLE old%1 (id INT PRIMARY KEY, a DOUBLE, b DOUBLE, c DOUBLE, d DOUBLE, e DOUBLE)").arg(t));
    ASSERT_EQ(dbadmin::GetColCount(c), 40);

    // Cancel at once: the window says what is left and closes.
    {
        TFrmModiDoubleToDecimal window(c.params(), 40);
        window.show();
        // Before any conversion, the label shows zero of the 40 columns.
        EXPECT_EQ(window.m_progressLabel->text(), QStringLiteral("0/40"));
        clearShown();
        ui::TestAnswers().messages = {true};
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_TRUE(window.cancelRequested());
        // Allows up to 60 s for the window to finish its current step and close.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 60000));
        // The notice gives the converted and remaining counts. For example, 3 converted gives "3"
        // and "37".
        EXPECT_EQ(shown(), QStringList{message("MTInformation", FormatText(TextByKey(QStringLiteral("UpgradeStopped")),
                                                                           {QString::number(window.converted()), QString::number(40 - window.converted())}))});
        EXPECT_EQ(dbadmin::GetColCount(c), 40 - window.converted());
    }
    // The next start finishes the work.
    clearShown();
    // RunIfNeeded returns true when there was work left, and here it finishes that work without
    // any message.
    EXPECT_TRUE(TFrmModiDoubleToDecimal::RunIfNeeded(c, nullptr));
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    EXPECT_EQ(dbadmin::GetColCount(c), 0);
    // With no DOUBLE columns left, it returns false and opens no window.
    EXPECT_FALSE(TFrmModiDoubleToDecimal::RunIfNeeded(c, nullptr)) << "nothing left: no window";
}

// Every page in both languages, no text cut short; the pictures go to build/screenshots.
TEST_F(DataManager, PagesLookRightInBothLanguages)
{
    testenv::ScratchDatabase company;
    const QString outDir = QStringLiteral(SONGDA_SOURCE_DIR) + QStringLiteral("/build/screenshots/");
    QDir().mkpath(outDir);
    // Everything below runs once per language. The language is reset to Chinese at the end for the
    // tests that follow.
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SCOPED_TRACE(language);
        testenv::UseLanguage(QLatin1String(language));
        TFrmDataManager console;
        console.show();
        chooseDatabase(console, company.name());
        EXPECT_EQ(console.windowTitle(), LangFormValue(QStringLiteral("FrmDataManager"), QStringLiteral("Caption")));
        for (int page = 0; page < console.m_pages->count(); ++page) {
            openPage(console, page);
            // Processing pending events lets the page lay itself out before cut-off texts are
            // checked and the picture is taken.
            QApplication::processEvents();
            EXPECT_EQ(testenv::TextsCutShort(&console), QStringList()) << "page " << page;
            EXPECT_TRUE(console.grab().save(outDir + QStringLiteral("data_manager_%1_%2.png").arg(QLatin1String(language)).arg(page)));
        }
        // Setting the index directly is enough here, since only the picture is checked and not the
        // input path.
        console.m_pages->setCurrentIndex(TFrmDataManager::ScriptPage);
        ui::TestAnswers().files = {scratchFile(QStringLiteral("look.sql"))};
        console.m_newScriptButton->click();
        console.m_editScriptButton->click();
        console.m_scriptEditor->setPlainText(QStringLiteral("-- 示例\nSELECT PartNumber, Name FROM wz\nWHERE Memo = 'a;b' /* note */;\n"));
        QApplication::processEvents();
        EXPECT_TRUE(console.grab().save(outDir + QStringLiteral("data_manager_%1_editor.png").arg(QLatin1String(language))));
        // Revert drops the sample text, so leaving the editor raises no save question.
        console.m_revertScriptButton->click();
        ui::TestAnswers().messages = {};

        TFrmModiDoubleToDecimal upgrade(company.params(), 40);
        // The progress bar and label are set to 10/40 by hand so the picture shows a window
        // partway through.
        upgrade.m_progress->setValue(10);
        upgrade.m_progressLabel->setText(QStringLiteral("10/40"));
        upgrade.setAttribute(Qt::WA_DontShowOnScreen);
        // The qualified call runs QWidget's show, not any show the window class declares. Together
        // with WA_DontShowOnScreen, the window is laid out without appearing on screen.
        upgrade.QWidget::show();
        upgrade.findChild<QTimer*>(QStringLiteral("Timer1"))->stop();  // a picture, not an upgrade
        QApplication::processEvents();
        EXPECT_EQ(testenv::TextsCutShort(&upgrade), QStringList());
        EXPECT_TRUE(upgrade.grab().save(outDir + QStringLiteral("decimal_upgrade_%1.png").arg(QLatin1String(language))));
        upgrade.hide();
        console.hide();
    }
    // Restores the default language so later tests start from it.
    testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
}
