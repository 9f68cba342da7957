// The message store on a real company database: delivering to one operator and to everybody,
// reading, deleting and the files of a message, including the failures that must leave nothing
// half-written.
#include "core/inbox.h"
#include "core/texts.h"
#include "messages/message_store.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Each test gets a company database from CompanyDatabaseTest and its own temporary folder; the
// helpers run raw SQL and count rows, so every test checks what the store really wrote to the
// tables rather than only what it returned.
class MessageStore : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // Chosen before anything else, so that the error texts the store returns and the ones the
        // tests look up with TextByKey come from the same language.
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
        // An ASSERT in SetUp ends the test here; without a connection every later statement would
        // fail with errors unrelated to the store.
        ASSERT_TRUE(connectCompany());
        // Files to attach and save targets are written into this folder, so it must exist before
        // any test runs.
        ASSERT_TRUE(work.isValid());
        // Operator 1 (Administrator) comes with the company; 2 to 5 join him.
        sql("insert into `user` (ID,UserName) values (2,'Li'),(3,'Wang'),(4,'Zhao'),(5,'Sun')");
    }
    // The result is discarded; it is used for inserts, schema changes and triggers, where only the
    // effect on the database matters.
    void sql(const char* statement) { company.connection().exec(QString::fromUtf8(statement)); }
    // Takes the single value the query yields as an integer; a value that cannot be converted
    // becomes 0, which a count check then reports as a mismatch.
    qint64 count(const QString& query) { return company.connection().scalar(query).toLongLong(); }
    // The table name is concatenated unquoted, so it takes only the fixed table names the tests
    // pass in.
    qint64 rows(const char* table) { return count(QStringLiteral("select count(*) from ") + QLatin1String(table)); }
    // Opening with WriteOnly truncates, so calling it again with the same name replaces the
    // earlier content; a failed open is recorded with EXPECT and the path is still returned.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = work.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A file that cannot be opened yields the text "<unreadable>" instead of an empty array, so a
    // comparison against expected content fails visibly.
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // One message from `from` to `to`, kept in the outbox when asked.
    SendOutcome send(int from, int to, const QString& title, const QStringList& files = {}, bool keepCopy = false)
    {
        // Exactly one receiver, never a broadcast; the body is derived from the title, so "second"
        // gives "body of second", which the reading test checks.
        OutgoingMessage m;
        m.senderId = from;
        m.receivers = {to};
        m.keepCopy = keepCopy;
        m.title = title;
        m.body = QStringLiteral("body of ") + title;
        m.files = files;
        SendOutcome outcome;
        QString error;
        // A refused send is a test failure but not a fatal one: the default outcome is returned,
        // and the store's error text appears in the report.
        EXPECT_TRUE(SendMessage(dm, m, &outcome, &error)) << error.toStdString();
        return outcome;
    }
    // Starts at -1 so a count that was never filled in cannot pass for a real number in the
    // comparisons.
    qint64 unread(int owner)
    {
        qint64 n = -1;
        EXPECT_TRUE(CountUnreadMessages(dm, owner, &n));
        return n;
    }

    // Removed together with the fixture, which also removes every attached, saved or extracted
    // file the test wrote into it.
    QTemporaryDir work;
};

TEST_F(MessageStore, BroadcastReachesEveryOtherOperatorAndKeepsNoCopy)
{
    OutgoingMessage m;
    m.senderId = 3;
    // Sender 3 is also in the receiver list; a broadcast must still leave him out, so five names
    // yield four deliveries.
    m.broadcast = true;
    m.keepCopy = true;  // ignored for a broadcast
    m.receivers = {1, 2, 3, 4, 5};
    m.title = QStringLiteral("the truck for note 0123 is late");
    // The quote and the backslash check that the body is stored character for character, not cut
    // off or escaped twice.
    m.body = QStringLiteral("\"quoted\" and back\\slash");
    SendOutcome outcome;
    QString error;
    ASSERT_TRUE(SendMessage(dm, m, &outcome, &error)) << error.toStdString();
    EXPECT_EQ(outcome.delivered, 4);
    // Ordered by owner, so the result does not depend on the order of the inserts; 3 is absent
    // because he sent the message.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select group_concat(OwnerID order by OwnerID) from inbox")),
              QStringLiteral("1,2,4,5"));
    // The C++ escapes turn into the SQL string literal "\"quoted\" and back\\slash", which MySQL
    // reads as the original body; all four copies must also still be unread.
    EXPECT_EQ(count(QStringLiteral("select count(*) from inbox where SenderID=3 and `read`=0 and body=\"\\\"quoted\\\" "
                                   "and back\\\\slash\"")),
              4);
    // The keepCopy flag set above wrote nothing, because outbox rows appear only for a message
    // that is not a broadcast.
    EXPECT_EQ(rows("outbox"), 0);
}

