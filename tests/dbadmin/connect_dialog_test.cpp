// The connection frame and the connect dialog on the test server: loading [Database], the
// database list, checking a chosen database, creating one from the script, saving with OK; the
// profile manager entering profiles through the dialog; the workstation's connection loop.
#include "core/data_module.h"
#include "dbadmin/connection_profiles.h"
#include "dbadmin/connection_frame.h"
#include "dbadmin/connect_dialog.h"
#include "dbadmin/profile_manager_dialog.h"
#include "profile_fixture.h"
#include "support/widget_checks.h"
#include "shell/input_query.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QAction>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace profiletest;

namespace {

QStringList items(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list.append(box->itemText(i));
    return list;
}

// Types the test server's settings into a frame and fetches its database list.
void typeServer(TFrameConnect* frame)
{
    const db::ConnectParams s = testenv::ServerParams();
    frame->m_hostCombo->setEditText(s.host);
    frame->m_portEdit->setValue(int(s.port));
    frame->m_userNameEdit->setText(s.user);
    frame->m_passwordEdit->setText(s.password);
    // ASSERT_TRUE in a void helper ends only this helper, not the calling test, so a failed fetch
    // leaves the caller running with an empty database list. The messages recorded so far are
    // joined one per line into the failure text to show why the list could not be fetched.
    ASSERT_TRUE(frame->GetDBList()) << ui::TestAnswers().shown.join(u'\n').toStdString();
}

void choose(TFrameConnect* frame, const QString& database)
{
    // findText gives -1 when the name is not listed, so the assertion stops the helper before an
    // invalid index is set. Setting the index is what sets off the frame's check of the chosen
    // database, whose message boxes the tests then read from shown().
    const int at = frame->m_databaseCombo->findText(database);
    ASSERT_GE(at, 0) << database.toStdString() << " is listed";
    frame->m_databaseCombo->setCurrentIndex(at);
}

// Presses OK; should the dialog refuse (a failed step above), it is cancelled so the test goes on.
void pressOk(TFrmConnectMySQLDB* dialog)
{
    // After OK, a dialog that accepted is hidden, so visibility is the only sign that it refused.
    // Cancel then closes it; otherwise the code that opened it would go on waiting for it to
    // close.
    dialog->m_okButton->click();
    if (dialog->isVisible()) {
        ADD_FAILURE() << "the connect dialog refused OK";
        dialog->m_cancelButton->click();
    }
}

// Opens its own admin connection on each call, so it also works after the frame's connection is
// gone. The schema name is escaped before it goes into the quoted literal. Callers compare the
// count with 1: the foreign case's single table gives false, while a filled company database gives
// true.
int tableCount(const QString& database)
{
    db::Connection admin;
    admin.open(testenv::ServerParams());
    return admin
        .scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '") + admin.escape(database)
                + u'\'')
        .toInt();
}

// A server account for one test, dropped afterwards.
class ScratchUser {
public:
    // The unique name keeps accounts from different tests apart. The grant covers only the given
    // database, which is why such an account's list holds that database alone. The admin
    // connection is kept as a member so that the destructor can drop the account with it.
    ScratchUser(const QString& password, const QString& database) : m_name(testenv::UniqueName(QStringLiteral("sd_u")))
    {
        m_admin.open(testenv::ServerParams());
        m_admin.exec(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(m_name, m_admin.escape(password)));
        m_admin.exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'%'").arg(database, m_name));
    }
    ~ScratchUser()
    {
        // The drop error is swallowed because an exception leaving a destructor would end the
        // program, above all while an assertion is already unwinding the test.
        try {
            m_admin.exec(QStringLiteral("DROP USER '%1'@'%'").arg(m_name));
        } catch (const db::DbError&) {
        }
    }
    const QString& name() const { return m_name; }

private:
    QString m_name;
    db::Connection m_admin;
};

class ConnectDialog : public ProfileTest {
protected:
    // Both refer to the texts the test answers recorded instead of showing message boxes; clearing
    // them before each step lets the next expectation see only the messages of that step.
    const QStringList& shown() const { return ui::TestAnswers().shown; }
    void clearShown() { ui::TestAnswers().shown.clear(); }
    // The relative path is appended to folder.path() with no separator of its own, so it depends
    // on that path ending in one. Tests rename this file away to act out a missing script, and
    // they rename it back before anything that could stop them.
    QString scriptPath() const { return folder.path() + QStringLiteral("dbSQL/CHINESE_SIMPLIFIED/stock.sql"); }
};

}  // namespace

