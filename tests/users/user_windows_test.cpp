// The operator window, the password dialog, the list of operators and the business-date dialog
// on real widgets and a real database.
#include "core/rec_user.h"
#include "core/session.h"
#include "shell/dbgrid_h.h"
#include "shell/paged_query_model.h"
#include "users/balloon_tip.h"
#include "users/date_time_dialog.h"
#include "users/change_password_dialog.h"
#include "users/operator_window.h"
#include "users/online_operators_dialog.h"
#include "users/operator_store.h"
#include "users/password_hash.h"
#include "users_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the next modal window once it is up (the modal loop of the code under test is
// running then); the window must be closed by `act`.
void whenModal(std::function<void(QWidget*)> act)
{
    // The timer has no parent and is deleted through deleteLater once it stops, so it outlives
    // this function and keeps polling while the caller sits in the modal loop it is about to
    // start.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The counter is shared so that every copy of the lambda sees the same count. At 10 ms a tick,
    // 500 empty polls give up after about five seconds.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        // While no modal widget is up, the timer keeps waiting. After the 500th empty tick it
        // falls through instead, so a dialog that never appears does not hang the test: `act` is
        // simply not run.
        if (!modal && ++*tries < 500)
            return;
        // The timer is stopped before `act` runs, so a later tick cannot hand the same dialog, or
        // a following one, to `act` a second time.
        timer->stop();
        timer->deleteLater();
        if (modal)
            act(modal);
    });
    // The caller must call this before the click that opens the dialog. That click blocks in the
    // modal loop until `act` closes the window.
    timer->start();
}

// Answers the password dialog: old, new and confirmation typed, OK clicked. Returns what the
// balloon said when the dialog stayed open (then it is cancelled), empty when it was accepted.
void answerPasswordDialog(const QString& oldPassword, const QString& newPassword, const QString& confirmation,
                          QString* balloon, bool* oldBoxShown = nullptr)
{
    // Everything is captured by value because the lambda runs after this function has returned.
    // The out-pointers must stay valid until the caller's opening click returns.
    whenModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<TFrmChangePasswd*>(modal);
        // An ASSERT inside this void lambda leaves only the lambda. A wrong dialog therefore
        // leaves `balloon` unchanged and stays open.
        ASSERT_NE(dialog, nullptr);
        // The visibility is read before anything is typed. The tests below expect this edit to be
        // hidden when there is no old password to check.
        if (oldBoxShown)
            *oldBoxShown = dialog->m_oldPasswordEdit->isVisible();
        // Typing into the hidden old-password edit is harmless; an empty `oldPassword` adds
        // nothing.
        dialog->m_oldPasswordEdit->insert(oldPassword);
        dialog->m_newPasswordEdit->insert(newPassword);
        dialog->m_confirmPasswordEdit->insert(confirmation);
        // The tip is cleared so that a balloon from an earlier step cannot be read as this click's
        // result. An accepted dialog shows none, which leaves the text empty.
        ClearLastBalloonTip();
        QTest::mouseClick(dialog->m_okButton, Qt::LeftButton);
        *balloon = LastBalloonTip().text;
        // A refused entry keeps the dialog open. Rejecting it ends the caller's modal loop, which
        // whenModal requires of `act`.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The fixture adds clerk next to the shipped Administrator: a password hashed from "pw" and four
// flags set to 1.
class OperatorWindow : public UsersDatabase {
protected:
    void SetUp() override
    {
        // The base SetUp connects the company database. It must run first because addOperator
        // writes through that connection.
        UsersDatabase::SetUp();
        clerk = addOperator(QStringLiteral("clerk"), MakeStoredPassword(QStringLiteral("pw")),
                            {{"GoodsInfo", 1}, {"HidePrice", 1}, {"CannotPrint", 1}, {"DraftSellingBill", 1}});
        // The tip is cleared after setup so that each test reads only balloons it caused itself.
        ClearLastBalloonTip();
    }
    // The ticked columns come back in RightBoxColumns order, not the order they were set. The test
    // below expects clerk's four flags as GoodsInfo, DraftSellingBill, HidePrice, CannotPrint.
    QStringList ticked(const TFrmUser& window)
    {
        QStringList columns;
        for (const QString& column : RightBoxColumns())
            if (window.rightBoxes.value(column)->isChecked())
                columns.append(column);
        return columns;
    }
    // This is the row ID returned by addOperator; the tests use it to read clerk's stored values
    // back.
    int clerk = 0;
};

}  // namespace

