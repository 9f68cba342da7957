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
#include "users/frm_login.h"
#include "users/frm_user.h"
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

// The work windows of the main window by class, "empty" for a sub-window without its window.
QString openWindows(TFrmMain* main)
{
    QStringList names;
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
        names << (w->widget() ? QString::fromLatin1(w->widget()->metaObject()->className()) : QStringLiteral("empty"));
    return names.join(u',');
}

// Labels and boxes below `root` that are narrower than their text: "name width<needed".
QStringList narrowerThanTheirText(const QWidget* root)
{
    QStringList cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        int needed = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            needed = label->sizeHint().width();
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            needed = spin->sizeHint().width();  // date and time boxes: their whole display format
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.currentText = combo->currentText();
            int content = combo->fontMetrics().horizontalAdvance(combo->currentText());
            if (!combo->itemIcon(combo->currentIndex()).isNull())
                content += combo->iconSize().width() + 4;
            needed = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(content, 1), combo).width();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (edit->echoMode() != QLineEdit::Normal || qobject_cast<QComboBox*>(edit->parentWidget())
                || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                continue;
            // A selector box holds "code - name" of any length and shows it from its start: its
            // code must show whole.
            const QString text = edit->inherits("TSelectorEdit") ? edit->text().section(QStringLiteral(" - "), 0, 0) : edit->text();
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
            const QMargins margins = edit->textMargins() + edit->contentsMargins();
            const int content = edit->fontMetrics().horizontalAdvance(text) + 4 + margins.left() + margins.right();
            needed = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(content, 1), edit).width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            needed = button->minimumSizeHint().width();
        } else {
            continue;
        }
        if (w->width() < needed)
            cut << QStringLiteral("%1 %2<%3").arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                            : w->objectName())
                       .arg(w->width())
                       .arg(needed);
    }
    return cut;
}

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
        users->btnExit->click();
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
        OperatorRow own = rows.at(0);
        ASSERT_EQ(own.UserName, QStringLiteral("Administrator"));
        for (const char* flag : {"GoodsInfo", "GoodsInfoRead"})
            own.setFlag(QString::fromLatin1(flag), false);
        own.setFlag(QStringLiteral("HideProhibited"), true);
        checks << (SaveOperator(*DM(), own, &error) ? "saved" : error);
        TFrmNavigate* nav = main->OpenNavigation(0);
        bool itemsListed = false;
        for (int i = 0; i < nav->ListView_InitData->count(); ++i)
            itemsListed |= nav->ListView_InitData->item(i)->text().startsWith(QStringLiteral("物品信息"));
        checks << (itemsListed ? "items listed" : "items gone");

        // A new note is being written when the operator cancels a re-login: the note asks first,
        // and Cancel keeps the program running; No ends it after the windows closed.
        QWidget* note = main->OpenChild(QStringLiteral("xsckd"));
        ASSERT_NE(note, nullptr);
        note->findChild<QAction*>(QStringLiteral("Action_New"))->trigger();
        // The first time the operator also tries the company switch: the note asks, Cancel.
        ui::TestAnswers().answers = {ui::Answer::Cancel, ui::Answer::Cancel};
        main->runAction(QStringLiteral("Logout"));
        checks << openWindows(main);
        ui::TestAnswers().answers = {ui::Answer::No};
        main->runAction(QStringLiteral("Logout"));
        checks << openWindows(main);
    };
    int logins = 0;
    bool switchRefused = false;
    SetLoginAnswer([&](TFrmLogin* dialog) {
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
    EXPECT_EQ(logins, 3);
    EXPECT_EQ(checks, (QStringList{"TFrmNavigate", "TFrmNavigate,TFrmSale_multtaxrate", "saved", "items gone",
                                   "TFrmNavigate,TFrmSale_multtaxrate", ""}));
    EXPECT_TRUE(switchRefused) << "the company switch waits for the work windows";
    EXPECT_EQ(IniReadInteger(StockIniPath(), "Database", "MoreConnections", 0), 0);
    EXPECT_EQ(ui::TestAnswers().shown.filter(StorageText(QStringLiteral("AskSave"))).size(), 3);
    EXPECT_TRUE(IniFile(ColWidthIniPath()).sectionExists(QStringLiteral("FrmSale_multtaxrate"))) << "layout saved";
}

// The login dialog and the main window with its start page, rendered in both languages. The
// pictures go to SONGDA_SCREENSHOT_DIR when that is set, so a person can look at them.
class WorkstationLook : public Workstation, public ::testing::WithParamInterface<const char*> {};

TEST_P(WorkstationLook, LoginDialogAndMainWindowRender)
{
    const QString language = QString::fromLatin1(GetParam());
    IniWriteStringIfChanged(folder.path() + QStringLiteral("Lang/Lang.ini"), "Default", "Language", language);
    const QString shots = qEnvironmentVariable("SONGDA_SCREENSHOT_DIR", folder.path());
    QImage login, main, note;
    QStringList cut;  // what a person would see cut short
    SetLoginAnswer([&](TFrmLogin* dialog) {
        dialog->show();
        QApplication::processEvents();
        login = dialog->grab().toImage();
        cut << narrowerThanTheirText(dialog);
        if (!logIn(dialog, QStringLiteral("Administrator"), QStringLiteral("admin123")))
            return QDialog::Rejected;
        QTimer::singleShot(0, [&] {
            TFrmMain* window = MainWindow();
            window->resize(1280, 800);
            QApplication::processEvents();
            main = window->grab().toImage();
            cut << narrowerThanTheirText(window->findChild<QToolBar*>()) << narrowerThanTheirText(window->statusBar());
            if (QWidget* noteWindow = window->OpenChild(QStringLiteral("xsckd"))) {
                QApplication::processEvents();
                note = noteWindow->grab().toImage();
                auto* form = qobject_cast<TBaseVoucherForm*>(noteWindow);
                if (QWidget* head = form ? form->part(TBaseVoucherForm::NotePart::Head) : nullptr)
                    cut << narrowerThanTheirText(head);
                else
                    cut << QStringLiteral("no PanelHead");
            }
            window->close();
        });
        return QDialog::Accepted;
    });
    EXPECT_EQ(RunWorkstation(), 0);
    ASSERT_FALSE(login.isNull());
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(login.save(shots + QStringLiteral("/login_") + language + QStringLiteral(".png")));
    EXPECT_TRUE(main.save(shots + QStringLiteral("/main_") + language + QStringLiteral(".png")));
    ASSERT_FALSE(note.isNull());
    EXPECT_TRUE(note.save(shots + QStringLiteral("/note_") + language + QStringLiteral(".png")));
    EXPECT_EQ(cut, QStringList()) << "labels and boxes narrower than their text";
}

INSTANTIATE_TEST_SUITE_P(Languages, WorkstationLook, ::testing::Values("CHINESE_SIMPLIFIED", "ENGLISH"));