TEST_F(ConnectDialog, ShowLoadsTheSettingsAndListsDatabasesWithoutSystemSchemas)
{
    testenv::ScratchDatabase stock;
    folder.writeStockIni(stock.params());
    // Hosts of further profiles make the host history.
    IniFile ini(StockIniPath());
    // ConnCount 2 with sections 1 and 2 gives two further profiles. Their hosts, in profile order
    // and followed by the current host, are the history expected below.
    ini.writeInteger(ini::Database, QStringLiteral("ConnCount"), 2);
    ini.writeString(ProfileSection(1), QStringLiteral("host"), QStringLiteral("db.example"));
    ini.writeString(ProfileSection(2), QStringLiteral("host"), QStringLiteral("10.1.2.3"));
    ASSERT_TRUE(ini.save());

    TFrmConnectMySQLDB dialog;
    // Showing the dialog is what loads [Database] into the frame; the checks that follow read the
    // loaded state before anything is typed.
    dialog.show();
    TFrameConnect* frame = dialog.m_connectFrame;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("连接MySQL数据库"));
    EXPECT_EQ(frame->m_hostCombo->currentText(), testenv::ServerParams().host);
    EXPECT_EQ(frame->m_portEdit->value(), int(testenv::ServerParams().port));
    EXPECT_EQ(frame->m_userNameEdit->text(), QStringLiteral("root"));
    EXPECT_EQ(frame->hostHistory(), (QStringList{"db.example", "10.1.2.3", testenv::ServerParams().host}));
    EXPECT_EQ(frame->m_passwordEdit->echoMode(), QLineEdit::Password);
    // The test server's password is long: it is not put on screen, so nothing is listed yet.
    ASSERT_GE(testenv::ServerParams().password.size(), 6);
    EXPECT_TRUE(frame->m_passwordEdit->text().isEmpty());
    EXPECT_EQ(frame->m_databaseCombo->count(), 0);
    EXPECT_TRUE(shown().isEmpty());

    // Typing the password does not fetch the list by itself; the drop-down does, so opening and
    // closing the popup is enough to fill the box.
    frame->m_passwordEdit->setText(testenv::ServerParams().password);
    frame->m_databaseCombo->showPopup();  // every drop-down refills the list
    frame->m_databaseCombo->hidePopup();
    const QStringList listed = items(frame->m_databaseCombo);
    EXPECT_TRUE(listed.contains(stock.name()));
    // System schemas are compared without regard to case, so a server that reports them in upper
    // case still fails the check.
    for (const char* system : {"information_schema", "mysql", "performance_schema", "sys"})
        EXPECT_FALSE(listed.contains(QLatin1String(system), Qt::CaseInsensitive)) << system;

    // Entering the database box explains it in the status bar.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    // The focus event is sent straight to the combo, so the window does not need real keyboard
    // focus; the status bar must then carry exactly the combo's tooltip.
    QApplication::sendEvent(frame->m_databaseCombo, &focusIn);
    EXPECT_FALSE(frame->m_databaseCombo->toolTip().isEmpty());
    EXPECT_EQ(dialog.m_statusBar->currentMessage(), frame->m_databaseCombo->toolTip());

    choose(frame, stock.name());
    EXPECT_TRUE(shown().isEmpty()) << "a company database is accepted silently";
    // A fixed size followed by processing the pending events lets the layout settle before
    // TextsCutShort measures every caption. The grabbed picture goes into a temporary directory
    // that is removed when out leaves scope.
    dialog.resize(760, 400);
    QApplication::processEvents();
    // What the picture shows: the captions of the language file, none of them cut short.
    EXPECT_EQ(frame->m_hostLabel->text(), QStringLiteral("主机："));
    EXPECT_EQ(testenv::TextsCutShort(&dialog), QStringList());
    QTemporaryDir out;
    EXPECT_TRUE(dialog.grab().save(out.filePath(QStringLiteral("connect_dialog.png"))));
}