TEST_F(OperatorWindow, AdministratorSeesEveryOperatorAndNoPassword)
{
    // The shipped Administrator logs in with the default empty password.
    loginAs(QStringLiteral("Administrator"));
    TFrmUser window(dm);
    window.show();
    // The list holds two rows: the shipped Administrator and clerk from SetUp.
    EXPECT_EQ(window.m_operatorList->count(), 2);
    EXPECT_TRUE(window.m_operatorList->isEnabled());
    EXPECT_EQ(window.m_operatorList->currentItem()->text(), QStringLiteral("Administrator"));
    EXPECT_EQ(window.rightBoxes.size(), RightBoxColumns().size());
    for (const QString& column : RightBoxColumns()) {
        QCheckBox* box = window.rightBoxes.value(column);
        // A hidden column still has its box in rightBoxes; only its visibility differs.
        EXPECT_EQ(box->isVisible(), !HiddenRightBoxColumns().contains(column)) << column.toStdString();
        EXPECT_FALSE(box->isEnabled()) << "boxes are read-only while browsing";
    }
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        EXPECT_NE(edit->echoMode(), QLineEdit::Password) << "the password is never shown, not even masked";

    // In the browse state only the commands that start a change or copy rights are on. Paste stays
    // off until rights have been copied.
    struct { QAction* action; bool enabled; } actions[] = {
        {window.m_newAction, true}, {window.m_editAction, true}, {window.m_deleteAction, true}, {window.m_saveAction, false},
        {window.m_undoAction, false}, {window.m_copyRightsAction, true}, {window.m_pasteRightsAction, false},
    };
    for (const auto& a : actions)
        EXPECT_EQ(a.action->isEnabled(), a.enabled) << a.action->objectName().toStdString();

    // Selecting another row reloads the name and the boxes from that operator.
    window.m_operatorList->setCurrentRow(1);
    EXPECT_EQ(window.m_userNameEdit->text(), QStringLiteral("clerk"));
    EXPECT_EQ(ticked(window), (QStringList{"GoodsInfo", "DraftSellingBill", "HidePrice", "CannotPrint"}));
}