TEST_F(MessageStore, ReadingAMessageMarksItReadAndTheCounterDrops)
{
    // Two unread messages for operator 1, from senders 2 and 3, in this order.
    send(2, 1, QStringLiteral("first"));
    const SendOutcome second = send(3, 1, QStringLiteral("second"));
    EXPECT_EQ(unread(1), 2);
    MessageContent content;
    QString error;
    // The key comes from the outcome of the send; reading it is what marks it read, and no
    // separate call is involved.
    ASSERT_TRUE(ReadMessage(dm, MessageBox::Inbox, 1, second.inboxIds.first(), &content, &error));
    EXPECT_EQ(content.body, QStringLiteral("body of second"));
    EXPECT_TRUE(content.attachments.isEmpty());
    // Only the message that was read leaves the count, so it goes from 2 to 1.
    EXPECT_EQ(unread(1), 1);
    // The list shows it read now, the other one still unread.
    QList<MessageRow> page;
    // Arguments after the owner: order by arrival, ascending, offset 0, at most 10 rows; ascending
    // puts "first" at index 0 and "second" at index 1.
    ASSERT_TRUE(LoadMessagePage(dm, MessageBox::Inbox, 1, MessageSort::Arrival, false, 0, 10, &page, &error));
    ASSERT_EQ(page.size(), 2);
    EXPECT_FALSE(page[0].read);
    EXPECT_TRUE(page[1].read);
    // PartyText joins the sender's number and name, which gives "3 - Wang" for the sender of the
    // second message.
    EXPECT_EQ(PartyText(page[1].partyId, page[1].partyName), QStringLiteral("3 - Wang"));
    // Another operator can neither read nor mark it.
    EXPECT_FALSE(ReadMessage(dm, MessageBox::Inbox, 2, second.inboxIds.first(), &content, &error));
    EXPECT_EQ(error, TextByKey(QStringLiteral("msgnotfound")));
}

TEST_F(MessageStore, AttachmentsShareTheMessageKeyAndComeBackInOrder)
{
    // The length of 10 keeps the bytes after the embedded zero byte, which a plain C string would
    // cut off; the second file is 300000 bytes, so a large blob goes through the store too.
    const QByteArray bytes[] = {QByteArray("first\x00file", 10), QByteArray(300000, '\xff'), QByteArray("third")};
    const QStringList files = {writeFile(QStringLiteral("a.txt"), bytes[0]), writeFile(QStringLiteral("photo.jpg"), bytes[1]),
                               writeFile(QStringLiteral("c.pdf"), bytes[2])};
    // keepCopy is set, so the sender's outbox gets the files as well as the receiver's inbox.
    const SendOutcome outcome = send(1, 2, QStringLiteral("with files"), files, true);
    ASSERT_EQ(outcome.inboxIds.size(), 1);
    const qint64 id = outcome.inboxIds.first();
    // Inbox attachments are tied to the inbox message's key and outbox ones to the outbox key,
    // with three files in each box.
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachments_inbox where ID=%1").arg(id)), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachments_outbox where ID=%1").arg(outcome.outboxId)), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from outbox where OwnerID=1 and ReceiverID=2")), 1);

    // The same checks run twice: once on the receiver's inbox as owner 2, once on the sender's
    // outbox as owner 1.
    for (MessageBox box : {MessageBox::Inbox, MessageBox::Outbox}) {
        const int owner = box == MessageBox::Inbox ? 2 : 1;
        const qint64 message = box == MessageBox::Inbox ? id : outcome.outboxId;
        MessageContent content;
        QString error;
        ASSERT_TRUE(ReadMessage(dm, box, owner, message, &content, &error)) << error.toStdString();
        ASSERT_EQ(content.attachments.size(), 3);
        // Names come back in the order of the files list, not sorted by name or size.
        EXPECT_EQ(content.attachments[0].fileName, QStringLiteral("a.txt"));
        EXPECT_EQ(content.attachments[1].fileName, QStringLiteral("photo.jpg"));
        EXPECT_EQ(content.attachments[2].fileName, QStringLiteral("c.pdf"));
        // The second entry opens the second file, byte for byte.
        QString path;
        // Extraction writes the stored bytes to a path of its own choosing and returns it; Ready
        // means the file may be opened.
        ASSERT_EQ(ExtractMessageAttachment(dm, box, owner, content.attachments[1].key, content.attachments[1].fileName,
                                           &path, &error),
                  OpenCheck::Ready)
            << error.toStdString();
        EXPECT_EQ(readAll(path), bytes[1]);
        const QString saved = work.filePath(QStringLiteral("saved.bin"));
        // Saving goes by the attachment's key alone and writes to the target the caller chooses.
        ASSERT_TRUE(SaveMessageAttachment(dm, box, owner, content.attachments[0].key, saved, &error));
        EXPECT_EQ(readAll(saved), bytes[0]);
        // Somebody else's key gives nothing.
        EXPECT_FALSE(SaveMessageAttachment(dm, box, 5, content.attachments[0].key, saved, &error));
        EXPECT_EQ(readAll(saved), bytes[0]);
    }
    QList<MessageRow> page;
    QString error;
    ASSERT_TRUE(LoadMessagePage(dm, MessageBox::Outbox, 1, MessageSort::Arrival, false, 0, 10, &page, &error));
    ASSERT_EQ(page.size(), 1);
    // In the outbox the party is the receiver, so this row names operator 2.
    EXPECT_TRUE(page[0].hasAttachments);
    EXPECT_EQ(PartyText(page[0].partyId, page[0].partyName), QStringLiteral("2 - Li"));
}

