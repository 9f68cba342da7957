// The message platform as two operators use it, offscreen on a real database: one sends a
// message with files and keeps a copy, the other sees the counter, reads it, saves a file and
// answers; and the two windows as they look in both languages.
#include "app/register_windows.h"
#include "attachments/attachment_store.h"
#include "attachments_ui/attachment_opening.h"
#include "core/inbox.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "messages_ui/message_list_model.h"
#include "messages_ui/msg_platform_window.h"
#include "messages_ui/send_msg_dialog.h"
#include "shell/key_combo_box.h"
#include "shell/main_window.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "users/balloon_tip.h"
#include "users/login.h"

#include <QCheckBox>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Two operators with passwords join the Administrator, and global hooks are set so that no dialog
// blocks and no file is really opened; TearDown undoes each hook, because they outlive the test.
class MessagePlatform : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // These tests start in Chinese; the last test switches the language itself.
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
        ASSERT_TRUE(work.isValid());
        // An empty password, so logIn("Administrator", "") succeeds.
        company.connection().exec(QStringLiteral("update `user` set PassWord='' where ID=1"));
        company.connection().exec(QStringLiteral("insert into `user` (ID,UserName,PassWord) values (2,'Li','li'),(3,'Wang','w')"));
        // In test mode dialogs take their answers from TestAnswers instead of waiting for a
        // person; the answers are emptied so none is left over from an earlier test.
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        // The last balloon tip and the login throttle are kept globally, so they are reset here to
        // keep earlier tests from changing the result.
        ClearLastBalloonTip();
        ResetLoginThrottle();
        // Records the path it is asked to open and reports success; the test then checks what
        // would have been opened.
        SetDesktopOpener([this](const QString& file) {
            opened << file;
            return true;
        });
        // The windows must be registered before OpenChild and runAction can find "messages".
        RegisterWindows();
    }
    void TearDown() override
    {
        // Dialog hooks set in a test capture that test's locals by reference, so the hook is
        // cleared here and a later test cannot call it.
        TfrmMsgPlatform::SetDialogHook(nullptr);
        SetDesktopOpener(nullptr);
        ui::SetTestMode(false);
        // The logged-in operator is global; the next test starts with nobody logged in.
        CurrentUser() = RecUSER{};
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = work.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Login failure stops the test, since every later step depends on who is logged in.
    void logIn(const char* name, const char* password)
    {
        QString error;
        ASSERT_TRUE(Login(dm, QString::fromLatin1(name), QString::fromLatin1(password), &error)) << error.toStdString();
    }
    // Counts the MDI subwindows whose widget is a message platform; the test uses it to check that
    // the window opens once and goes away when closed.
    static int platformWindows(TFrmMain& main)
    {
        int n = 0;
        for (QMdiSubWindow* w : main.mdiArea()->subWindowList())
            n += qobject_cast<TfrmMsgPlatform*>(w->widget()) != nullptr;
        return n;
    }
    // The label of the counter button, which the test compares with the texts for unread messages.
    static QString alarmText(TFrmMain& main)
    {
        return main.findChild<QToolButton*>(QStringLiteral("btnMessageAlarm"))->text();
    }

    QTemporaryDir work;
    QStringList opened;
};