// Only a stored password shorter than 6 characters is filled in, and only then is the database
// list fetched and the stored database chosen.
TEST_F(ConnectDialog, ShortStoredPasswordsAreFilledInLongOnesMustBeTyped)
{
    testenv::ScratchDatabase stock;
    // The two passwords lie on either side of the limit: "ab1c5" has 5 characters, so 5 < 6 and it
    // is filled in; "ab1c56" has 6, so the password stays blank and nothing is fetched.
    for (const char* password : {"ab1c5", "ab1c56"}) {
        SCOPED_TRACE(password);
        const QString plain = QLatin1String(password);
        // A fresh account is made for each password and dropped at the end of the iteration, and
        // the stored settings are rewritten for it, so the second pass does not reuse the first
        // pass's account.
        ScratchUser user(plain, stock.name());
        db::ConnectParams params = stock.params();
        params.user = user.name();
        params.password = plain;
        folder.writeStockIni(params);
        clearShown();

        TFrmConnectMySQLDB dialog;
        dialog.show();
        TFrameConnect* frame = dialog.m_connectFrame;
        EXPECT_EQ(frame->m_userNameEdit->text(), user.name());
        if (plain.size() < 6) {
            EXPECT_EQ(frame->m_passwordEdit->text(), plain);
            EXPECT_EQ(items(frame->m_databaseCombo), QStringList{stock.name()}) << "the account sees its database only";
            EXPECT_EQ(frame->databaseName(), stock.name());
            EXPECT_EQ(frame->databaseCharset(), QStringLiteral("utf8mb4"));
        } else {
            EXPECT_TRUE(frame->m_passwordEdit->text().isEmpty());
            EXPECT_EQ(frame->m_databaseCombo->count(), 0);
            EXPECT_TRUE(frame->databaseName().isEmpty());
        }
        EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    }
}

TEST_F(ConnectDialog, OkWritesTheDatabaseSectionOnlyWithAChosenDatabase)
{
    testenv::ScratchDatabase stock;
    // The stored settings hold no database name, so the first OK must be refused; the ini text is
    // compared whole to prove that nothing at all was written.
    folder.writeStockIni(testenv::ServerParams());  // no database yet
    const QString before = stockIniText();

    TFrmConnectMySQLDB dialog;
    dialog.show();
    dialog.m_okButton->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible()) << "stays open";
    EXPECT_EQ(shown(), QStringList{message("MTInformation", TextByKey(QStringLiteral("PlsSelDB")))});
    EXPECT_EQ(stockIniText(), before);

    typeServer(dialog.m_connectFrame);
    choose(dialog.m_connectFrame, stock.name());
    dialog.m_connectFrame->m_userNameEdit->setText(QStringLiteral("root"));
    // The cipher text is read before OK. typeServer types the same password that was stored, so
    // after saving, the check below can tell that an unchanged password keeps its old cipher text
    // rather than being enciphered again.
    const QString storedCipher = readDb(ini::Database, QStringLiteral("Password"));
    dialog.m_okButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const DatabaseSettings saved = ReadDatabaseSettings(ini::Database, QString());
    EXPECT_EQ(saved.host, testenv::ServerParams().host);
    EXPECT_EQ(saved.port, int(testenv::ServerParams().port));
    EXPECT_EQ(saved.userName, QStringLiteral("root"));
    EXPECT_EQ(saved.databaseName, stock.name());
    EXPECT_EQ(PlainPassword(saved.password), testenv::ServerParams().password);
    EXPECT_EQ(saved.password, storedCipher) << "the same password keeps its stored cipher text";
    EXPECT_TRUE(SameProfile(dialog.profile(), saved));
    // The whole file text is searched, so the clear password must not appear in any section or
    // key.
    EXPECT_FALSE(stockIniText().contains(testenv::ServerParams().password)) << "never in clear";

    // A changed password is enciphered anew.
    TFrmConnectMySQLDB again;
    again.show();
    typeServer(again.m_connectFrame);
    choose(again.m_connectFrame, stock.name());
    // Only the password differs from the first save, so this isolates the path that enciphers a
    // changed password.
    again.m_connectFrame->m_passwordEdit->setText(QStringLiteral("other-secret"));
    again.m_okButton->click();
    EXPECT_EQ(PlainPassword(readDb(ini::Database, QStringLiteral("Password"))), QStringLiteral("other-secret"));
    EXPECT_FALSE(stockIniText().contains(QStringLiteral("other-secret")));
}

