#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/version.h"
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
#include <QProxyStyle>
#include <QFile>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the item window: a master-data work window whose class is not the name the
// rights know it by (the item window's class is TFrmItemTreeList).
class StandInItemWindow : public TBaseMDIChildForm {
    Q_OBJECT
public:
    // The Exit button closes the work window itself, the path the close test takes to check that
    // its sub-window goes with it; FormCreate runs last, once the children exist.
    StandInItemWindow()
    {
        btnExit = new QPushButton(QStringLiteral("exit"), this);
        btnExit->setObjectName(QStringLiteral("btnExit"));
        connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
        FormCreate();
    }
    // The lists' way of hearing that another operator logged in, and of settling their grid's
    // edits before.
    Q_INVOKABLE void OperatorChanged() { ++operatorChanges; }
    // Counts each call and reports failure while keepsEdits is set, so a test can make a re-login
    // stop before the login handler runs.
    Q_INVOKABLE bool settleEdits()
    {
        ++settles;
        return !keepsEdits;
    }
    QPushButton* btnExit;
    // Read by the tests: operatorChanges by the re-login test, settles by the grid-edit test;
    // keepsEdits chooses what settleEdits answers.
    int operatorChanges = 0;
    int settles = 0;
    bool keepsEdits = false;
};

// Stands in for the note window: its close question is the save question of an unsaved note.
class TFrmSale : public TBaseMDIChildForm {
    Q_OBJECT
public:
    // The tree named ListView1 gives the window a layout to save; the close tests expect a FrmSale
    // section in the column-width file after closing.
    TFrmSale()
    {
        // Something with a layout to keep.
        auto* lines = new QTreeWidget(this);
        lines->setObjectName(QStringLiteral("ListView1"));
        lines->setHeaderLabels({QStringLiteral("PartNumber"), QStringLiteral("Quantity")});
        FormCreate();
    }
    bool unsaved = false;
    int questions = 0;

protected:
    // Only an unsaved note asks, and questions counts each asking; Yes and No both let the window
    // close, Cancel alone refuses.
    bool FormCloseQuery() override
    {
        if (!unsaved)
            return true;
        ++questions;
        return ui::AskYesNoCancel(QStringLiteral("note"), QStringLiteral("save?"), this) != ui::Answer::Cancel;
    }
};

// The note window in multi-tax-rate mode: another class, the same function.
class TFrmSale_multtaxrate : public TFrmSale {
    Q_OBJECT
};

// A desktop that activates list items on a single click.
class SingleClickStyle : public QProxyStyle {
public:
    // Answers 1 only for the single-click activation hint and passes every other hint to the base
    // style, so a list given this style activates items on one click.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
    {
        if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

class MainWindow : public testenv::CompanyDatabaseTest {
protected:
    // The options are reset with the exit question off, so closing a main window never asks unless
    // a test turns it on, and the user becomes a blank record with no rights.
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        ASSERT_TRUE(connectCompany());
        Options() = ProcessOptions{};
        Options().bAskExit = false;
        CurrentUser() = RecUSER{};
        ui::SetTestMode(true);
        // Each factory runs only when the main window needs a new window; xsckd's counts its calls
        // in notesCreated and picks the class from multTaxRate, so a test can switch the class
        // between openings.
        RegisterWindow(QStringLiteral("wzwf"), {QStringLiteral("StandInItemWindow"), WindowKind::Child,
                                                [](QWidget*) { return new StandInItemWindow; }, {}});
        RegisterWindow(QStringLiteral("xsckd"), {QStringLiteral("TFrmSale"), WindowKind::Child, [this](QWidget*) -> QWidget* {
                           ++notesCreated;
                           return multTaxRate ? new TFrmSale_multtaxrate : new TFrmSale;
                       }, {}});
    }
    // Test mode is switched off and the data module cleared, so no later test runs with this one's
    // ui mode or module.
    void TearDown() override
    {
        ui::SetTestMode(false);
        SetDM(nullptr);
    }
    // An operator who may draft and manage selling bills and nothing else, with prohibited
    // functions hidden; the name clerk is what the last-login check reads back.
    static RecUSER noteClerk()
    {
        RecUSER u;
        u.ID = 2;
        u.UserName = QStringLiteral("clerk");
        u.DraftSellingBill = u.SellingBillManagement = true;
        u.HideProhibited = true;
        return u;
    }

    // Every sub-window of the area still shows its work window.
    static bool noEmptySubWindow(TFrmMain& main)
    {
        // A sub-window whose work window was deleted would be left empty; any such one fails the
        // check.
        for (QMdiSubWindow* w : main.mdiArea()->subWindowList())
            if (!w->widget())
                return false;
        return true;
    }

    bool multTaxRate = false;
    int notesCreated = 0;
};

}  // namespace