TEST_F(MessagePlatform, TwoOperatorsExchangeAMessageWithFiles)
{
    // An 8-byte header followed by 70000 bytes, so the saved copy is checked on a file of real
    // size.
    const QByteArray photo = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(70000, '\x07');
    const QString photoFile = writeFile(QStringLiteral("truck.png"), photo);
    const QString noteFile = writeFile(QStringLiteral("note 0123.txt"), "late by two hours");

    TFrmMain main(dm);
    main.resize(1200, 800);
    main.show();

    // A (Administrator) writes to B (Li) with two files and keeps a copy.
    logIn("Administrator", "");
    main.AfterLogin(true);
    auto* platform = qobject_cast<TfrmMsgPlatform*>(main.OpenChild(QStringLiteral("messages")));
    ASSERT_NE(platform, nullptr);
    QStringList seen;
    // The hook gets the dialog after it is built and fills it the way an operator would.
    TfrmMsgPlatform::SetDialogHook([&](TFrmSendMsg* dialog) {
        dialog->cboReceiver->setCurrentIndex(dialog->cboReceiver->findText(QStringLiteral("2 - Li")));
        // Records how many receivers the list offers and whether keeping a copy is ticked from the
        // start.
        seen << QString::number(dialog->cboReceiver->count()) << (dialog->chkSaveToOutBox->isChecked() ? "copy" : "no copy");
        dialog->lbedtanswertitle->setText(QStringLiteral("the truck for note 0123 is late"));
        dialog->Memo2->setPlainText(QStringLiteral("see the photo"));
        dialog->addFiles({photoFile, noteFile});
        // accept is queued on the event loop rather than called inside the hook, so it runs after
        // the hook returns, with the dialog already running.
        QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
    });
    platform->compose();
    EXPECT_EQ(seen, (QStringList{"3", "copy"}));
    // The kept copy is listed in the outbox with the receiver in column 1, and selecting it shows
    // its two files.
    platform->showBox(MessageBox::Outbox);
    ASSERT_EQ(platform->shownModel()->rowCount(), 1);
    EXPECT_EQ(platform->shownModel()->index(0, 1).data().toString(), QStringLiteral("2 - Li"));
    EXPECT_TRUE(platform->PanelAttach->isVisibleTo(platform));
    EXPECT_EQ(platform->lvAttachments->topLevelItemCount(), 2);
    platform->close();
    // The closed window is deleted only when events are processed, so the count is taken after
    // that.
    QApplication::processEvents();
    EXPECT_EQ(platformWindows(main), 0);

    // B logs in: the counter tells him, the button opens the platform once.
    logIn("Li", "li");
    main.AfterLogin(false);
    // One unread message, shown with the count filled into the text under messagealarm.
    EXPECT_EQ(alarmText(main), FormatText(TextByKey(QStringLiteral("messagealarm")), {QStringLiteral("1")}));
    main.findChild<QToolButton*>(QStringLiteral("btnMessageAlarm"))->click();
    // Running the action again after the click must bring up the same window, not a second one.
    main.runAction(QStringLiteral("messages"));
    EXPECT_EQ(platformWindows(main), 1);
    platform = qobject_cast<TfrmMsgPlatform*>(main.mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(platform, nullptr);
    QApplication::processEvents();

    // The first message is selected at opening: it is read now, its text and files show.
    ASSERT_EQ(platform->shownBox(), MessageBox::Inbox);
    ASSERT_EQ(platform->shownModel()->rowCount(), 1);
    const QModelIndex first = platform->shownModel()->index(0, 0);
    EXPECT_EQ(platform->shownModel()->index(0, 1).data().toString(), QStringLiteral("1 - Administrator"));
    // The row is no longer bold because selecting it at opening marked the message read.
    EXPECT_FALSE(first.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(platform->MemoMsgView->toPlainText(), QStringLiteral("see the photo"));
    // With nothing left unread, the counter shows the text under messagealarm1 instead of a count.
    EXPECT_EQ(alarmText(main), TextByKey(QStringLiteral("messagealarm1")));
    ASSERT_EQ(platform->lvAttachments->topLevelItemCount(), 2);
    EXPECT_EQ(platform->PanelAttachHeader->text(), FormatText(TextByKey(QStringLiteral("attach")), {QStringLiteral("2")}));
    EXPECT_EQ(platform->lvAttachments->topLevelItem(0)->text(0), QStringLiteral("truck.png"));

    // He saves the photo: the copy equals the original; opening the note goes through the private folder.
    const QString saved = work.filePath(QStringLiteral("saved.png"));
    // The save dialog in test mode takes its target from this queue.
    ui::TestAnswers().files << saved;
    platform->saveAttachmentAs(platform->lvAttachments->topLevelItem(0));
    EXPECT_EQ(readAll(saved), photo);
    platform->openAttachment(platform->lvAttachments->topLevelItem(1));
    ASSERT_EQ(opened.size(), 1);
    QString error;
    // The parent of the opened file's folder is the private folder, so each opened file gets a
    // folder of its own inside it.
    EXPECT_EQ(QFileInfo(QFileInfo(opened.first()).absolutePath()).absolutePath(), QFileInfo(PrivateOpenFolder(&error)).absoluteFilePath())
        << "a folder of its own in the private folder";
    EXPECT_EQ(readAll(opened.first()), QByteArray("late by two hours"));

    // He answers; the reply goes to A without a broadcast.
    seen.clear();
    TfrmMsgPlatform::SetDialogHook([&](TFrmSendMsg* dialog) {
        seen << dialog->cboReceiver->currentText() << dialog->lbedtanswertitle->text()
             << (dialog->chkSendToEveryBody->isEnabled() ? "broadcast possible" : "no broadcast");
        dialog->Memo2->setPlainText(QStringLiteral("thanks, the customer knows"));
        QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
    });
    platform->reply();
    // The receiver is the sender of the message shown, and the title is the old one with "Re:" in
    // front.
    EXPECT_EQ(seen, (QStringList{"1 - Administrator", "Re:the truck for note 0123 is late", "no broadcast"}));
    // No message box appeared while replying, so the reply went through without an error.
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();

    // A sees the reply.
    logIn("Administrator", "");
    main.AfterLogin(false);
    EXPECT_EQ(alarmText(main), FormatText(TextByKey(QStringLiteral("messagealarm")), {QStringLiteral("1")}));
    // B's platform went with his session; A opens his own.
    QApplication::processEvents();
    // Processing events first lets Li's window, closed at the change of session, be deleted before
    // the count.
    EXPECT_EQ(platformWindows(main), 0);
    platform = qobject_cast<TfrmMsgPlatform*>(main.OpenChild(QStringLiteral("messages")));
    ASSERT_NE(platform, nullptr);
    ASSERT_EQ(platform->shownModel()->rowCount(), 1);
    EXPECT_EQ(platform->shownModel()->index(0, 1).data().toString(), QStringLiteral("2 - Li"));
    EXPECT_EQ(platform->shownModel()->index(0, 2).data().toString(), QStringLiteral("Re:the truck for note 0123 is late"));
    EXPECT_EQ(platform->MemoMsgView->toPlainText(), QStringLiteral("thanks, the customer knows"));
    // The reply has no files, so the file panel stays hidden.
    EXPECT_FALSE(platform->PanelAttach->isVisibleTo(platform));

    // A message arriving while the platform is open: the counter button brings it to the front
    // and the list shows the new message too.
    OutgoingMessage late;
    late.senderId = 2;
    late.receivers = {1};
    late.title = QStringLiteral("one more");
    SendOutcome outcome;
    // Sent through the store directly, as another workstation would send it, while the window is
    // open.
    ASSERT_TRUE(SendMessage(dm, late, &outcome, &error)) << error.toStdString();
    main.runAction(QStringLiteral("messages"));
    EXPECT_EQ(platformWindows(main), 1);
    // The same window is brought to the front and reads the box again, so it now lists two rows.
    EXPECT_EQ(platform->shownModel()->rowCount(), 2);
    platform->close();
}

TEST_F(MessagePlatform, TheSendDialogRefusesAMissingReceiverOrTitleAndKeepsWhatWasTyped)
{
    logIn("Administrator", "");
    TFrmSendMsg dialog(dm);
    dialog.show();
    dialog.lbedtanswertitle->setText(QStringLiteral("   "));
    dialog.Memo2->setPlainText(QStringLiteral("typed"));
    // Neither receiver nor title is set; the receiver is checked first, and the dialog stays open
    // with what was typed.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui::TestAnswers().shown,
              QStringList{InformationTitle() + u'|' + TextByKey(QStringLiteral("plsinputreceiver"))});
    // Chosen by the operator's number rather than by the text shown.
    dialog.cboReceiver->setCurrentIndex(dialog.cboReceiver->findData(3));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // The title of spaces counts as empty, and a balloon tip points at the title field instead of
    // a message box.
    EXPECT_EQ(LastBalloonTip().editor, dialog.lbedtanswertitle);
    EXPECT_EQ(LastBalloonTip().text, TextByKey(QStringLiteral("plsinputtitle")));
    // Everybody: the receiver and the copy are cleared and disabled.
    dialog.chkSendToEveryBody->setChecked(true);
    EXPECT_FALSE(dialog.cboReceiver->isEnabled());
    EXPECT_EQ(dialog.cboReceiver->currentIndex(), -1);
    EXPECT_FALSE(dialog.chkSaveToOutBox->isChecked());
    dialog.lbedtanswertitle->setText(QStringLiteral("to all"));
    dialog.accept();
    // A successful send closes the dialog; operator 1 sent it, so only 2 and 3 receive it and no
    // outbox copy is kept.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select group_concat(OwnerID order by OwnerID) from inbox")),
              QStringLiteral("2,3"));
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from outbox")), QStringLiteral("0"));

    // A reply to an operator deleted since says so, not "choose the receiver".
    TFrmSendMsg reply(dm);
    reply.show();
    // Operator 99 does not exist, as if he had been deleted after the message arrived.
    reply.prepareReply(99, QStringLiteral("hello"));
    ui::TestAnswers().shown.clear();
    reply.accept();
    EXPECT_TRUE(reply.isVisible());
    // The number is filled into the text, so the operator learns which receiver is gone.
    EXPECT_EQ(ui::TestAnswers().shown,
              QStringList{InformationTitle() + u'|' + FormatText(TextByKey(QStringLiteral("msgreceivergone")), {QStringLiteral("99")})});
}