TEST_F(OperatorWindow, NewOperatorNeedsNameAndPasswordThenIsStoredHashed)
{
    loginAs(QStringLiteral("Administrator"));
    TFrmUser window(dm);
    window.show();
    // The window is made active so that setFocus below can actually give the name editor focus.
    QApplication::setActiveWindow(&window);
    window.m_newAction->trigger();
    // ASSERT is used because every later step relies on the Insert state.
    ASSERT_EQ(window.state(), TFrmUser::State::Insert);
    EXPECT_FALSE(window.m_operatorList->isEnabled());
    EXPECT_TRUE(window.m_userNameEdit->isEnabled());
    EXPECT_TRUE(window.m_userNameEdit->text().isEmpty());
    EXPECT_TRUE(ticked(window).isEmpty());
    EXPECT_TRUE(window.m_selectAllCheck->isEnabled());
    EXPECT_TRUE(window.m_saveAction->isEnabled());
    EXPECT_FALSE(window.m_newAction->isEnabled());

    // Each missing piece is pointed out on its editor, and nothing is stored.
    EXPECT_FALSE(window.Save());
    // The fixture gives every message key a text of its own, so a wrong key or title fails here.
    EXPECT_EQ(LastBalloonTip().editor, window.m_userNameEdit);
    EXPECT_EQ(LastBalloonTip().text, TextByKey(QStringLiteral("NameEmpty")));
    EXPECT_EQ(LastBalloonTip().title, TextByKey(QStringLiteral("MTInformation")));
    window.m_userNameEdit->setFocus();
    window.m_userNameEdit->insert(QStringLiteral("张三"));
    // With a name given, the next failure is the missing password, and the balloon points at the
    // change-password button.
    EXPECT_FALSE(window.Save());
    EXPECT_EQ(LastBalloonTip().editor, window.m_changePasswordButton);
    EXPECT_EQ(LastBalloonTip().text, TextByKey(QStringLiteral("shouldsetpasswd")));
    // Neither refused save wrote anything: the table still holds the two fixture rows.
    EXPECT_EQ(operatorCount(), 2);

    // A new operator has no old password; new password and confirmation must agree.
    QString balloon;
    // The flag starts as true, so a false value afterwards proves the dialog hid the old-password
    // box.
    bool oldBoxShown = true;
    // The confirmation "nue" differs from "neu", so the dialog stays open with
    // incorrectNewPassword and is then cancelled.
    answerPasswordDialog(QString(), QStringLiteral("neu"), QStringLiteral("nue"), &balloon, &oldBoxShown);
    QTest::mouseClick(window.m_changePasswordButton, Qt::LeftButton);
    EXPECT_FALSE(oldBoxShown);
    EXPECT_EQ(balloon, TextByKey(QStringLiteral("incorrectNewPassword")));
    // A matching pair is accepted, so the balloon comes back empty.
    answerPasswordDialog(QString(), QStringLiteral("neu"), QStringLiteral("neu"), &balloon);
    QTest::mouseClick(window.m_changePasswordButton, Qt::LeftButton);
    EXPECT_EQ(balloon, QString());
    EXPECT_EQ(operatorCount(), 2) << "kept with the row until it is saved";

    // One right is ticked so that the saved row can be told apart from a row of defaults.
    window.rightBoxes.value(QStringLiteral("SellingDetail"))->click();
    ASSERT_TRUE(window.Save());
    EXPECT_EQ(window.state(), TFrmUser::State::Browse);
    EXPECT_TRUE(window.m_operatorList->isEnabled());
    EXPECT_FALSE(window.rightBoxes.value(QStringLiteral("SellingDetail"))->isEnabled());
    EXPECT_EQ(window.m_operatorList->currentItem()->text(), QStringLiteral("张三"));
    // A missing row yields 0 here, hence the ASSERT_GT that follows.
    const int id = int(company.connection().scalar(QStringLiteral("select ID from user where UserName=\"张三\"")).toInt());
    ASSERT_GT(id, 0);
    // The password must be stored as a hash, not as the text that was typed.
    EXPECT_EQ(KindOfStoredPassword(stored(QStringLiteral("PassWord"), id)), StoredPasswordKind::Hash);
    EXPECT_EQ(flagOf(QStringLiteral("SellingDetail"), id), 1);
    // GoodsInfo was never ticked for this row, so it stays 0 even though clerk has it set.
    EXPECT_EQ(flagOf(QStringLiteral("GoodsInfo"), id), 0);
    // Logging in with "neu" proves the stored hash matches the typed password.
    loginAs(QStringLiteral("张三"), QStringLiteral("neu"));
}