TEST_F(MainWindow, RightsEnableAndHideFunctions)
{
    TFrmMain main(dm);
    CurrentUser() = noteClerk();
    // HideMenu applies the current user's rights to the actions: with HideProhibited set, an
    // action without the right is both disabled and hidden.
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
    // N3 is expected to vanish as a whole for the clerk, while N2 stays.
    EXPECT_FALSE(main.findChild<QMenu*>(QStringLiteral("N3"))->menuAction()->isVisible());
    EXPECT_TRUE(main.findChild<QMenu*>(QStringLiteral("N2"))->menuAction()->isVisible());

    // Without HideProhibited everything shows, and the right test speaks when used.
    CurrentUser().HideProhibited = false;
    main.HideMenu();
    EXPECT_TRUE(main.action(QStringLiteral("wzwf"))->isVisible());
    EXPECT_FALSE(main.action(QStringLiteral("wzwf"))->isEnabled());
    // Running the disabled but visible action opens no window; it shows one message ending with
    // the no-right text.
    main.runAction(QStringLiteral("wzwf"));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown.first().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());

    CurrentUser().UserName = QStringLiteral("administrator");  // compared in upper case
    main.HideMenu();
    EXPECT_TRUE(main.action(QStringLiteral("usermanagement"))->isEnabled());
}

// Help › About names the build: the version and the commit it was built from.
TEST_F(MainWindow, AboutNamesTheBuildsVersion)
{
    TFrmMain main(dm);
    ui::TestAnswers().shown.clear();
    // The message must contain the full version string, which only has to begin with the macro's
    // value, so a suffix after it is allowed.
    main.runAction(QStringLiteral("About"));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown.first().contains(SongdaVersion())) << ui::TestAnswers().shown.first().toStdString();
    EXPECT_TRUE(SongdaVersion().startsWith(QStringLiteral(SONGDA_VERSION))) << SongdaVersion().toStdString();
}

TEST_F(MainWindow, WorkWindowsOpenOncePerClassAndCloseAtReloginWithoutRights)
{
    TFrmMain main(dm);
    CurrentUser().GoodsInfoRead = true;
    QWidget* first = main.OpenChild(QStringLiteral("wzwf"));
    ASSERT_NE(first, nullptr);
    // A second OpenChild for the same action returns the window already open instead of making
    // another.
    EXPECT_EQ(main.OpenChild(QStringLiteral("wzwf")), first);
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);

    // Another operator who may read the items logs in: the window stays and is told.
    RecUSER reader = noteClerk();
    reader.GoodsInfoRead = true;
    CurrentUser() = reader;
    // AfterLogin(false) rechecks the open windows against the new user; processEvents lets queued
    // work finish before the windows are counted.
    main.AfterLogin(false);
    QApplication::processEvents();
    ASSERT_EQ(main.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(qobject_cast<StandInItemWindow*>(first)->operatorChanges, 1);

    // Another operator without item rights logs in: the item window closes; his note window stays.
    CurrentUser() = noteClerk();
    ASSERT_NE(main.OpenChild(QStringLiteral("xsckd")), nullptr);
    main.AfterLogin(false);
    QApplication::processEvents();
    ASSERT_EQ(main.mdiArea()->subWindowList().size(), 1);
    EXPECT_NE(qobject_cast<TFrmSale*>(main.mdiArea()->subWindowList().first()->widget()), nullptr);

    // And one who may not write notes: the note window closes too.
    RecUSER noNotes = noteClerk();
    noNotes.DraftSellingBill = false;
    CurrentUser() = noNotes;
    main.AfterLogin(false);
    QApplication::processEvents();
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
    // After the re-logins the stock ini holds clerk as the last login user.
    EXPECT_EQ(IniReadString(StockIniPath(), "style", "lastloginuser", ""), QStringLiteral("clerk"));

    // An action without a window yet says so instead of failing.
    ui::TestAnswers().shown.clear();
    // xsckdgl has no registered window, so running it shows one message ending with the
    // not-available text.
    main.runAction(QStringLiteral("xsckdgl"));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown.first().endsWith(TextByKey(QStringLiteral("NotAvailableYet"))));
}