TEST_F(MessagePlatform, CheckedMessagesAreDeletedWithTheirFiles)
{
    const QString file = writeFile(QStringLiteral("a.txt"), "x");
    // Three messages to operator 1, each with one file, so three files are in the inbox table.
    for (int i = 0; i < 3; ++i) {
        OutgoingMessage m;
        m.senderId = 2;
        m.receivers = {1};
        m.title = QStringLiteral("message %1").arg(i);
        m.files = {file};
        SendOutcome outcome;
        QString error;
        ASSERT_TRUE(SendMessage(dm, m, &outcome, &error));
    }
    logIn("Administrator", "");
    TfrmMsgPlatform platform(dm);
    platform.show();
    MessageListModel* model = platform.shownModel();
    ASSERT_EQ(model->rowCount(), 3);
    // Sorting by title twice turns the order round.
    platform.sortByColumn(2);
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("message 2"));
    platform.sortByColumn(2);
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("message 0"));
    // The export writes the whole box in the list's order.
    const QString csv = work.filePath(QStringLiteral("inbox.csv"));
    ui::TestAnswers().files << csv;
    // The target comes from the answers queued above instead of a file dialog.
    platform.exportShown();
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // Splits on CRLF or LF and drops empty lines, so the line check works with either line ending.
    const QStringList lines = QString::fromUtf8(exported.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                          Qt::SkipEmptyParts);
    // A header line and one line per message.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2 - Li,message 0,"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("2 - Li,message 2,"))) << lines[3].toStdString();
    // Checks row 1, "message 1" in the ascending order; the queued true answers the confirmation.
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    ui::TestAnswers().messages << true;
    platform.deleteChecked();
    ASSERT_EQ(model->rowCount(), 2);
    // Only the checked message's file went; the other two stay.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from attachments_inbox")), QStringLiteral("2"));
    platform.selectAll();
    ui::TestAnswers().messages << true;
    platform.deleteChecked();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from inbox")), QStringLiteral("0"));
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from attachments_inbox")), QStringLiteral("0"));
}