TEST_F(MessageStore, RefusedMessagesWriteNothing)
{
    // Each case breaks one rule and expects the text under the given key; case 3 names operator 9,
    // who was never created.
    const struct {
        const char* what;
        QList<int> receivers;
        bool broadcast;
        QString title;
        const char* key;
    } cases[] = {
        {"a title of spaces", {2}, false, QStringLiteral("   "), "plsinputtitle"},
        {"no receiver", {}, false, QStringLiteral("t"), "plsinputreceiver"},
        {"an operator deleted since", {9}, false, QStringLiteral("t"), "msgreceivergone"},
    };
    // Every case adds a file, so the check on the attachment table shows a refused message stores
    // no file either.
    for (const auto& c : cases) {
        OutgoingMessage m;
        m.senderId = 1;
        m.receivers = c.receivers;
        m.broadcast = c.broadcast;
        m.title = c.title;
        m.files = {writeFile(QStringLiteral("f.txt"), "x")};
        SendOutcome outcome;
        QString error;
        EXPECT_FALSE(SendMessage(dm, m, &outcome, &error)) << c.what;
        // Only the part of the text before its first % is compared, since the rest may be filled
        // in with values such as the receiver's number.
        EXPECT_TRUE(error.startsWith(TextByKey(QString::fromLatin1(c.key)).section(u'%', 0, 0))) << c.what << ": "
                                                                                                 << error.toStdString();
        // Checked after each case, so a row left by any one refusal is reported with that case's
        // name.
        EXPECT_EQ(rows("inbox") + rows("attachments_inbox") + rows("outbox"), 0) << c.what;
    }
}

// A broadcast goes to the operators there are when it is sent: the dialog's list may name one
// deleted since (the send would otherwise fail again at every try) or miss one added since.
TEST_F(MessageStore, ABroadcastReachesTheOperatorsThereAreWhenItIsSent)
{
    OutgoingMessage m;
    m.senderId = 1;
    m.broadcast = true;
    m.receivers = {2, 9, 4};  // as the dialog listed them: 9 deleted since, 3 and 5 not listed
    m.title = QStringLiteral("t");
    SendOutcome outcome;
    QString error;
    // The stale list causes no failure: the store works out the receivers from the operators that
    // exist when it sends.
    ASSERT_TRUE(SendMessage(dm, m, &outcome, &error)) << error.toStdString();
    // The listed 9 is gone and the unlisted 3 and 5 are included; only sender 1 is left out.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select group_concat(OwnerID order by OwnerID) from inbox")),
              QStringLiteral("2,3,4,5"));
    // Nobody else left: refused, nothing written.
    company.connection().exec(QStringLiteral("delete from inbox"));
    // Only the sender remains, so a broadcast has no receiver at all.
    company.connection().exec(QStringLiteral("delete from `user` where ID<>1"));
    EXPECT_FALSE(SendMessage(dm, m, &outcome, &error));
    EXPECT_TRUE(error.startsWith(TextByKey(QStringLiteral("msgnoreceivers")).section(u'%', 0, 0))) << error.toStdString();
    EXPECT_EQ(rows("inbox"), 0);
}