// Choosing a database checks that it is one of ours; an empty one may become one.
TEST_F(ConnectDialog, ChoosingADatabaseChecksIt)
{
    enum class Kind { Stock, Foreign, Empty };
    const struct {
        const char* what;
        Kind kind;
        // The test answers hand out these answers in order, one to each question box, so the empty
        // list means no question is expected.
        QList<bool> answers;  // to AskCreateDatabase
        bool withScript;
        bool staysChosen;
        QStringList messages;
        bool filled;  // has the company tables afterwards
    } cases[] = {
        {"company database", Kind::Stock, {}, true, true, {}, true},
        {"other program's database", Kind::Foreign, {}, true, false,
         {message("MTInformation", TextByKey(QStringLiteral("InvalidDB")) + QStringLiteral(" (xsdhz)"))}, false},
        {"empty, not wanted", Kind::Empty, {false}, true, false,
         {message("MTInformation", TextByKey(QStringLiteral("AskCreateDatabase")))}, false},
        {"empty latin1, filled", Kind::Empty, {true}, true, true,
         {message("MTInformation", TextByKey(QStringLiteral("AskCreateDatabase"))),
          message("MTInformation", TextByKey(QStringLiteral("Finished")))},
         true},
        {"empty, script missing", Kind::Empty, {true}, false, false, {}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets its own latin1 database. The second argument is true only for the Stock
        // case, which expects the company tables with no messages. The Empty cases show that a
        // latin1 database is converted before the script fills it.
        testenv::ScratchDatabase database(QStringLiteral("latin1"), k.kind == Kind::Stock);
        if (k.kind == Kind::Foreign)
            database.connection().exec(QStringLiteral("CREATE TABLE other (id INT PRIMARY KEY)"));
        // Every check between here and the restore below is an EXPECT, and the ASSERT in choose
        // ends only that helper, so the script is always renamed back for the next case.
        if (!k.withScript)
            QFile::rename(scriptPath(), scriptPath() + QStringLiteral(".away"));

        TFrameConnect frame;
        typeServer(&frame);
        clearShown();
        ui::TestAnswers().messages = k.answers;
        choose(&frame, database.name());

        QStringList expected = k.messages;
        // In the missing-script case the table's empty message list is replaced: the question is
        // still asked, and then the missing file is reported under the path being used.
        if (!k.withScript)
            expected = {message("MTInformation", TextByKey(QStringLiteral("AskCreateDatabase"))),
                        message("MTError", FormatText(TextByKey(QStringLiteral("FileDoesNotExist")), {scriptPath()}))};
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(frame.databaseName(), k.staysChosen ? database.name() : QString());
        EXPECT_EQ(tableCount(database.name()) > 1, k.filled);
        // Only the "empty latin1, filled" case gets here. Its charset must now be utf8mb4, and the
        // xsdhz table must exist, which ties the fill to the script.
        if (k.kind == Kind::Empty && k.filled) {
            EXPECT_EQ(frame.databaseCharset(), QStringLiteral("utf8mb4")) << "converted before the script ran";
            EXPECT_EQ(database.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                                                  "table_schema = DATABASE() AND table_name = 'xsdhz'")),
                      QStringLiteral("1"));
        }
        if (!k.withScript)
            QFile::rename(scriptPath() + QStringLiteral(".away"), scriptPath());
        // ApplyUpdate(true) has to agree with staysChosen, so a database that was refused or left
        // empty can never reach the saved settings.
        EXPECT_EQ(frame.ApplyUpdate(true), k.staysChosen) << "only a usable database can be saved";
    }
}