TEST_F(MessagePlatform, SelectAllLeavesAMessageThatArrivedAfterTheListWasRead)
{
    // Two messages listed; a third arrives while the window is open, unseen. Select all and
    // delete take the two the operator saw; the new one waits for him, with its file.
    auto send = [this](int from, const QString& title, const QStringList& files = {}) {
        OutgoingMessage m;
        m.senderId = from;
        m.receivers = {1};
        m.title = title;
        m.files = files;
        SendOutcome outcome;
        QString error;
        EXPECT_TRUE(SendMessage(dm, m, &outcome, &error)) << error.toStdString();
    };
    send(2, QStringLiteral("seen 1"));
    send(3, QStringLiteral("seen 2"));
    logIn("Administrator", "");
    TfrmMsgPlatform platform(dm);
    platform.show();
    ASSERT_EQ(platform.shownModel()->rowCount(), 2);
    // Sorted by title, newest last: the list's order has nothing to do with arrival.
    platform.sortByColumn(2);
    send(2, QStringLiteral("arrived later"), {writeFile(QStringLiteral("late.txt"), "late")});
    platform.selectAll();
    ui::TestAnswers().messages << true;
    platform.deleteChecked();
    // The list is emptied, but the message that arrived after it was read remains, with its file.
    EXPECT_EQ(platform.shownModel()->rowCount(), 0);
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select group_concat(title) from inbox")), QStringLiteral("arrived later"));
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from attachments_inbox")), QStringLiteral("1"));
    // Listed once the box is read again, and then select all takes it.
    platform.showBox(MessageBox::Inbox);
    ASSERT_EQ(platform.shownModel()->rowCount(), 1);
    platform.selectAll();
    ui::TestAnswers().messages << true;
    platform.deleteChecked();
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from inbox")), QStringLiteral("0"));
}