// Files stored by older programs have no key of their own: each gets one at the start, and the
// platform lists and saves them.
TEST_F(MessageStore, FilesOfAnOlderDatabaseGetTheirKeysAtTheStart)
{
    // Rebuilt with no AttID column, so both files of the message below have nothing to tell them
    // apart except their names.
    sql("drop table attachments_inbox");
    sql("create table attachments_inbox (ID int not null, FileName varchar(255), FileBody longblob)");
    // Message 40 belongs to operator 1; the attachments below refer to it through the ID column.
    sql("insert into inbox (ID,OwnerID,SenderID,title,`datetime`,`read`,body) values (40,1,2,'old',now(),0,'b')");
    sql("insert into attachments_inbox values (40,'a.txt','first'),(40,'b.txt','second')");
    QString error;
    // Run twice: the second run must also succeed and must not hand out keys again to files that
    // already have them.
    ASSERT_TRUE(EnsureMessageAttachmentKeys(company.connection(), &error)) << error.toStdString();
    ASSERT_TRUE(EnsureMessageAttachmentKeys(company.connection(), &error)) << "a second start changes nothing";
    // Two distinct keys for two files, so each can be saved on its own.
    EXPECT_EQ(count(QStringLiteral("select count(distinct AttID) from attachments_inbox")), 2);
    MessageContent content;
    ASSERT_TRUE(ReadMessage(dm, MessageBox::Inbox, 1, 40, &content, &error)) << error.toStdString();
    ASSERT_EQ(content.attachments.size(), 2);
    const QString target = work.filePath(QStringLiteral("b-copy.txt"));
    // Found by name, because the order of these old rows is not part of what is checked.
    const auto second = std::find_if(content.attachments.begin(), content.attachments.end(),
                                     [](const auto& a) { return a.fileName == QLatin1String("b.txt"); });
    ASSERT_NE(second, content.attachments.end());
    ASSERT_TRUE(SaveMessageAttachment(dm, MessageBox::Inbox, 1, second->key, target, &error)) << error.toStdString();
    EXPECT_EQ(readAll(target), QByteArray("second"));
}

TEST_F(MessageStore, AMissingAttachmentIsSkippedAndTheMessageStillArrives)
{
    const QString kept = writeFile(QStringLiteral("kept.txt"), "kept");
    // Only a path; no file is ever written there.
    const QString gone = work.filePath(QStringLiteral("gone.txt"));
    // The missing file comes first, so skipping it must not stop the file after it from being
    // stored.
    const SendOutcome outcome = send(1, 2, QStringLiteral("partly"), {gone, kept});
    EXPECT_EQ(outcome.delivered, 1);
    // The caller learns which file was left out, by the path it passed in.
    EXPECT_EQ(outcome.skippedFiles, QStringList{gone});
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select group_concat(FileName) from attachments_inbox")),
              QStringLiteral("kept.txt"));
}

TEST_F(MessageStore, ABroadcastThatFailsMidwayLeavesNoMessageAtAll)
{
    // The server refuses the third receiver's row, as a full disk or a lost connection would.
    sql("create trigger refuse_zhao before insert on inbox for each row "
        "if new.OwnerID=4 then signal sqlstate '45000' set message_text='refused'; end if");
    OutgoingMessage m;
    m.senderId = 1;
    m.broadcast = true;
    m.receivers = {1, 2, 3, 4, 5};
    m.title = QStringLiteral("to all");
    m.files = {writeFile(QStringLiteral("a.txt"), "attached")};
    SendOutcome outcome;
    QString error;
    EXPECT_FALSE(SendMessage(dm, m, &outcome, &error));
    // The server's own text is kept inside the error, after the text under msgsendfailed.
    EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
    EXPECT_TRUE(error.startsWith(TextByKey(QStringLiteral("msgsendfailed")).section(u'%', 0, 0)));
    EXPECT_EQ(rows("inbox"), 0);
    EXPECT_EQ(rows("attachments_inbox"), 0);
    // The outcome reports no keys for messages that were rolled back.
    EXPECT_TRUE(outcome.inboxIds.isEmpty());
    // The connection is usable afterwards and not left inside a transaction.
    EXPECT_FALSE(dm.dmglobal.inTransaction());
    sql("drop trigger refuse_zhao");
    // Once the trigger is gone, the same receiver gets a message at once, so nothing left over
    // from the failure is in the way.
    EXPECT_EQ(send(1, 4, QStringLiteral("again")).delivered, 1);
}

