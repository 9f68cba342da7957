#include "app/run_modes.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/db/script_runner.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "shell/main_window.h"
#include "shell/navigation_page.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "users/frm_login.h"
#include "users/operator_store.h"
#include "users/rights.h"
#include "users/password_hash.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A program folder for the demo company, as scripts/run prepares it.
class Workstation : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::ScriptRunner(company.connection()).runFile(testenv::ResourcesDir() + QStringLiteral("demo/demo_data.sql"));
        folder.writeStockIni(company.params());
        IniWriteStringIfChanged(folder.path() + QStringLiteral("Lang/Lang.ini"), "Default", "Language", "CHINESE_SIMPLIFIED");
        IniWriteBoolIfChanged(StockIniPath(), "switch", "bAskExit", false);
        ui::SetTestMode(true);
        ResetRights();  // a new process: nobody has logged in yet
    }
    void TearDown() override
    {
        SetLoginAnswer(nullptr);
        ui::SetTestMode(false);
    }
    // Answers the login dialog: picks the operator, types the password, presses OK.
    static bool logIn(TFrmLogin* dialog, const QString& name, const QString& password)
    {
        dialog->cboUserName->setCurrentIndex(dialog->cboUserName->findText(name));
        dialog->EdtPassWord->setText(password);
        return dialog->tryLogin();
    }

    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase company;
};

}  // namespace

TEST_F(Workstation, LogInCreateAnOperatorAndLogInAgainAsHim)
{
    QStringList checks;
    // What the operator does once the main window runs.
    auto work = [&] {
        TFrmMain* main = MainWindow();
        ASSERT_NE(main, nullptr);
        checks << main->windowTitle();
        const QList<QMdiSubWindow*> windows = main->mdiArea()->subWindowList();
        checks << (windows.size() == 1 && qobject_cast<TFrmNavigate*>(windows.first()->widget()) ? "navigation" : "no navigation");
        checks << (main->action(QStringLiteral("wzwf"))->isEnabled() ? "items enabled" : "items disabled");

        // The administrator creates an operator with the note rights only.
        OperatorRow clerk;
        clerk.UserName = QStringLiteral("clerk");
        clerk.PasswordChanged = true;
        clerk.NewStoredPassword = MakeStoredPassword(QStringLiteral("notes only"));
        clerk.setFlag(QStringLiteral("DraftSellingBill"), true);
        clerk.setFlag(QStringLiteral("SellingBillManagement"), true);
        clerk.setFlag(QStringLiteral("HideProhibited"), true);
        QString error;
        checks << (SaveOperator(*DM(), clerk, &error) ? "saved" : error);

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
    SetLoginAnswer([&](TFrmLogin* dialog) {
        ++logins;
        if (logins == 1) {
            EXPECT_EQ(dialog->cboUserName->currentText(), QStringLiteral("Administrator"));
            wrongPasswordKeptTheDialog = !logIn(dialog, QStringLiteral("Administrator"), QStringLiteral("wrong"))
                                         && dialog->lblHint->isVisibleTo(dialog)
                                         && dialog->lblHint->text().contains(TextByKey(QStringLiteral("InvalidPassWord")));
            if (!logIn(dialog, QStringLiteral("Administrator"), QStringLiteral("admin123")))
                return QDialog::Rejected;
            QTimer::singleShot(0, work);  // runs inside the main window's event loop
            return QDialog::Accepted;
        }
        return logIn(dialog, QStringLiteral("clerk"), QStringLiteral("notes only")) ? QDialog::Accepted : QDialog::Rejected;
    });

    EXPECT_EQ(RunWorkstation(), 0);
    EXPECT_TRUE(wrongPasswordKeptTheDialog);
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(checks, (QStringList{"Songda送货单管理系统", "navigation", "items enabled", "saved", "clerk", "items hidden",
                                   "notes visible", "statistics hidden"}));
    // The administrator's plain-text password of the demo data was rewritten as a hash at his login.
    EXPECT_TRUE(company.connection()
                    .scalar(QStringLiteral("select PassWord from user where UserName = 'Administrator'"))
                    .startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_EQ(IniReadString(StockIniPath(), "style", "lastloginuser", ""), QStringLiteral("clerk"));
}

TEST_F(Workstation, CancellingTheLoginEndsTheProgram)
{
    SetLoginAnswer([](TFrmLogin*) { return int(QDialog::Rejected); });
    EXPECT_EQ(RunWorkstation(), 0);
    EXPECT_EQ(MainWindow(), nullptr);
}

// The login dialog and the main window with its start page, rendered in both languages. The
// pictures go to SONGDA_SCREENSHOT_DIR when that is set, so a person can look at them.
class WorkstationLook : public Workstation, public ::testing::WithParamInterface<const char*> {};

TEST_P(WorkstationLook, LoginDialogAndMainWindowRender)
{
    const QString language = QString::fromLatin1(GetParam());
    IniWriteStringIfChanged(folder.path() + QStringLiteral("Lang/Lang.ini"), "Default", "Language", language);
    const QString shots = qEnvironmentVariable("SONGDA_SCREENSHOT_DIR", folder.path());
    QImage login, main;
    SetLoginAnswer([&](TFrmLogin* dialog) {
        dialog->show();
        QApplication::processEvents();
        login = dialog->grab().toImage();
        if (!logIn(dialog, QStringLiteral("Administrator"), QStringLiteral("admin123")))
            return QDialog::Rejected;
        QTimer::singleShot(0, [&] {
            TFrmMain* window = MainWindow();
            window->resize(1280, 800);
            QApplication::processEvents();
            main = window->grab().toImage();
            window->close();
        });
        return QDialog::Accepted;
    });
    EXPECT_EQ(RunWorkstation(), 0);
    ASSERT_FALSE(login.isNull());
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(login.save(shots + QStringLiteral("/login_") + language + QStringLiteral(".png")));
    EXPECT_TRUE(main.save(shots + QStringLiteral("/main_") + language + QStringLiteral(".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, WorkstationLook, ::testing::Values("CHINESE_SIMPLIFIED", "ENGLISH"));