TEST_F(ConnectDialog, NewDatabaseIsCreatedFromTheScriptUnderTheTypedName)
{
    const QString odd = testenv::UniqueName(QStringLiteral("songda_t新"));
    // A name that carries a statement after a backquote must be refused by the name check, before
    // anything is sent to the server.
    const QString malicious = QStringLiteral("x`; DROP DATABASE mysql; -- ");
    // The guard drops the non-ASCII database when the test ends, whichever case created it.
    DropDatabaseGuard dropOdd(odd);
    const QString bad = testenv::UniqueName(QStringLiteral("songda_t/x"));
    const struct {
        const char* what;
        // The answer callback below returns Rejected for an empty text, which acts out the user
        // cancelling the prompt.
        QString typed;  // empty: the prompt is cancelled
        bool withScript;
        QString created;
        QStringList messages;
    } cases[] = {
        {"statement in the name refused", malicious, true, QString(),
         {message("MTInformation", TextByKey(QStringLiteral("invaliddbname")))}},
        {"Chinese, blanks around", QStringLiteral("  ") + odd + QStringLiteral(" "), true, odd,
         {message("MTInformation", TextByKey(QStringLiteral("Finished")))}},
        {"slash refused", bad, true, QString(), {message("MTInformation", TextByKey(QStringLiteral("invaliddbname")))}},
        {"system schema refused", QStringLiteral("mysql"), true, QString(),
         {message("MTInformation", TextByKey(QStringLiteral("invaliddbname")))}},
        {"prompt cancelled", QString(), true, QString(), {}},
        {"script missing", odd, false, QString(),
         {message("MTError", FormatText(TextByKey(QStringLiteral("FileDoesNotExist")), {scriptPath()}))}},
    };
    // This admin connection lists the company databases before and after each case, independently
    // of the frame's own connection.
    db::Connection admin;
    admin.open(testenv::ServerParams());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (!k.withScript)
            QFile::rename(scriptPath(), scriptPath() + QStringLiteral(".away"));
        bool prompted = false;
        // The callback stands in for the input dialog: it checks the prompt's title and text,
        // types the case's name and returns the result. It captures k by reference, so it is
        // removed straight after the click, before the loop moves on to another case.
        SetInputQueryAnswer([&](QDialog* dialog) {
            prompted = true;
            auto* prompt = static_cast<TFrmInputQuery*>(dialog);
            EXPECT_EQ(prompt->windowTitle(), TextByKey(QStringLiteral("inputdbname")));
            EXPECT_EQ(prompt->m_promptLabel->text(), TextByKey(QStringLiteral("inputdbnamedesc")));
            prompt->m_valueEdit->setText(k.typed);
            return k.typed.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
        });
        const QStringList before = ListCompanyDatabases(admin);

        TFrameConnect frame;
        frame.show();
        typeServer(&frame);
        clearShown();
        // Focus is placed on the button first, so that the later focus check proves the frame
        // itself moved focus to the database box.
        frame.m_newDatabaseButton->setFocus();
        frame.m_newDatabaseButton->click();
        SetInputQueryAnswer(nullptr);
        if (!k.withScript)
            QFile::rename(scriptPath() + QStringLiteral(".away"), scriptPath());

        // When the script is missing, that is reported before any name is asked for, so the prompt
        // callback never runs.
        EXPECT_EQ(prompted, k.withScript) << "no prompt without the script";
        EXPECT_EQ(shown(), k.messages);
        const QStringList after = ListCompanyDatabases(admin);
        if (k.created.isEmpty()) {
            // Other tests create scratch databases meanwhile: only the typed name may not appear.
            const QString typed = k.typed.trimmed();
            // The check passes if nothing was typed, if the name existed before, or if it is
            // absent afterwards. Scratch databases made by other tests meanwhile therefore do not
            // count against it.
            EXPECT_TRUE(typed.isEmpty() || before.contains(typed) || !after.contains(typed)) << "nothing created";
            EXPECT_TRUE(frame.databaseName().isEmpty());
            continue;
        }
        // In the blanks case "  name " is trimmed to "name", so the created database carries
        // exactly the unique name, with no blanks.
        EXPECT_TRUE(after.contains(k.created));
        EXPECT_EQ(frame.databaseName(), k.created) << "listed and chosen";
        // Return after the confirmation must accept the dialog, not ask for another database.
        EXPECT_EQ(frame.focusWidget(), frame.m_databaseCombo) << "focus left on the new-database button";
        // The new database must be utf8mb4 and hold more than 10 tables, which shows that the
        // whole script ran and not just the CREATE DATABASE.
        EXPECT_EQ(DatabaseCharset(admin, k.created), QStringLiteral("utf8mb4"));
        EXPECT_GT(tableCount(k.created), 10);
    }
}

TEST_F(ConnectDialog, TestButtonTellsHowTheConnectionWent)
{
    testenv::ScratchDatabase stock;
    TFrameConnect frame;
    typeServer(&frame);
    choose(&frame, stock.name());
    clearShown();
    frame.m_testButton->click();
    EXPECT_EQ(shown(), QStringList{message("MTInformation", TextByKey(QStringLiteral("testsucc")))});

    frame.m_passwordEdit->setText(QStringLiteral("wrong"));
    clearShown();
    frame.m_testButton->click();
    ASSERT_EQ(shown().size(), 1);
    // Only the start of the error text is matched, so whatever the server appends after the code
    // does not matter.
    EXPECT_TRUE(shown()[0].startsWith(message("MTError", QStringLiteral("ERROR 1045")))) << shown()[0].toStdString();
}

// A server that does not answer (none installed yet, wrong host or port) is reported as a failed
// connection, both by Test connection and by the database list of the first start: the text
// "the connection was lost" would send a new user looking for a connection he never had.
TEST_F(ConnectDialog, ServerThatDoesNotAnswerIsReportedAsNotReached)
{
    TFrameConnect frame;
    frame.m_hostCombo->setEditText(QStringLiteral("127.0.0.1"));
    // Port 1 gets no answer, so both the test button and the list fetch must fail while
    // connecting.
    frame.m_portEdit->setValue(1);  // nothing listens there
    frame.m_userNameEdit->setText(QStringLiteral("root"));
    // Only the text before the first '%' of the lost-connection message is kept, so the check
    // works whatever its placeholder is filled with.
    const QString lost = TextByKey(QStringLiteral("DbConnectionLost")).section(u'%', 0, 0);
    for (const char* how : {"Test connection", "database list"}) {
        SCOPED_TRACE(how);
        clearShown();
        if (QLatin1String(how) == QLatin1String("Test connection"))
            frame.m_testButton->click();
        else
            EXPECT_FALSE(frame.GetDBList());
        ASSERT_EQ(shown().size(), 1);
        EXPECT_TRUE(shown()[0].startsWith(message("MTError", TextByKey(QStringLiteral("CannotConnect")))))
            << shown()[0].toStdString();
        // Only "(ERROR 200" is matched, so any code that starts with those digits passes, while
        // the server's own wording must still be present.
        EXPECT_TRUE(shown()[0].contains(QLatin1String("(ERROR 200"))) << "the server's wording follows for support";
        EXPECT_FALSE(shown()[0].contains(lost)) << shown()[0].toStdString();
    }
}