TEST_F(MessagePlatform, AMessageArrivingBetweenPagesIsNotListedTwice)
{
    // Newest first: a message arriving while the operator scrolls pushes every row down by one;
    // the next page must not show the last row of the previous one again.
    company.connection().exec(QStringLiteral("insert into inbox (OwnerID, SenderID, title, `datetime`) select 1, 2,"
                                             " concat('m', seq), '2026-03-01 08:00:00' + interval seq minute from seq_1_to_150"));
    MessageListModel model(dm, MessageBox::Inbox);
    QString error;
    // Loads the first page only; the remaining rows come through fetchMore.
    ASSERT_TRUE(model.load(1, MessageSort::Date, true, &error)) << error.toStdString();
    ASSERT_EQ(model.rowCount(), MessageListModel::kPageRows);
    // Newer than every listed row, so it sorts before the page already read and would shift an
    // offset by one.
    company.connection().exec(QStringLiteral("insert into inbox (OwnerID, SenderID, title, `datetime`) values (1, 2, 'new', '2026-03-02 08:00:00')"));
    // Fetches until the model reports nothing more, so every later page is read.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    QSet<QString> titles;
    for (int r = 0; r < model.rowCount(); ++r)
        titles.insert(model.index(r, 2).data().toString());
    // The set drops repeated titles, so a smaller set than the row count means a row appeared
    // twice.
    EXPECT_EQ(titles.size(), model.rowCount()) << "a row listed twice";
    // 150 and not 151: the new message is not added to a list already read past its place.
    EXPECT_EQ(model.rowCount(), 150);
}

