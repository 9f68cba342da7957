/*
 * Runs the whole workstation program on a scratch demo company and plays the operator through it.
 * Each test installs a login answer that acts at the login dialog and, after a successful login,
 * schedules its work with a zero timer so that it runs inside the main window's event loop that
 * RunWorkstation starts. The work collects short texts into a list, and the list is compared only
 * after RunWorkstation has returned, because an ASSERT inside the lambda only leaves the lambda.
 * The fixture prepares the database, the program folder's ini files and the dialogs' test mode.
 * Afterwards it removes the login answer and ends test mode.
 */
#include "app/run_modes.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/db/script_runner.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "shell/main_window.h"
#include "shell/navigation_page.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "users/login_dialog.h"
#include "users/operator_window.h"
#include "vouchers/base_voucher_form.h"
#include "vouchers/voucher_storage.h"
#include "users/operator_store.h"
#include "users/rights.h"
#include "users/password_hash.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// A program folder for the demo company, as scripts/run prepares it.
class Workstation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo data goes into the scratch database first. The program folder's stock ini is
        // then written with that database's connection parameters, so the program started by
        // RunWorkstation works on this data.
        db::ScriptRunner(company.connection()).runFile(testenv::ResourcesDir() + QStringLiteral("demo/demo_data.sql"));
        folder.writeStockIni(company.params());
        // Simplified Chinese is the default language, and the expected window title in the first
        // test is the Chinese one because of it. WorkstationLook overrides this per language.
        IniWriteStringIfChanged(folder.path() + QStringLiteral("Lang/Lang.ini"), "Default", "Language", "CHINESE_SIMPLIFIED");
        IniWriteBoolIfChanged(StockIniPath(), "switch", "bAskExit", false);
        // In test mode, the questions asked through ui take their answers from ui::TestAnswers and
        // record what was shown. The tests below fill in those answers before each Logout.
        ui::SetTestMode(true);
        ResetRights();  // a new process: nobody has logged in yet
    }
    void TearDown() override
    {
        // The login answer lambdas capture the finished test's locals by reference, so they must
        // not survive into the next test.
        SetLoginAnswer(nullptr);
        ui::SetTestMode(false);
    }
    // Answers the login dialog: picks the operator, types the password, presses OK.
    static bool logIn(TFrmLogin* dialog, const QString& name, const QString& password)
    {
        // findText gives -1 for an unknown name, which leaves the combo without a selection.
        dialog->m_userNameCombo->setCurrentIndex(dialog->m_userNameCombo->findText(name));
        dialog->m_passwordEdit->setText(password);
        // The result is whether the dialog accepted the login. A false result is how the first
        // test detects the refused wrong password.
        return dialog->tryLogin();
    }

    // The scratch program folder holds Lang/Lang.ini and the stock ini that SetUp writes.
    testenv::ScratchProgramFolder folder;
    // The scratch company database. Tests read it directly to see what the program stored.
    testenv::ScratchDatabase company;
};

// The work windows of the main window by class, "empty" for a sub-window without its window.
QString openWindows(TFrmMain* main)
{
    // With no sub-windows the joined text is empty. The last check of the close test expects
    // exactly that.
    QStringList names;
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
        names << (w->widget() ? QString::fromLatin1(w->widget()->metaObject()->className()) : QStringLiteral("empty"));
    return names.join(u',');
}


}  // namespace