// The manager enters a new profile and edits one through the connect dialog.
TEST_F(ConnectDialog, ManagerAddsAndEditsProfilesThroughTheDialog)
{
    testenv::ScratchDatabase first;
    testenv::ScratchDatabase second;
    folder.writeStockIni(first.params());
    IniWriteIntegerIfChanged(StockIniPath(), ini::Database, QStringLiteral("MoreConnections"), 1);

    TFrmConnections manager;
    manager.show();
    ASSERT_EQ(manager.profiles().size(), 1);

    // New: the dialog starts from an empty [Database]; OK adds and selects the entered profile.
    DatabaseSettings seenByDialog;
    // The callback runs when the next connect dialog opens and reads [Database] at that moment.
    // The expectations below (empty host, port 3306, user root, no password or database) show that
    // the manager cleared the section before opening the dialog.
    OnNextDialog<TFrmConnectMySQLDB>([&](TFrmConnectMySQLDB* dialog) {
        seenByDialog = ReadDatabaseSettings(ini::Database, QStringLiteral("<none>"));
        typeServer(dialog->m_connectFrame);
        choose(dialog->m_connectFrame, second.name());
        pressOk(dialog);
    });
    manager.m_newAction->trigger();
    EXPECT_TRUE(seenByDialog.host.isEmpty());
    EXPECT_EQ(seenByDialog.port, 3306);
    EXPECT_TRUE(seenByDialog.databaseName.isEmpty());
    EXPECT_EQ(seenByDialog.userName, QStringLiteral("root"));
    EXPECT_TRUE(seenByDialog.password.isEmpty());
    // The entered profile is appended as index 1 and selected, and it is written at once:
    // [Database] holds the new one, section 1 holds the first one, and ConnCount counts only the
    // further profiles.
    ASSERT_EQ(manager.profiles().size(), 2);
    EXPECT_EQ(manager.selectedIndex(), 1);
    EXPECT_EQ(manager.profiles()[1].databaseName, second.name());
    EXPECT_EQ(PlainPassword(manager.profiles()[1].password), testenv::ServerParams().password);
    // Saved at once: the new profile in use, the first one further.
    EXPECT_EQ(readDb(ini::Database, QStringLiteral("DatabaseName")), second.name());
    EXPECT_EQ(readDb(ProfileSection(1), QStringLiteral("DatabaseName")), first.name());
    EXPECT_EQ(readDb(ini::Database, QStringLiteral("ConnCount")), QStringLiteral("1"));

    // New, cancelled: the list stays and the save puts the selected profile back into [Database].
    OnNextDialog<TFrmConnectMySQLDB>([](TFrmConnectMySQLDB* dialog) { dialog->m_cancelButton->click(); });
    manager.m_newAction->trigger();
    EXPECT_EQ(manager.profiles().size(), 2);
    EXPECT_EQ(readDb(ini::Database, QStringLiteral("DatabaseName")), second.name());

    // Edit: the dialog shows the selected profile; OK replaces it.
    manager.m_connectionList->clearSelection();
    manager.m_connectionList->topLevelItem(0)->setSelected(true);
    QString hostShown;
    OnNextDialog<TFrmConnectMySQLDB>([&](TFrmConnectMySQLDB* dialog) {
        hostShown = dialog->m_connectFrame->m_hostCombo->currentText();
        typeServer(dialog->m_connectFrame);
        choose(dialog->m_connectFrame, second.name());
        dialog->m_connectFrame->m_userNameEdit->setText(QStringLiteral("root"));
        pressOk(dialog);
    });
    manager.m_editAction->trigger();
    EXPECT_EQ(hostShown, testenv::ServerParams().host);
    EXPECT_EQ(manager.profiles()[0].databaseName, second.name());
    EXPECT_EQ(readDb(ini::Database, QStringLiteral("DatabaseName")), second.name());
    // After editing profile 0, [Database] holds it again, and DefaultConnIndex records that index.
    EXPECT_EQ(readDb(ini::Database, QStringLiteral("DefaultConnIndex")), QStringLiteral("0"));
}