TEST_F(MessageStore, DeletingMessagesTakesTheirAttachmentsAndOnlyTheOwnersOwn)
{
    const QString file = writeFile(QStringLiteral("a.txt"), "x");
    // The same file twice plus a copy kept: message "one" has two inbox files and two outbox
    // files.
    const SendOutcome one = send(1, 2, QStringLiteral("one"), {file, file}, true);
    const SendOutcome two = send(1, 2, QStringLiteral("two"), {file});
    // Before any deletion the inbox holds four files: two of "one", one of "two" and one of
    // operator 3's message.
    const SendOutcome other = send(1, 3, QStringLiteral("Wang's"), {file});
    QString error;
    // Operator 2 cannot delete operator 3's message, even by its key.
    ASSERT_TRUE(DeleteMessages(dm, MessageBox::Inbox, 2, {one.inboxIds.first(), other.inboxIds.first()}, &error));
    // Operator 3's message is still there; only operator 2's own message "one" has gone.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select group_concat(title order by ID) from inbox")),
              QStringLiteral("two,Wang's"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachments_inbox where ID=%1").arg(one.inboxIds.first())), 0);
    // Of the four files, the two of "one" went with it; those of "two" and of operator 3's message
    // remain.
    EXPECT_EQ(rows("attachments_inbox"), 2);
    // Deleting the kept copy takes its outbox files as well.
    ASSERT_TRUE(DeleteMessages(dm, MessageBox::Outbox, 1, {one.outboxId}, &error));
    EXPECT_EQ(rows("outbox"), 0);
    EXPECT_EQ(rows("attachments_outbox"), 0);
    // Select all gives every key of the box.
    QList<qint64> ids;
    // With -1 no upper key applies, and the single message operator 2 still has is returned.
    ASSERT_TRUE(LoadMessageIds(dm, MessageBox::Inbox, 2, -1, &ids, &error));
    EXPECT_EQ(ids, QList<qint64>{two.inboxIds.first()});
    // Up to the newest message when the list was read: one that came since is not among them.
    qint64 newest = 0;
    // The highest key in operator 2's inbox, read before a new message arrives.
    ASSERT_TRUE(NewestMessageId(dm, MessageBox::Inbox, 2, &newest, &error));
    EXPECT_EQ(newest, two.inboxIds.first());
    const SendOutcome later = send(3, 2, QStringLiteral("later"));
    ids.clear();
    // With that key as the bound, the message sent afterwards is left out even though it is in the
    // box.
    ASSERT_TRUE(LoadMessageIds(dm, MessageBox::Inbox, 2, newest, &ids, &error));
    EXPECT_EQ(ids, QList<qint64>{two.inboxIds.first()});
    ASSERT_TRUE(NewestMessageId(dm, MessageBox::Inbox, 2, &newest, &error));
    EXPECT_EQ(newest, later.inboxIds.first());
    // An operator with an empty box gets 0, not an error.
    ASSERT_TRUE(NewestMessageId(dm, MessageBox::Inbox, 5, &newest, &error));
    EXPECT_EQ(newest, 0);
}

TEST_F(MessageStore, MessagesOfADeletedOperatorAreStillListed)
{
    send(4, 1, QStringLiteral("from Zhao"));
    send(1, 4, QStringLiteral("to Zhao"), {}, true);
    // The messages stay after their sender or receiver is deleted; only the name can no longer be
    // found.
    sql("delete from `user` where ID=4");
    QList<MessageRow> page;
    QString error;
    ASSERT_TRUE(LoadMessagePage(dm, MessageBox::Inbox, 1, MessageSort::Arrival, false, 0, 10, &page, &error));
    ASSERT_EQ(page.size(), 1);
    // With no name the party text is the number alone, "4", with no separator.
    EXPECT_EQ(PartyText(page[0].partyId, page[0].partyName), QStringLiteral("4"));
    page.clear();
    ASSERT_TRUE(LoadMessagePage(dm, MessageBox::Outbox, 1, MessageSort::Arrival, false, 0, 10, &page, &error));
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0].title, QStringLiteral("to Zhao"));
}