TEST_F(OperatorWindow, SelectAllAndCopyPasteRights)
{
    loginAs(QStringLiteral("Administrator"));
    TFrmUser window(dm);
    window.show();
    // `locate` selects the row with this name and returns false when there is none.
    ASSERT_TRUE(window.locate(QStringLiteral("clerk")));
    // The rights are captured before copying so the pasted set can be compared against them.
    const QStringList clerkRights = ticked(window);
    window.m_copyRightsAction->trigger();
    window.m_newAction->trigger();
    ASSERT_TRUE(window.m_pasteRightsAction->isEnabled());
    window.m_pasteRightsAction->trigger();
    EXPECT_EQ(ticked(window), clerkRights);

    // Select all ticks every column except those named by RestrictionColumns.
    window.m_selectAllCheck->click();
    ASSERT_TRUE(window.m_selectAllCheck->isChecked());
    QStringList functions;
    for (const QString& column : RightBoxColumns())
        if (!RestrictionColumns().contains(column))
            functions.append(column);
    EXPECT_EQ(ticked(window), functions) << "every function, no restriction";
    window.m_selectAllCheck->click();
    EXPECT_TRUE(ticked(window).isEmpty());

    // Pasting again after select all was cleared brings back clerk's full set, restrictions
    // included.
    window.m_userNameEdit->insert(QStringLiteral("copy"));
    window.m_pasteRightsAction->trigger();
    QString balloon;
    // The dialog handler is armed before the click that opens the dialog.
    answerPasswordDialog(QString(), QStringLiteral("c"), QStringLiteral("c"), &balloon);
    window.m_changePasswordButton->click();
    ASSERT_TRUE(window.Save());
    const int copy = int(company.connection().scalar(QStringLiteral("select ID from user where UserName=\"copy\"")).toInt());
    // Every column is compared, so the copy must carry the restrictions as well as the functions.
    for (const QString& column : RightBoxColumns())
        EXPECT_EQ(flagOf(column, copy), flagOf(column, clerk)) << column.toStdString();
}

TEST_F(OperatorWindow, AnOrdinaryOperatorSeesOnlyHisRowAndChangesOnlyHisPassword)
{
    loginAs(QStringLiteral("clerk"), QStringLiteral("pw"));
    TFrmUser window(dm);
    window.show();
    // An ordinary operator's list holds only his own row.
    ASSERT_EQ(window.m_operatorList->count(), 1);
    EXPECT_EQ(window.m_operatorList->item(0)->text(), QStringLiteral("clerk"));
    EXPECT_FALSE(window.m_operatorList->isEnabled());
    for (QAction* action : {window.m_newAction, window.m_editAction, window.m_deleteAction, window.m_saveAction,
                            window.m_copyRightsAction, window.m_pasteRightsAction})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(window.m_changePasswordButton->isEnabled());

    // Reaching the save without the right (a stray short cut) is refused where it runs.
    EXPECT_FALSE(window.Save());

    QString balloon;
    // The flag starts as false, so a true value afterwards proves the old-password box is shown
    // for an operator who has a password.
    bool oldBoxShown = false;
    // "PW" differs from the stored "pw" only in letter case, and it is refused as
    // incorrectOldPassword.
    answerPasswordDialog(QStringLiteral("PW"), QStringLiteral("n1"), QStringLiteral("n1"), &balloon, &oldBoxShown);
    window.m_changePasswordButton->click();
    EXPECT_TRUE(oldBoxShown);
    EXPECT_EQ(balloon, TextByKey(QStringLiteral("incorrectOldPassword")));
    // Both wrong: the old password is pointed out first.
    answerPasswordDialog(QStringLiteral("PW"), QStringLiteral("n1"), QStringLiteral("n2"), &balloon);
    window.m_changePasswordButton->click();
    EXPECT_EQ(balloon, TextByKey(QStringLiteral("incorrectOldPassword")));
    // The correct old password is accepted. The new hash is checked right after the click, with no
    // Save, which this operator is refused anyway.
    answerPasswordDialog(QStringLiteral("pw"), QStringLiteral("n1"), QStringLiteral("n1"), &balloon);
    window.m_changePasswordButton->click();
    EXPECT_EQ(balloon, QString());
    EXPECT_TRUE(CheckPassword(QStringLiteral("n1"), stored(QStringLiteral("PassWord"), clerk)));
    // Changing the password leaves the operator's rights untouched.
    EXPECT_EQ(flagOf(QStringLiteral("GoodsInfo"), clerk), 1);
}