TEST_F(MainWindow, NavigationPageFollowsTheRights)
{
    // Two departments and one person go in before the main window is built; the expected entry
    // text carries their counts as 2/1.
    company.connection().exec(QStringLiteral("insert into bm (DepartmentNO, DepartmentName) values (\"01\", \"销售\"), (\"02\", \"仓库\")"));
    company.connection().exec(QStringLiteral("insert into person (WorkingNO, Name, DepartmentNO) values (\"0001\", \"张三\", \"01\")"));
    TFrmMain main(dm);
    CurrentUser().DepAndStaffMaintenanceRead = true;
    CurrentUser().HideProhibited = true;
    main.HideMenu();
    TFrmNavigate* nav = main.OpenNavigation();
    ASSERT_NE(nav, nullptr);
    QStringList basic;
    // Only the first line of each item is compared: section takes the text before the first
    // newline.
    for (int i = 0; i < nav->m_basicDataList->count(); ++i)
        basic.append(nav->m_basicDataList->item(i)->text().section(u'\n', 0, 0));
    // The dictionaries need no right: they are offered to everyone, after the filed master data.
    EXPECT_EQ(basic, (QStringList{"部门及员工信息 2/1", "计量单位", "税率设置", "发运方式", "销售方式", "币种", "发票类型",
                                  "操作员及权限设置"}));
    // The menu has them after the items, set apart by separators.
    QStringList menu;
    for (QAction* a : main.findChild<QMenu*>(QStringLiteral("N1"))->actions())
        menu.append(a->isSeparator() ? QStringLiteral("|") : a->objectName());
    // The first twelve entries of menu N1, separators shown as |: the filed master data first,
    // then the dictionaries, closed by a separator.
    EXPECT_EQ(menu.mid(0, 12).join(u' '),
              QStringLiteral("gfdw customer bmyg wzwf | jldw taxrate fyfs xsfs currency invoicetype |"));
    // Page 1 is the delivery page; without the right both its tab and its button stay hidden.
    EXPECT_FALSE(nav->m_pages->isTabVisible(1)) << "no delivery right, no delivery page";
    EXPECT_FALSE(nav->m_deliveryButton->isVisible());
    // Asking for a page when the navigation is already open returns the same object.
    EXPECT_EQ(main.OpenNavigation(2), nav);

    struct Case { const char* action; const char* entry; } captions[] = {
        {"送货明细...", "送货明细"}, {"退出(&X)", "退出"}, {"&1 基础资料", "1 基础资料"}, {"表达式计算器", "表达式计算器"},
    };
    // Worked cases: a trailing ellipsis, a mnemonic in parentheses and a leading ampersand are
    // removed, and plain text stays as it is.
    for (const Case& c : captions)
        EXPECT_EQ(TFrmNavigate::EntryCaption(QString::fromUtf8(c.action)), QString::fromUtf8(c.entry));
}