// The start's connection loop: a failing connection or a foreign database leads to the connect
// dialog (no error box for the failed connection); cancelling gives up, OK tries again.
TEST_F(ConnectDialog, ConnectionLoopOfTheStart)
{
    testenv::ScratchDatabase stock;
    testenv::ScratchDatabase foreign(QStringLiteral("utf8mb4"), false);
    foreign.connection().exec(QStringLiteral("CREATE TABLE other (id INT PRIMARY KEY)"));

    db::ConnectParams wrong = stock.params();
    wrong.password = QStringLiteral("wrong-password");
    const struct {
        const char* what;
        db::ConnectParams stored;
        QStringList messagesBeforeDialog;
    } cases[] = {
        {"wrong password", wrong, {}},
        {"foreign database", foreign.params(), {message("MTInformation", TextByKey(QStringLiteral("InvalidDB")) + QStringLiteral(" (xsdhz)"))}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        folder.writeStockIni(k.stored);
        // A fresh data module for each case, so the second case does not start from the first
        // case's open connection.
        TDM dm;

        clearShown();
        QStringList atDialog;
        QString status;
        OnNextDialog<TFrmConnectMySQLDB>([&](TFrmConnectMySQLDB* dialog) {
            // The messages are read at the moment the dialog opens: the wrong-password case has
            // none, because the failed connection goes straight to the dialog, while the foreign
            // database has already been refused in a box.
            atDialog = shown();
            // The failure stays in the status bar: a box's hint shown and gone does not wipe it.
            dialog->m_statusBar->showMessage(QStringLiteral("hint"));
            dialog->m_statusBar->clearMessage();
            // isVisibleTo asks about visibility relative to the dialog, so the answer does not
            // depend on whether the dialog is already on screen when the callback runs.
            status = dialog->m_connectErrorLabel->isVisibleTo(dialog) ? dialog->m_connectErrorLabel->text() : QString();
            dialog->m_cancelButton->click();
        });
        // Cancel in the dialog must end the loop with false rather than asking again.
        EXPECT_FALSE(ConnectWorkstation(dm));
        EXPECT_EQ(atDialog, k.messagesBeforeDialog);
        EXPECT_FALSE(status.contains(k.stored.password)) << "the password is not shown";
        if (k.messagesBeforeDialog.isEmpty())
            EXPECT_EQ(status, TextByKey(QStringLiteral("CannotConnect")) + QStringLiteral(" (ERROR 1045)"));

        // The watcher set up inside the callback fails the test if the dialog opens again.
        // QPointer becomes null if the timer is destroyed first, so the delete below is then
        // harmless; otherwise the delete removes the watcher before it can catch a later case's
        // dialog.
        QPointer<QTimer> again;
        OnNextDialog<TFrmConnectMySQLDB>([&](TFrmConnectMySQLDB* dialog) {
            typeServer(dialog->m_connectFrame);
            choose(dialog->m_connectFrame, stock.name());
            pressOk(dialog);
            // The saved settings connect: the dialog must not come back.
            again = OnNextDialog<TFrmConnectMySQLDB>([](TFrmConnectMySQLDB* next) {
                ADD_FAILURE() << "the connect dialog came back";
                next->m_cancelButton->click();
            });
        });
        // This time the callback types working settings and presses OK, so the loop's next try
        // connects and returns true.
        EXPECT_TRUE(ConnectWorkstation(dm));
        delete again;
        // The connection the loop opened must be on the stock database that was chosen, not on the
        // stored one.
        EXPECT_TRUE(dm.dmglobal.isOpen());
        EXPECT_EQ(dm.dmglobal.scalar(QStringLiteral("SELECT DATABASE()")), stock.name());
    }
}

// Every control is translated by its component name (frame children as "m_connectFrame.child").
TEST_F(ConnectDialog, WindowsAreTranslatedByComponentName)
{
    const QString english = folder.path() + QStringLiteral("Lang/ENGLISH.ini");
    IniFile lang(english);
    const QList<QPair<QString, QString>> connect = {
        {"Caption", "Connect to MySQL database"},
        {"FrameConnect1.lblHostName.Caption", "Host:"},
        {"FrameConnect1.lblDatabaseName.Caption", "Database:"},
        {"FrameConnect1.cboDatabaseName.Hint", "Choose the company database"},
        {"FrameConnect1.BtnNewDatabase.Caption", "New database"},
        {"FrameConnect1.BtnTest.Caption", "Test connection"},
        {"btnQQ.Caption", "Online support"},
    };
    // The keys use the component names FrameConnect1 and cboDatabaseName, and the expectations
    // read the corresponding widgets, which shows that translation goes by component name and not
    // by the widget member names.
    for (const auto& [key, value] : connect)
        lang.writeString(QStringLiteral("FrmConnectMySQLDB"), key, value);
    const QList<QPair<QString, QString>> manager = {
        {"Caption", "Company accounts"},
        {"ConnLV.Columns[1].Caption", "Database"},
        {"ConnLV.Columns[5].Caption", "Password"},
        {"chkAsDefault.Caption", "Always use the current connection"},
        {"Action_New.Caption", "Add..."},
        {"Action_Test.Caption", "Test connection"},
    };
    for (const auto& [key, value] : manager)
        lang.writeString(QStringLiteral("FrmConnections"), key, value);
    // The doubled backslash leaves a literal backslash-n in the file, which the help text must
    // turn into a real line break.
    lang.writeString(QStringLiteral("strings"), QStringLiteral("ConnectDBHelp"), QStringLiteral("Host: the server.\\nPort: 3306."));
    ASSERT_TRUE(lang.save());
    // The language is set before any window is built, so each constructor reads the English
    // captions.
    SetCurrentLanguage(QStringLiteral("ENGLISH"));

    TFrmConnectMySQLDB dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connect to MySQL database"));
    EXPECT_EQ(dialog.m_connectFrame->m_hostLabel->text(), QStringLiteral("Host:"));
    EXPECT_EQ(dialog.m_connectFrame->m_databaseLabel->text(), QStringLiteral("Database:"));
    EXPECT_EQ(dialog.m_connectFrame->m_databaseCombo->toolTip(), QStringLiteral("Choose the company database"));
    EXPECT_EQ(dialog.m_connectFrame->m_newDatabaseButton->text(), QStringLiteral("New database"));
    EXPECT_EQ(dialog.m_connectFrame->m_testButton->text(), QStringLiteral("Test connection"));
    EXPECT_EQ(dialog.m_qqButton->text(), QStringLiteral("Online support"));
    EXPECT_EQ(dialog.m_helpText->toPlainText(), QStringLiteral("Host: the server.\nPort: 3306."));

    TFrmConnections form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Company accounts"));
    EXPECT_EQ(form.m_connectionList->headerItem()->text(1), QStringLiteral("Database"));
    EXPECT_EQ(form.m_connectionList->headerItem()->text(5), QStringLiteral("Password"));
    EXPECT_EQ(form.m_asDefaultCheck->text(), QStringLiteral("Always use the current connection"));
    EXPECT_EQ(form.m_newAction->text(), QStringLiteral("Add..."));
    EXPECT_EQ(form.m_testAction->text(), QStringLiteral("Test connection"));
}

// The support buttons lead to the contacts of the language file, else of stock.ini; without any
// they are hidden.
TEST_F(ConnectDialog, SupportContacts)
{
    // With no contact in either file, both addresses are empty and both buttons stay hidden.
    EXPECT_TRUE(TFrmConnectMySQLDB::SupportContactUrl(false).isEmpty());
    EXPECT_TRUE(TFrmConnectMySQLDB::SupportContactUrl(true).isEmpty());
    {
        // The dialog is kept in its own scope so that it is gone before the contacts are written.
        TFrmConnectMySQLDB dialog;
        EXPECT_FALSE(dialog.m_qqButton->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.m_skypeButton->isVisibleTo(&dialog));
    }

    IniWriteStringIfChanged(StockIniPath(), QStringLiteral("support"), QStringLiteral("qq"), QStringLiteral("12345"));
    IniWriteStringIfChanged(StockIniPath(), QStringLiteral("support"), QStringLiteral("skype"), QStringLiteral("songda.help"));
    EXPECT_EQ(TFrmConnectMySQLDB::SupportContactUrl(false), QStringLiteral("tencent://message/?uin=12345&Site=&Menu=yes"));
    EXPECT_EQ(TFrmConnectMySQLDB::SupportContactUrl(true), QStringLiteral("skype:songda.help?chat"));

    // The language's own contact wins; a full address is used as it is.
    IniFile lang(folder.path() + QStringLiteral("Lang/CHINESE_SIMPLIFIED.ini"));
    lang.writeString(QStringLiteral("strings"), QStringLiteral("tempqq"), QStringLiteral("https://support.example/chat"));
    ASSERT_TRUE(lang.save());
    // The language file is changed after its strings were loaded, so they are reloaded before its
    // contact can win over the one in stock.ini.
    ReloadStringTables();
    EXPECT_EQ(TFrmConnectMySQLDB::SupportContactUrl(false), QStringLiteral("https://support.example/chat"));
    TFrmConnectMySQLDB dialog;
    // Both buttons show: the first uses the language's address, and the second still uses the
    // contact in stock.ini, since the language file sets only the first.
    EXPECT_TRUE(dialog.m_qqButton->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.m_skypeButton->isVisibleTo(&dialog));
}