TEST_F(OperatorWindow, DeleteProtectsTheAdministratorAndAsksFirst)
{
    loginAs(QStringLiteral("Administrator"));
    TFrmUser window(dm);
    window.show();
    ASSERT_TRUE(window.locate(QStringLiteral("Administrator")));
    window.m_deleteAction->trigger();
    // In test mode the message is recorded as "title|text" and not shown; deleting the
    // Administrator gives only the refusal.
    EXPECT_EQ(shown(), QStringList{msg("MTInformation", "AdminCannotBeDeleted")});

    ASSERT_TRUE(window.locate(QStringLiteral("clerk")));
    // The first pass answers No, so nothing is deleted; the second answers Yes and removes clerk.
    // The recorded messages are cleared each pass, so each pass must ask exactly once.
    for (bool yes : {false, true}) {
        ui::TestAnswers().shown.clear();
        // The `messages` queue supplies the yes/no answer to the next question.
        ui::TestAnswers().messages = {yes};
        window.m_deleteAction->trigger();
        EXPECT_EQ(shown(), QStringList{msg("MTInformation", "SureDelete")});
        EXPECT_EQ(operatorCount(), yes ? 1 : 2);
    }
    // After the deletion the list is reloaded and keeps one row.
    EXPECT_EQ(window.m_operatorList->count(), 1);
}

TEST_F(OperatorWindow, EditingTheAdministratorKeepsHisNameAndAppliesHisRights)
{
    loginAs(QStringLiteral("Administrator"));
    TFrmUser window(dm);
    window.show();
    // Edit works on the current row, which after show is the Administrator.
    window.m_editAction->trigger();
    EXPECT_FALSE(window.m_userNameEdit->isEnabled()) << "the administrator row keeps its name";
    EXPECT_TRUE(window.rightBoxes.value(QStringLiteral("GoodsInfo"))->isEnabled());
    // The shipped administrator has no password: the old-password box is not asked for.
    QString balloon;
    // The flag starts as true, so a false value afterwards proves the box was hidden.
    bool oldBoxShown = true;
    answerPasswordDialog(QString(), QStringLiteral("adm"), QStringLiteral("adm"), &balloon, &oldBoxShown);
    window.m_changePasswordButton->click();
    EXPECT_FALSE(oldBoxShown);
    window.rightBoxes.value(QStringLiteral("GoodsInfo"))->click();
    // The spy is created just before Save so that it counts only this save's notification.
    QSignalSpy changed(&RightsNotifier::instance(), &RightsNotifier::rightsChanged);
    ASSERT_TRUE(window.Save());
    EXPECT_EQ(changed.count(), 1);
    // Saving the logged-in operator's own row updates CurrentUser at once: GoodsInfo was unticked.
    EXPECT_FALSE(CurrentUser().GoodsInfo);
    EXPECT_EQ(RightHashValue(QStringLiteral("TFrmwz")), 1);

    ASSERT_TRUE(window.locate(QStringLiteral("clerk")));
    window.m_editAction->trigger();
    EXPECT_TRUE(window.m_userNameEdit->isEnabled());
    // Undo leaves Edit without saving and returns to Browse.
    window.m_undoAction->trigger();
    EXPECT_EQ(window.state(), TFrmUser::State::Browse);
}