TEST_F(MessageStore, PagesFollowTheChosenOrder)
{
    send(3, 1, QStringLiteral("b"));
    send(2, 1, QStringLiteral("C"));
    send(5, 1, QStringLiteral("a"));
    // The dates make date order differ from arrival order: C is oldest, then a, and b is newest.
    sql("update inbox set `datetime`=case title when 'b' then '2026-01-03' when 'C' then '2026-01-01' else '2026-01-02' end");
    const struct {
        MessageSort sort;
        bool descending;
        const char* titles;
    } cases[] = {
        {MessageSort::Arrival, false, "b,C,a"},  {MessageSort::Arrival, true, "a,C,b"},
        {MessageSort::Title, false, "a,b,C"},    {MessageSort::Title, true, "C,b,a"},
        {MessageSort::Date, false, "C,a,b"},     {MessageSort::Date, true, "b,a,C"},
        {MessageSort::Party, false, "C,b,a"},  // "2 - Li", "3 - Wang", "5 - Sun"
    };
    for (const auto& c : cases) {
        QStringList titles;
        // Two pages of two rows: the order holds across pages.
        for (qint64 offset : {0, 2}) {
            QList<MessageRow> page;
            QString error;
            ASSERT_TRUE(LoadMessagePage(dm, MessageBox::Inbox, 1, c.sort, c.descending, offset, 2, &page, &error));
            for (const MessageRow& r : page)
                titles << r.title;
        }
        // On a mismatch the report gives the sort as a number and the direction.
        EXPECT_EQ(titles.join(u','), QString::fromLatin1(c.titles)) << int(c.sort) << c.descending;
    }
}

TEST_F(MessageStore, StoredNamesNeverLeaveThePrivateFolderAndProgramsAreNotOpened)
{
    // One ordinary file, so the message exists with a key the inserts below can select.
    const SendOutcome outcome = send(1, 2, QStringLiteral("names"), {writeFile(QStringLiteral("a.txt"), "text")});
    const qint64 id = outcome.inboxIds.first();
    // Names as another program (or a hostile operator) may have stored them.
    sql("insert into attachments_inbox (AttID,ID,FileName,FileBody) select '0001-x',ID,'../x.txt','escaped' from inbox");
    // In SQL the doubled backslashes become single ones, so the stored name is "..\..\run.sh", as
    // the call below passes it.
    sql("insert into attachments_inbox (AttID,ID,FileName,FileBody) select '0002-x',ID,'..\\\\..\\\\run.sh','#!/bin/sh' "
        "from inbox");
    MessageContent content;
    QString error;
    ASSERT_TRUE(ReadMessage(dm, MessageBox::Inbox, 2, id, &content, &error));
    ASSERT_EQ(content.attachments.size(), 3);
    // The folder that extracted files must stay inside; an empty result means it could not be
    // created, and the test stops there.
    const QString folder = PrivateOpenFolder(&error);
    ASSERT_FALSE(folder.isEmpty());
    QString path;
    ASSERT_EQ(ExtractMessageAttachment(dm, MessageBox::Inbox, 2, QStringLiteral("0001-x"), QStringLiteral("../x.txt"), &path,
                                       &error),
              OpenCheck::Ready);
    // The separator is appended, so a sibling folder whose name merely begins with the same text
    // cannot pass.
    EXPECT_TRUE(QFileInfo(path).absoluteFilePath().startsWith(QFileInfo(folder).absoluteFilePath() + u'/'));
    // Only the last part of the stored name is used, so "../x.txt" becomes "x.txt".
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("x.txt"));
    EXPECT_EQ(readAll(path), QByteArray("escaped"));
    // Another file of the same name gets its own copy: the first one's viewer may still hold it.
    sql("insert into attachments_inbox (AttID,ID,FileName,FileBody) select '0003-x',ID,'x.txt','second' from inbox");
    QString second;
    ASSERT_EQ(ExtractMessageAttachment(dm, MessageBox::Inbox, 2, QStringLiteral("0003-x"), QStringLiteral("x.txt"), &second, &error),
              OpenCheck::Ready);
    // A different path for the same name, while the first copy keeps its content, as the check
    // after it shows.
    EXPECT_NE(second, path);
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("x.txt"));
    EXPECT_EQ(readAll(second), QByteArray("second"));
    EXPECT_EQ(readAll(path), QByteArray("escaped"));
    // A shell script is refused as a program, even though the path parts before its name are
    // dropped.
    EXPECT_EQ(ExtractMessageAttachment(dm, MessageBox::Inbox, 2, QStringLiteral("0002-x"), QStringLiteral("..\\..\\run.sh"),
                                       &path, &error),
              OpenCheck::RefusedProgram);
    // Searches the folder and every folder below it, so the script was not written anywhere, not
    // even before the refusal.
    QDirIterator anywhere(folder, {QStringLiteral("run.sh")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(anywhere.hasNext());
}

}  // namespace