// The administrator logs in, first with a wrong password, creates a clerk who has only the note
// rights, then logs out. The second login dialog logs the clerk in, and the tests check what the
// clerk sees.
TEST_F(Workstation, LogInCreateAnOperatorAndLogInAgainAsHim)
{
    QStringList checks;
    // What the operator does once the main window runs.
    auto work = [&] {
        TFrmMain* main = MainWindow();
        ASSERT_NE(main, nullptr);
        checks << main->windowTitle();
        const QList<QMdiSubWindow*> windows = main->mdiArea()->subWindowList();
        // Right after login, the start page must be the only work window.
        checks << (windows.size() == 1 && qobject_cast<TFrmNavigate*>(windows.first()->widget()) ? "navigation" : "no navigation");
        checks << (main->action(QStringLiteral("wzwf"))->isEnabled() ? "items enabled" : "items disabled");

        // The administrator creates an operator with the note rights only.
        OperatorRow clerk;
        clerk.UserName = QStringLiteral("clerk");
        clerk.PasswordChanged = true;
        clerk.NewStoredPassword = MakeStoredPassword(QStringLiteral("notes only"));
        clerk.setFlag(QStringLiteral("DraftSellingBill"), true);
        clerk.setFlag(QStringLiteral("SellingBillManagement"), true);
        // With HideProhibited, actions the operator has no right to are hidden instead of
        // disabled. That is why the administrator sees "items enabled" but the clerk sees "items
        // hidden".
        clerk.setFlag(QStringLiteral("HideProhibited"), true);
        QString error;
        // PasswordChanged makes SaveOperator store NewStoredPassword, which is built by
        // MakeStoredPassword from the clear text the clerk types later.
        checks << (SaveOperator(*DM(), clerk, &error) ? "saved" : error);

        // Logout shows the login dialog again, which is the second call of the login answer. The
        // checks after this line already see the clerk, so runAction returns only after the new
        // login.
        main->runAction(QStringLiteral("Logout"));  // re-login as the clerk
        checks << CurrentUser().UserName;
        checks << (main->action(QStringLiteral("wzwf"))->isVisible() ? "items visible" : "items hidden");
        checks << (main->action(QStringLiteral("xsckd"))->isVisible() ? "notes visible" : "notes hidden");
        checks << (main->findChild<QMenu*>(QStringLiteral("N3"))->menuAction()->isVisible() ? "statistics visible"
                                                                                           : "statistics hidden");
        main->close();
    };
    int logins = 0;
    bool wrongPasswordKeptTheDialog = false;
    // The lambda is called once for each login dialog shown. The first call is the
    // administrator's, and the second is the re-login after Logout.
    SetLoginAnswer([&](TFrmLogin* dialog) {
        ++logins;
        if (logins == 1) {
            EXPECT_EQ(dialog->m_userNameCombo->currentText(), QStringLiteral("Administrator"));
            // The wrong password must be refused while the dialog stays open, showing the
            // InvalidPassWord text in its hint label. Only then is the correct password tried in
            // the same dialog.
            wrongPasswordKeptTheDialog = !logIn(dialog, QStringLiteral("Administrator"), QStringLiteral("wrong"))
                                         && dialog->m_hintLabel->isVisibleTo(dialog)
                                         && dialog->m_hintLabel->text().contains(TextByKey(QStringLiteral("InvalidPassWord")));
            if (!logIn(dialog, QStringLiteral("Administrator"), QStringLiteral("admin123")))
                return QDialog::Rejected;
            QTimer::singleShot(0, work);  // runs inside the main window's event loop
            return QDialog::Accepted;
        }
        // The clerk's password is the clear text that was hashed at 182.
        return logIn(dialog, QStringLiteral("clerk"), QStringLiteral("notes only")) ? QDialog::Accepted : QDialog::Rejected;
    });

    // The program ends with exit code 0 once the work closes the main window.
    EXPECT_EQ(RunWorkstation(), 0);
    EXPECT_TRUE(wrongPasswordKeptTheDialog);
    EXPECT_EQ(logins, 2);
    // The entries follow the order in which the work pushes them: three after the first login,
    // "saved", then four after the clerk's login.
    EXPECT_EQ(checks, (QStringList{"Songda送货单管理系统", "navigation", "items enabled", "saved", "clerk", "items hidden",
                                   "notes visible", "statistics hidden"}));
    // The administrator's plain-text password of the demo data was rewritten as a hash at his login.
    EXPECT_TRUE(company.connection()
                    .scalar(QStringLiteral("select PassWord from user where UserName = 'Administrator'"))
                    .startsWith(QStringLiteral("pbkdf2-sha256$")));
    // The name of the last operator who logged in is kept in the stock ini for the next start.
    EXPECT_EQ(IniReadString(StockIniPath(), "style", "lastloginuser", ""), QStringLiteral("clerk"));
}

TEST_F(Workstation, CancellingTheLoginEndsTheProgram)
{
    // Rejecting the first login dialog must end the program with 0, without ever creating a main
    // window.
    SetLoginAnswer([](TFrmLogin*) { return int(QDialog::Rejected); });
    EXPECT_EQ(RunWorkstation(), 0);
    EXPECT_EQ(MainWindow(), nullptr);
}