TEST_F(MessagePlatform, MessagesDeletedAtAnotherWorkstationDoNotHideTheNextPage)
{
    // The same operator deletes three listed messages at another workstation while this one has
    // read the first page: every row of the next pages is still listed, once.
    company.connection().exec(QStringLiteral("insert into inbox (OwnerID, SenderID, title, `datetime`) select 1, 2,"
                                             " concat('m', seq), '2026-03-01 08:00:00' + interval seq minute from seq_1_to_150"));
    MessageListModel model(dm, MessageBox::Inbox);
    QString error;
    ASSERT_TRUE(model.load(1, MessageSort::Date, true, &error)) << error.toStdString();
    ASSERT_EQ(model.rowCount(), MessageListModel::kPageRows);
    // Three rows of the first page, deleted in the database while the model still shows them.
    const QList<qint64> gone = {model.message(3).id, model.message(50).id, model.message(99).id};
    ASSERT_TRUE(DeleteMessages(dm, MessageBox::Inbox, 1, gone, &error)) << error.toStdString();
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    QSet<QString> titles;
    for (int r = 0; r < model.rowCount(); ++r)
        titles.insert(model.index(r, 2).data().toString());
    EXPECT_EQ(titles.size(), model.rowCount()) << "a row listed twice";
    // The first page as it was read, then the other fifty.
    EXPECT_EQ(model.rowCount(), 150);
    // Newest first, the first page holds m150 down to m51, so m1 to m50 can only come from later
    // pages; each must be there even though three rows before them were deleted.
    for (int seq = 1; seq <= 50; ++seq)
        EXPECT_TRUE(titles.contains(QStringLiteral("m%1").arg(seq))) << seq;
}

// Pictures of both windows in both languages, for a person to look at; no text may be cut short.
TEST_F(MessagePlatform, BothWindowsInBothLanguages)
{
    const QString file = writeFile(QStringLiteral("签收单.pdf"), "pdf");
    const char* titles[] = {"送货单 0123 的货车晚到", "Price list for next month", "请确认收货地址"};
    for (int i = 0; i < 3; ++i) {
        OutgoingMessage m;
        // Senders alternate between 2 and 3, so both names appear in the list.
        m.senderId = 2 + i % 2;
        m.receivers = {1};
        m.title = QString::fromUtf8(titles[i]);
        m.body = QStringLiteral("司机说下午三点到。\nThe driver expects to arrive at three.");
        // Only the first message has files, the same file twice, so the file panel shows two
        // entries.
        if (i == 0)
            m.files = {file, file};
        SendOutcome outcome;
        QString error;
        ASSERT_TRUE(SendMessage(dm, m, &outcome, &error));
    }
    logIn("Administrator", "");
    // Both windows are built anew after each switch, so their texts come from the language just
    // chosen.
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        testenv::UseLanguage(QString::fromLatin1(language));
        TfrmMsgPlatform platform(dm);
        platform.resize(1000, 620);
        platform.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&platform));
        // Lists any text that does not fit its widget; the report names the language and the
        // texts.
        EXPECT_TRUE(testenv::TextsCutShort(&platform).isEmpty())
            << language << ": " << testenv::TextsCutShort(&platform).join(u' ').toStdString();
        // Pictures are saved for a person to look at; the test does not compare them with
        // anything.
        platform.grab().save(QStringLiteral("/tmp/msg_platform_%1.png").arg(QString::fromLatin1(language)));

        TFrmSendMsg dialog(dm);
        // Index 1 selects an entry in the receiver list so that field is filled in the picture.
        dialog.cboReceiver->setCurrentIndex(1);
        dialog.lbedtanswertitle->setText(QStringLiteral("Re:送货单 0123 的货车晚到"));
        dialog.Memo2->setPlainText(QStringLiteral("收到，已通知客户。"));
        dialog.addFiles({file});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(testenv::TextsCutShort(&dialog).isEmpty())
            << language << ": " << testenv::TextsCutShort(&dialog).join(u' ').toStdString();
        dialog.grab().save(QStringLiteral("/tmp/msg_send_%1.png").arg(QString::fromLatin1(language)));
        // Closes the dialog without sending, so the pictures add no message to the database.
        dialog.reject();
    }
}

}  // namespace