TEST_F(OperatorWindow, ClosingWithUnsavedChangesAsks)
{
    loginAs(QStringLiteral("Administrator"));
    // Each case edits clerk, ticks SellingSummary and closes. Cancel keeps the window open and
    // unsaved, No closes and discards, Yes saves and closes. No runs before Yes, so the flag reads
    // 0 and then 1.
    struct Case { ui::Answer answer; bool closes; int selling; } cases[] = {
        {ui::Answer::Cancel, false, 0},
        {ui::Answer::No, true, 0},
        {ui::Answer::Yes, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // A fresh window per case, so the window kept open by Cancel is destroyed at the end of
        // that pass.
        TFrmUser window(dm);
        window.show();
        ASSERT_TRUE(window.locate(QStringLiteral("clerk")));
        window.m_editAction->trigger();
        window.rightBoxes.value(QStringLiteral("SellingSummary"))->click();
        ui::TestAnswers().shown.clear();
        // The `answers` queue supplies the reply to the three-way save question.
        ui::TestAnswers().answers = {c.answer};
        window.close();
        EXPECT_EQ(shown(), QStringList{msg("MTInformation", "AskSave")});
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(flagOf(QStringLiteral("SellingSummary"), clerk), c.selling);
    }
    // Without changes the window closes without a question.
    ui::TestAnswers().shown.clear();
    // An unchanged window closes without asking anything.
    TFrmUser window(dm);
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(OperatorWindow, OnlineUserListIsTheAdministrators)
{
    loginAs(QStringLiteral("clerk"), QStringLiteral("pw"));
    // The right is checked before any list opens, so clerk gets only the refusal.
    ShowUserManage(dm);
    EXPECT_EQ(shown(), QStringList{msg("MTInformation", "NoRightPlsContactAdmin")});

    // Marking clerk as logged in with a version gives the list a second row with a version to
    // show.
    company.connection().exec(QStringLiteral("update user set Login=1,Version=\"2.0\" where ID=%1").arg(clerk));
    loginAs(QStringLiteral("administrator"));  // any letter case will do here
    TFrmUserManage list(dm);
    list.show();
    EXPECT_FALSE(list.m_okButton->isVisible());
    PagedQueryModel* model = list.model();
    // Row 1 is clerk, with the version set above in column 2.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->value(1, 0).toString(), QStringLiteral("clerk"));
    EXPECT_EQ(model->value(1, 2).toString(), QStringLiteral("2.0"));
    // columnWidthOrHidden gives -1 for a hidden column, so the login column must be hidden.
    EXPECT_EQ(list.m_operatorGrid->columnWidthOrHidden(list.m_operatorGrid->ToColIdx(QStringLiteral("login"))), -1);
    EXPECT_EQ(list.m_operatorGrid->columnWidthOrHidden(0), 177);
    // The operator is added after the list has loaded, without a login. The count of 3 after
    // refresh shows that the list takes every operator row, not only those logged in.
    addOperator(QStringLiteral("later"), QString());
    list.m_refreshAction->trigger();
    EXPECT_EQ(model->rowCount(), 3);
}

// A list the server cannot give is said to the administrator, not shown as "nobody".
TEST_F(OperatorWindow, OnlineUserListThatCannotBeReadIsAnError)
{
    loginAs(QStringLiteral("administrator"));
    ui::TestAnswers().shown.clear();
    // Dropping the Version column makes the list's query fail.
    company.connection().exec(QStringLiteral("alter table user drop column Version"));
    TFrmUserManage list(dm);
    // The failed read leaves an empty model and exactly one message, rather than zero rows shown
    // in silence.
    EXPECT_EQ(list.model()->rowCount(), 0);
    ASSERT_EQ(shown().size(), 1);
    // Recorded messages are "title|text", so the title is checked as a prefix.
    EXPECT_TRUE(shown().first().startsWith(TextByKey(QStringLiteral("MTError")) + u'|')) << shown().first().toStdString();
}

TEST(BusinessDateDialog, OkSetsTheChosenDateAndTimeCancelKeepsIt)
{
    // The business date is set apart from today so that the dialog's starting date can be told
    // apart from it.
    const QDateTime before(QDate(2001, 2, 3), QTime(4, 5, 6));
    struct Case { bool ok; QDateTime expected; } cases[] = {
        {true, QDateTime(QDate(2017, 5, 3), QTime(8, 30))},
        {false, before},
    };
    for (const Case& c : cases) {
        // The date is reset on every pass because the OK case changes it.
        BusinessDate() = before;
        TFrmAdjustDateTime dialog;
        dialog.show();
        EXPECT_EQ(dialog.m_dateEdit->date(), QDate::currentDate()) << "the computer's date, not the business date";
        dialog.m_dateEdit->setDate(QDate(2017, 5, 3));
        dialog.m_timeEdit->setTime(QTime(8, 30));
        (c.ok ? dialog.m_okButton : dialog.m_cancelButton)->click();
        // OK writes the chosen date and time together; Cancel leaves the earlier value in place.
        EXPECT_EQ(BusinessDate(), c.expected);
    }
}