TEST_F(MainWindow, ExitQuestionAndCaptionlessStyle)
{
    TFrmMain main(dm);
    main.show();
    Options().bAskExit = true;
    int asked = 0;
    // Called in place of showing the exit dialog: the first call refuses and the second accepts,
    // each clearing the ask-again box.
    SetAskExitAnswer([&](TFrmAskExit* dialog) {
        ++asked;
        dialog->m_askAgainCheck->setChecked(false);
        return asked == 1 ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    // A refused question keeps the window open, and close returns false.
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.close());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(Options().bAskExit);  // the check box was cleared on OK
    // The cleared option is also written to the switch section of the stock ini as 0.
    EXPECT_EQ(IniReadInteger(StockIniPath(), "switch", "bAskExit", 1), 0);
    // The callback captures the local asked by reference, so it is removed before the test ends.
    SetAskExitAnswer(nullptr);

    TFrmMain other(dm);
    other.setMenuBarHidden(true);
    // captionless holds only while both the menu bar and the toolbar are hidden; then the window
    // also drops its frame.
    EXPECT_FALSE(other.captionless());
    other.setToolBarHidden(true);
    EXPECT_TRUE(other.captionless());
    EXPECT_TRUE(other.windowFlags() & Qt::FramelessWindowHint);
    other.setMenuBarHidden(false);
    EXPECT_FALSE(other.captionless());
    // Hiding the toolbar is stored as HideNavToolBar = 1.
    EXPECT_EQ(IniReadInteger(StockIniPath(), "switch", "HideNavToolBar", 0), 1);
}

TEST_F(MainWindow, EveryWayOfClosingAWorkWindowClosesItsSubWindowAskingFirst)
{
    TFrmMain main(dm);
    main.show();
    CurrentUser().GoodsInfo = CurrentUser().DraftSellingBill = true;
    // Three ways of closing the same note window, each run through the same Cancel-then-No
    // sequence.
    struct Way { const char* name; std::function<void(TFrmSale*, QMdiSubWindow*)> close; } ways[] = {
        {"window closes itself", [](TFrmSale* w, QMdiSubWindow*) { w->close(); }},
        {"Esc", [](TFrmSale* w, QMdiSubWindow*) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"tab close", [](TFrmSale*, QMdiSubWindow* sub) { sub->close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The column-width file is removed each round, so the section check proves that this round
        // saved the layout.
        QFile::remove(ColWidthIniPath());
        auto* note = qobject_cast<TFrmSale*>(main.OpenChild(QStringLiteral("xsckd")));
        ASSERT_NE(note, nullptr);
        QMdiSubWindow* sub = main.mdiArea()->subWindowList().constLast();
        QPointer<TFrmSale> alive(note);
        note->unsaved = true;
        // One queued answer per question: Cancel first keeps the window, then No closes it without
        // saving.
        ui::TestAnswers().answers = {ui::Answer::Cancel};
        way.close(note, sub);
        QApplication::processEvents();
        EXPECT_EQ(note->questions, 1);
        EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1) << "Cancel keeps the window";
        ui::TestAnswers().answers = {ui::Answer::No};
        way.close(note, sub);
        QApplication::processEvents();
        // A deleted object is freed only when deferred deletes are delivered, so they are forced
        // before the QPointer is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(IniFile(ColWidthIniPath()).sectionExists(QStringLiteral("FrmSale"))) << "layout saved";
    }

    // The item window's own Exit button, then the toolbar opens another window.
    auto* items = qobject_cast<StandInItemWindow*>(main.OpenChild(QStringLiteral("wzwf")));
    ASSERT_NE(items, nullptr);
    // The work window closes itself by its own button; its sub-window must go too rather than stay
    // empty.
    items->btnExit->click();
    QApplication::processEvents();
    EXPECT_TRUE(noEmptySubWindow(main));
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
    EXPECT_NE(main.OpenChild(QStringLiteral("xsckd")), nullptr);

    // A work window deleted under the main window's feet: nothing reads the missing widget.
    auto* doomed = qobject_cast<StandInItemWindow*>(main.OpenChild(QStringLiteral("wzwf")));
    ASSERT_NE(doomed, nullptr);
    // The work window is deleted directly; opening, re-login and help afterwards must not read the
    // deleted widget or leave an empty sub-window.
    delete doomed;
    EXPECT_NE(main.OpenChild(QStringLiteral("xsckd")), nullptr);
    main.AfterLogin(false);
    main.runAction(QStringLiteral("LocalHelp"));
    QApplication::processEvents();
    EXPECT_TRUE(noEmptySubWindow(main));
}

TEST_F(MainWindow, OneNoteWindowWhateverItsTaxRateLayout)
{
    TFrmMain main(dm);
    main.show();
    CurrentUser().DraftSellingBill = true;
    // Runs for both classes; the second OpenChild must still find the first window, so the note is
    // created once and is the active one.
    for (bool mult : {false, true}) {
        SCOPED_TRACE(mult ? "multi-tax-rate" : "single rate");
        multTaxRate = mult;
        notesCreated = 0;
        QWidget* first = main.OpenChild(QStringLiteral("xsckd"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(main.OpenChild(QStringLiteral("xsckd")), first);
        EXPECT_EQ(notesCreated, 1);
        EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);
        EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget(), first);
        // Closing every sub-window between rounds makes the next round build a fresh window.
        main.mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
}

TEST_F(MainWindow, GridEditsAreSettledByTheirOperatorBeforeAReLogin)
{
    TFrmMain main(dm);
    main.show();
    CurrentUser().GoodsInfo = true;
    int logins = 0;
    // The handler stands in for the login dialog; counting its calls shows whether the re-login
    // got past settling the edits.
    main.reloginHandler = [&logins] {
        ++logins;
        return true;
    };
    auto* items = qobject_cast<StandInItemWindow*>(main.OpenChild(QStringLiteral("wzwf")));
    ASSERT_NE(items, nullptr);
    // He keeps edits he could not write: no other operator logs in over them.
    items->keepsEdits = true;
    // Logout first asks the open list to settle its edits; a false answer stops before the handler
    // is called.
    main.runAction(QStringLiteral("Logout"));
    EXPECT_EQ(items->settles, 1);
    EXPECT_EQ(logins, 0);
    // Written (or given up): the login dialog follows.
    items->keepsEdits = false;
    main.runAction(QStringLiteral("Logout"));
    EXPECT_EQ(items->settles, 2);
    EXPECT_EQ(logins, 1);
}

TEST_F(MainWindow, CancelledReloginClosesTheWorkWindowsFirst)
{
    TFrmMain main(dm);
    main.show();
    CurrentUser().DraftSellingBill = true;
    main.reloginHandler = [] { return false; };  // the operator cancels the login dialog
    CurrentUser().GoodsInfo = true;
    QPointer<QWidget> items(main.OpenChild(QStringLiteral("wzwf")));
    auto* note = qobject_cast<TFrmSale*>(main.OpenChild(QStringLiteral("xsckd")));
    ASSERT_NE(note, nullptr);
    note->unsaved = true;
    QPointer<TFrmSale> alive(note);
    // Whether the program ends: the re-login runs inside the application's loop, which it leaves
    // with 0 when the program ends; otherwise a timer leaves it with 7.
    auto reloginEndsTheProgram = [&main] {
        QTimer::singleShot(0, &main, [&main] { main.runAction(QStringLiteral("Logout")); });
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        // 200 ms bounds the wait when the re-login leaves the program running.
        stop.start(200);
        return QCoreApplication::exec() == 0;
    };
    ui::TestAnswers().answers = {ui::Answer::Cancel};
    // Cancel on the save question stops the whole round: nothing closes, including the item window
    // opened before the note.
    EXPECT_FALSE(reloginEndsTheProgram()) << "Cancel on the save question keeps the program";
    EXPECT_EQ(note->questions, 1);
    EXPECT_FALSE(alive.isNull());
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 2) << "the other work window stays open too";

    ui::TestAnswers().answers = {ui::Answer::No};
    // With No the note closes unsaved, then the cancelled login ends the program.
    EXPECT_TRUE(reloginEndsTheProgram());
    // The loop has ended, so deferred deletes are forced before the pointers are checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the note window was closed before the end";
    EXPECT_TRUE(items.isNull());
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(IniFile(ColWidthIniPath()).sectionExists(QStringLiteral("FrmSale")));
}

TEST_F(MainWindow, NavigationEntryRunsOnceAndFollowsChangedRights)
{
    // setStyle does not take ownership of the style, so it is declared before main and outlives
    // the list.
    SingleClickStyle style;
    TFrmMain main(dm);
    main.show();
    CurrentUser().SellingBillManagement = true;
    CurrentUser().HideProhibited = true;
    main.HideMenu();
    TFrmNavigate* nav = main.OpenNavigation(1);
    ASSERT_NE(nav, nullptr);
    QApplication::processEvents();
    QListWidget* list = nav->m_deliveryList;
    ASSERT_EQ(list->count(), 1);  // the note list, which has no window yet and says so
    for (bool singleClickDesktop : {false, true}) {
        SCOPED_TRACE(singleClickDesktop ? "single-click desktop" : "double-click desktop");
        if (singleClickDesktop)
            list->setStyle(&style);
        ui::TestAnswers().shown.clear();
        const QRect r = list->visualItemRect(list->item(0));
        // A click at the item's centre: on either desktop one click must run the entry exactly
        // once, never once for the click and again for the activation.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(ui::TestAnswers().shown.size(), 1) << "one click, one run";
        ui::TestAnswers().shown.clear();
        list->setCurrentRow(0);
        // Return activates the current row and must also run it once.
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(ui::TestAnswers().shown.size(), 1) << "Enter runs the selected entry once";
    }

    // The operator saves his own rights: the page follows at once.
    CurrentUser().DraftSellingBill = true;
    // RightsChanged reapplies the current rights without a new login; the draft right adds the
    // note entry to the page and shows the menu action.
    main.RightsChanged();
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(main.action(QStringLiteral("xsckd"))->isVisible());
}

#include "main_window_test.moc"