// Work windows close together with their tabs. A note being written blocks a re-login or company
// switch while its question is cancelled. Rejecting the re-login ends the program only after the
// windows have closed.
TEST_F(Workstation, WorkWindowsCloseWithTheirTabsAndBeforeTheProgramEnds)
{
    QStringList checks;
    auto work = [&] {
        TFrmMain* main = MainWindow();
        ASSERT_NE(main, nullptr);
        // The operator window's own Exit button takes its tab along; the toolbar still opens the note window.
        main->runAction(QStringLiteral("optinfo"));
        auto* users = qobject_cast<TFrmUser*>(main->mdiArea()->activeSubWindow()->widget());
        ASSERT_NE(users, nullptr);
        // processEvents lets the close of the operator window take effect before the open windows
        // are listed, so only the start page remains.
        users->m_exitButton->click();
        QApplication::processEvents();
        checks << openWindows(main);
        // One note window, also in multi-tax-rate mode.
        Options().bmulttaxrate = true;
        main->action(QStringLiteral("xsckd"))->trigger();
        main->action(QStringLiteral("xsckd"))->trigger();
        checks << openWindows(main);

        // The administrator takes the item rights from himself: the start page follows at once.
        QList<OperatorRow> rows;
        QString error;
        ASSERT_TRUE(LoadOperators(*DM(), &rows, &error)) << error.toStdString();
        // The first operator row is the administrator himself, so taking his rights away applies
        // to the session that is running.
        OperatorRow own = rows.at(0);
        ASSERT_EQ(own.UserName, QStringLiteral("Administrator"));
        for (const char* flag : {"GoodsInfo", "GoodsInfoRead"})
            own.setFlag(QString::fromLatin1(flag), false);
        own.setFlag(QStringLiteral("HideProhibited"), true);
        checks << (SaveOperator(*DM(), own, &error) ? "saved" : error);
        // OpenNavigation rebuilds the start page from the rights just saved. Because
        // HideProhibited is set, the item entry must disappear from the basic data list.
        TFrmNavigate* nav = main->OpenNavigation(0);
        bool itemsListed = false;
        for (int i = 0; i < nav->m_basicDataList->count(); ++i)
            itemsListed |= nav->m_basicDataList->item(i)->text().startsWith(QStringLiteral("物品信息"));
        checks << (itemsListed ? "items listed" : "items gone");

        // A new note is being written when the operator cancels a re-login: the note asks first,
        // and Cancel keeps the program running; No ends it after the windows closed.
        auto* note = qobject_cast<TBaseVoucherForm*>(main->OpenChild(QStringLiteral("xsckd")));
        ASSERT_NE(note, nullptr);
        // A new note leaves unsaved work, so each attempt to close the note window asks AskSave.
        // The test counts three such questions at 299.
        note->Action_New->trigger();
        // The first time the operator also tries the company switch: the note asks, Cancel.
        ui::TestAnswers().answers = {ui::Answer::Cancel, ui::Answer::Cancel};
        main->runAction(QStringLiteral("Logout"));
        // Both work windows must still be open after the cancelled re-login.
        checks << openWindows(main);
        ui::TestAnswers().answers = {ui::Answer::No};
        // This time the note asks once (login 3 is rejected), and No lets every window close
        // before the program ends. That is why the last check is empty.
        main->runAction(QStringLiteral("Logout"));
        checks << openWindows(main);
    };
    int logins = 0;
    bool switchRefused = false;
    SetLoginAnswer([&](TFrmLogin* dialog) {
        // The increment happens before the comparisons, so the company switch is only tried in the
        // second dialog, the one shown by the first Logout.
        if (++logins == 2)
            switchRefused = !dialog->switchCompany();
        if (logins > 1)
            return int(QDialog::Rejected);
        if (!logIn(dialog, QStringLiteral("Administrator"), QStringLiteral("admin123")))
            return int(QDialog::Rejected);
        QTimer::singleShot(0, work);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(RunWorkstation(), 0);
    // Three dialogs: the first login and one for each Logout.
    EXPECT_EQ(logins, 3);
    EXPECT_EQ(checks, (QStringList{"TFrmNavigate", "TFrmNavigate,TFrmSale_multtaxrate", "saved", "items gone",
                                   "TFrmNavigate,TFrmSale_multtaxrate", ""}));
    EXPECT_TRUE(switchRefused) << "the company switch waits for the work windows";
    EXPECT_EQ(IniReadInteger(StockIniPath(), "Database", "MoreConnections", 0), 0);
    EXPECT_EQ(ui::TestAnswers().shown.filter(StorageText(QStringLiteral("AskSave"))).size(), 3);
    // Closing the note window writes its layout under its class name into the column-width ini.
    EXPECT_TRUE(IniFile(ColWidthIniPath()).sectionExists(QStringLiteral("FrmSale_multtaxrate"))) << "layout saved";
}

// The login dialog and the main window with its start page, rendered in both languages. The
// pictures go to SONGDA_SCREENSHOT_DIR when that is set, so a person can look at them.
class WorkstationLook : public Workstation, public ::testing::WithParamInterface<const char*> {};

// Logs in as the administrator in one language and photographs the login dialog, the main window
// at 1280×800 and a note window. It also collects texts that are cut short and the texts a person
// reads.
TEST_P(WorkstationLook, LoginDialogAndMainWindowRender)
{
    const QString language = QString::fromLatin1(GetParam());
    IniWriteStringIfChanged(folder.path() + QStringLiteral("Lang/Lang.ini"), "Default", "Language", language);
    // Without the environment variable, the pictures go into the scratch program folder.
    const QString shots = qEnvironmentVariable("SONGDA_SCREENSHOT_DIR", folder.path());
    QImage login, main, note;
    QStringList cut;  // what a person would see cut short
    QStringList seen;  // texts a person reads on the pictures
    SetLoginAnswer([&](TFrmLogin* dialog) {
        // The dialog is shown and its events are processed before grab, so the picture has its
        // final layout.
        dialog->show();
        QApplication::processEvents();
        login = dialog->grab().toImage();
        // TextsCutShort lists the texts narrower than their widget. Everything collected in cut
        // must stay empty (351).
        cut << testenv::TextsCutShort(dialog);
        seen << dialog->m_titleLabel->text();
        if (!logIn(dialog, QStringLiteral("Administrator"), QStringLiteral("admin123")))
            return QDialog::Rejected;
        QTimer::singleShot(0, [&] {
            TFrmMain* window = MainWindow();
            // The main window is given a fixed size, so its picture and its cut-short check do not
            // depend on the default window size.
            window->resize(1280, 800);
            QApplication::processEvents();
            main = window->grab().toImage();
            // Without the status bar label, seen lacks the operator and the comparison at 353
            // fails.
            if (auto* operatorPanel = window->findChild<QLabel*>(QStringLiteral("PanelStatusOperator")))
                seen << operatorPanel->text();
            cut << testenv::TextsCutShort(window->findChild<QToolBar*>()) << testenv::TextsCutShort(window->statusBar());
            if (QWidget* noteWindow = window->OpenChild(QStringLiteral("xsckd"))) {
                QApplication::processEvents();
                note = noteWindow->grab().toImage();
                auto* form = qobject_cast<TBaseVoucherForm*>(noteWindow);
                // A note window without its head part adds "no PanelHead", which fails the
                // empty-cut expectation instead of passing silently.
                if (QWidget* head = form ? form->part(TBaseVoucherForm::NotePart::Head) : nullptr)
                    cut << testenv::TextsCutShort(head);
                else
                    cut << QStringLiteral("no PanelHead");
            }
            // Closing the main window ends RunWorkstation, so the pictures are checked after it
            // returns.
            window->close();
        });
        return QDialog::Accepted;
    });
    EXPECT_EQ(RunWorkstation(), 0);
    ASSERT_FALSE(login.isNull());
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(login.save(shots + QStringLiteral("/login_") + language + QStringLiteral(".png")));
    EXPECT_TRUE(main.save(shots + QStringLiteral("/main_") + language + QStringLiteral(".png")));
    // The note picture is asserted only after the login and main pictures have been saved, so
    // those two are kept even when the note window did not open.
    ASSERT_FALSE(note.isNull());
    EXPECT_TRUE(note.save(shots + QStringLiteral("/note_") + language + QStringLiteral(".png")));
    EXPECT_EQ(cut, QStringList()) << "labels and boxes narrower than their text";
    const bool english = language == QLatin1String("ENGLISH");
    EXPECT_EQ(seen, (QStringList{english ? QStringLiteral("Songda Delivery Notes") : QStringLiteral("Songda送货单管理系统"),
                                 QStringLiteral("Administrator")}))
        << "the program's title on the login dialog, the operator in the status bar";
}

// Every WorkstationLook test runs once per language: CHINESE_SIMPLIFIED, then ENGLISH.
INSTANTIATE_TEST_SUITE_P(Languages, WorkstationLook, ::testing::Values("CHINESE_SIMPLIFIED", "ENGLISH"));
