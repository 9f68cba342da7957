#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/ask_exit.h"
#include "shell/main_window.h"
#include "shell/navigation_page.h"
#include "shell/ui_dialogs.h"
#include "shell/window_registry.h"
#include "support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the item window: a master-data work window known by its class name.
class TFrmwz : public TBaseMDIChildForm {
    Q_OBJECT
public:
    TFrmwz() { FormCreate(); }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        folder.writeStockIni(company.params());
        ASSERT_TRUE(dm.ConnectDB());
        SetDM(&dm);
        Options() = ProcessOptions{};
        Options().bAskExit = false;
        CurrentUser() = RecUSER{};
        ui::SetTestMode(true);
        RegisterWindow(QStringLiteral("wzwf"), {QStringLiteral("TFrmwz"), WindowKind::Child, [](QWidget*) { return new TFrmwz; }, {}});
    }
    void TearDown() override
    {
        ui::SetTestMode(false);
        SetDM(nullptr);
    }
    static RecUSER noteClerk()
    {
        RecUSER u;
        u.ID = 2;
        u.UserName = QStringLiteral("clerk");
        u.DraftSellingBill = u.SellingBillManagement = true;
        u.HideProhibited = true;
        return u;
    }

    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase company;
    TDM dm;
};

}  // namespace

TEST_F(MainWindow, RightsEnableAndHideFunctions)
{
    TFrmMain main(dm);
    CurrentUser() = noteClerk();
    main.HideMenu();
    struct Case { const char* action; bool enabled; bool visible; } cases[] = {
        {"xsckd", true, true}, {"xsckdgl", true, true}, {"wzwf", false, false}, {"gfdw", false, false},
        {"xsckmx", false, false}, {"optinfo", true, true}, {"usermanagement", false, false}, {"exitsystem", true, true},
    };
    for (const Case& c : cases) {
        QAction* a = main.action(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.action;
        EXPECT_EQ(a->isVisible(), c.visible) << c.action;
    }
    EXPECT_FALSE(main.findChild<QMenu*>(QStringLiteral("N3"))->menuAction()->isVisible());
    EXPECT_TRUE(main.findChild<QMenu*>(QStringLiteral("N2"))->menuAction()->isVisible());

    // Without HideProhibited everything shows, and the right test speaks when used.
    CurrentUser().HideProhibited = false;
    main.HideMenu();
    EXPECT_TRUE(main.action(QStringLiteral("wzwf"))->isVisible());
    EXPECT_FALSE(main.action(QStringLiteral("wzwf"))->isEnabled());
    main.runAction(QStringLiteral("wzwf"));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown.first().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());

    CurrentUser().UserName = QStringLiteral("administrator");  // compared in upper case
    main.HideMenu();
    EXPECT_TRUE(main.action(QStringLiteral("usermanagement"))->isEnabled());
}

TEST_F(MainWindow, WorkWindowsOpenOncePerClassAndCloseAtReloginWithoutRights)
{
    TFrmMain main(dm);
    CurrentUser().GoodsInfoRead = true;
    QWidget* first = main.OpenChild(QStringLiteral("wzwf"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(main.OpenChild(QStringLiteral("wzwf")), first);
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);

    // Another operator without item rights logs in: the item window closes.
    CurrentUser() = noteClerk();
    main.AfterLogin(false);
    QApplication::processEvents();
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(IniReadString(StockIniPath(), "style", "lastloginuser", ""), QStringLiteral("clerk"));

    // An action without a window yet says so instead of failing.
    ui::TestAnswers().shown.clear();
    main.runAction(QStringLiteral("xsckdgl"));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown.first().endsWith(TextByKey(QStringLiteral("NotAvailableYet"))));
}

TEST_F(MainWindow, NavigationPageFollowsTheRights)
{
    company.connection().exec(QStringLiteral("insert into bm (DepartmentNO, DepartmentName) values (\"01\", \"销售\"), (\"02\", \"仓库\")"));
    company.connection().exec(QStringLiteral("insert into person (WorkingNO, Name, DepartmentNO) values (\"0001\", \"张三\", \"01\")"));
    TFrmMain main(dm);
    CurrentUser().DepAndStaffMaintenanceRead = true;
    CurrentUser().HideProhibited = true;
    main.HideMenu();
    TFrmNavigate* nav = main.OpenNavigation();
    ASSERT_NE(nav, nullptr);
    QStringList basic;
    for (int i = 0; i < nav->ListView_InitData->count(); ++i)
        basic.append(nav->ListView_InitData->item(i)->text().section(u'\n', 0, 0));
    EXPECT_EQ(basic, (QStringList{"部门及员工信息 2/1", "操作员及权限设置"}));
    EXPECT_FALSE(nav->PageControl1->isTabVisible(1)) << "no delivery right, no delivery page";
    EXPECT_FALSE(nav->btnIOM->isVisible());
    EXPECT_EQ(main.OpenNavigation(2), nav);

    struct Case { const char* action; const char* entry; } captions[] = {
        {"送货明细...", "送货明细"}, {"退出(&X)", "退出"}, {"&1 基础资料", "1 基础资料"}, {"表达式计算器", "表达式计算器"},
    };
    for (const Case& c : captions)
        EXPECT_EQ(TFrmNavigate::EntryCaption(QString::fromUtf8(c.action)), QString::fromUtf8(c.entry));
}

TEST_F(MainWindow, ExitQuestionAndCaptionlessStyle)
{
    TFrmMain main(dm);
    main.show();
    Options().bAskExit = true;
    int asked = 0;
    SetAskExitAnswer([&](TFrmAskExit* dialog) {
        ++asked;
        dialog->CheckBox1->setChecked(false);
        return asked == 1 ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.close());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(Options().bAskExit);  // the check box was cleared on OK
    EXPECT_EQ(IniReadInteger(StockIniPath(), "switch", "bAskExit", 1), 0);
    SetAskExitAnswer(nullptr);

    TFrmMain other(dm);
    other.setMenuBarHidden(true);
    EXPECT_FALSE(other.captionless());
    other.setToolBarHidden(true);
    EXPECT_TRUE(other.captionless());
    EXPECT_TRUE(other.windowFlags() & Qt::FramelessWindowHint);
    other.setMenuBarHidden(false);
    EXPECT_FALSE(other.captionless());
    EXPECT_EQ(IniReadInteger(StockIniPath(), "switch", "HideNavToolBar", 0), 1);
}

#include "main_window_test.moc"
