/*
 * Stores operators' inbox and outbox messages and their attached files in the database, using the
 * data module's shared connection. Every function here that uses dm.dmglobal takes dm.mutex first
 * and reports failures through fail or dbFail, which log, fill the caller's error text and return
 * false. tablesOf maps a box to its message table, attachment table and party column, so one code
 * path serves both boxes. SendMessage writes one inbox row per receiver, plus an optional outbox
 * copy, in one transaction. It streams each file to the server once and copies it there for the
 * other receivers. Files are read back through writeAttachment, which checks the owner before
 * writing anything.
 */
#include "messages/message_store.h"

#include "core/db/sql.h"
#include "core/log.h"
#include "core/save_file.h"
#include "core/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

namespace {

struct BoxTables {
    QString messages;     // inbox / outbox
    QString attachments;  // attachments_inbox / attachments_outbox
    QString party;        // SenderID / ReceiverID
};

// Any value other than Inbox selects the outbox tables.
BoxTables tablesOf(MessageBox box)
{
    if (box == MessageBox::Inbox)
        return {QStringLiteral("inbox"), QStringLiteral("attachments_inbox"), QStringLiteral("SenderID")};
    return {QStringLiteral("outbox"), QStringLiteral("attachments_outbox"), QStringLiteral("ReceiverID")};
}

// When TextByKey gives nothing, the key itself is formatted, so a missing translation still shows
// something the user can report.
QString text(const QString& key, const QStringList& args = {})
{
    const QString found = TextByKey(key);
    return FormatText(found.isEmpty() ? key : found, args);
}

// Logs with the context but hands the caller only the message, so the operation name appears in
// the log and not in the text the user sees.
bool fail(QString* error, const QString& context, const QString& message)
{
    WriteLog(context + QStringLiteral(": ") + message);
    if (error)
        *error = message;
    return false;
}

// The user's text of a database failure inside the operation's own message (`key` holds "%s").
bool dbFail(QString* error, const QString& context, const QString& key, const std::exception& e)
{
    // Prefers the user-facing database text and falls back to the raw exception text when none is
    // given. The log always gets the raw text.
    QString reason = TDM::ShowDbError(e);
    if (reason.isEmpty())
        reason = QString::fromUtf8(e.what());
    WriteLog(context + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    if (error)
        *error = text(key, {reason});
    return false;
}

// Statements stay well below the server's packet limit however many messages are checked.
constexpr qsizetype kIdsPerStatement = 2000;

// A key for an attachment row that sorts by the file's place in the message: its first four hex
// digits are that place, the rest is random. The rows of one message are listed by this key, so
// the files come back in the order they were attached.
QString attachmentKey(int place)
{
    // Example: place 3 turns a UUID beginning "9f2c" into one beginning "0003". The mask keeps the
    // place to four hex digits, so places above 65535 wrap and lose their order.
    QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    key.replace(0, 4, QStringLiteral("%1").arg(place & 0xffff, 4, 16, QLatin1Char('0')));
    return key;
}

// The attachment's file name when the row belongs to a message of the owner; empty otherwise.
bool ownedAttachment(db::Connection& c, const BoxTables& t, int ownerId, const QString& key, QString* fileName)
{
    // The join on the message row and its OwnerID means a key belonging to another operator's
    // message finds no row, exactly like a key that does not exist.
    db::ResultSet rs = c.query(QStringLiteral("select a.FileName from %1 a join %2 m on m.ID=a.ID where a.AttID=%3 and "
                                              "m.OwnerID=%4")
                                   .arg(db::sql::identifier(t.attachments), db::sql::identifier(t.messages),
                                        db::sql::text(c, key), db::sql::number(ownerId)));
    if (!rs.next())
        return false;
    *fileName = rs.text(0);
    return true;
}

// Writes the attachment's bytes to `target` through a temporary file: all of it or nothing.
bool writeAttachment(TDM& dm, MessageBox box, int ownerId, const QString& key, const QString& target,
                     QString* storedName, QString* error)
{
    const QString context = QStringLiteral("SaveMessageAttachment ") + target;
    const BoxTables t = tablesOf(box);
    // The lock is held for the ownership check and the whole blob transfer, so nothing else uses
    // the connection in between.
    QMutexLocker locker(&dm.mutex);
    QSaveFile out(target);
    try {
        db::Connection& c = dm.dmglobal;
        QString name;
        if (!ownedAttachment(c, t, ownerId, key, &name))
            return fail(error, context, text(QStringLiteral("attachnotstored")));
        if (storedName)
            *storedName = name;
        if (!out.open(QIODevice::WriteOnly))
            return fail(error, context, text(QStringLiteral("attachwritefailed"), {target, out.errorString()}));
        if (!c.readBlob(QStringLiteral("select FileBody from %1 where AttID=%2")
                            .arg(db::sql::identifier(t.attachments), db::sql::text(c, key)),
                        out)) {
            // Cancelled so that a failed or partial read leaves any earlier file at `target`
            // unchanged.
            out.cancelWriting();
            return fail(error, context, text(QStringLiteral("attachnotstored")));
        }
    } catch (const std::exception& e) {
        out.cancelWriting();
        return dbFail(error, context, QStringLiteral("msgreadfailed"), e);
    }
    // The commit happens after the try block, so a commit failure is reported as a write failure,
    // not as a database one.
    if (!CommitSaveFile(out))
        return fail(error, context, text(QStringLiteral("attachwritefailed"), {target, out.errorString()}));
    // Restricts the written file to its owner.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

struct LocalFile {
    QString path;
    QString name;
    qint64 size = 0;
};

}  // namespace

QDateTime MessageRow::sent() const
{
    // Text that does not match this exact format yields an invalid QDateTime.
    return QDateTime::fromString(sentText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString PartyText(int partyId, const QString& partyName)
{
    // Example: 7 and "Desk" give "7 - Desk"; 7 with an empty name gives "7", as for an operator
    // who has since been deleted.
    return partyName.isEmpty() ? QString::number(partyId) : QString::number(partyId) + QStringLiteral(" - ") + partyName;
}

// Appends to `rows` and does not clear it; a negative offset or count is treated as 0.
bool LoadMessagePage(TDM& dm, MessageBox box, int ownerId, MessageSort sort, bool descending, qint64 offset,
                     int count, QList<MessageRow>* rows, QString* error)
{
    const BoxTables t = tablesOf(box);
    const QString party = QStringLiteral("m.") + db::sql::identifier(t.party);
    QString key;
    // Example: Title descending orders by "m.title desc,m.ID desc", and Arrival orders by m.ID
    // alone. The ID at the end makes rows with equal keys come in a fixed order, so pages neither
    // repeat nor skip rows.
    switch (sort) {
    case MessageSort::Arrival: break;
    case MessageSort::Party: key = QStringLiteral("concat(%1,' - ',coalesce(u.UserName,''))").arg(party); break;
    case MessageSort::Title: key = QStringLiteral("m.title"); break;
    case MessageSort::Date: key = QStringLiteral("m.`datetime`"); break;
    }
    const QString direction = descending ? QStringLiteral(" desc") : QString();
    // m.ID always comes last in the order; the sort key, when there is one, comes before it.
    const QString order = (key.isEmpty() ? QString() : key + direction + u',') + QStringLiteral("m.ID") + direction;
    // Operators deleted since still have their messages listed: the join keeps the row, the list
    // then shows the bare key.
    const QString sql =
        QStringLiteral("select m.ID,%1,u.UserName,m.title,m.`datetime`,%2,exists(select 1 from %3 a where a.ID=m.ID) "
                       "from %4 m left join `user` u on u.ID=%1 where m.OwnerID=%5 order by %6 limit %7,%8")
            .arg(party, box == MessageBox::Inbox ? QStringLiteral("m.`read`") : QStringLiteral("1"),
                 db::sql::identifier(t.attachments), db::sql::identifier(t.messages), db::sql::number(ownerId), order,
                 db::sql::number(std::max<qint64>(offset, 0)), db::sql::number(std::max(count, 0)));
    // The SQL is built before the lock is taken; only the query itself runs under it.
    QMutexLocker locker(&dm.mutex);
    try {
        db::ResultSet rs = dm.dmglobal.query(sql);
        rows->reserve(rows->size() + int(rs.rowCount()));
        while (rs.next()) {
            MessageRow row;
            row.id = rs.toInt64(0);
            row.partyId = int(rs.toInt64(1));
            row.partyName = rs.text(2);
            row.title = rs.text(3);
            row.sentText = rs.text(4);
            row.read = rs.toInt64(5) != 0;
            row.hasAttachments = rs.toInt64(6) != 0;
            rows->append(row);
        }
        return true;
    } catch (const std::exception& e) {
        return dbFail(error, QStringLiteral("LoadMessagePage"), QStringLiteral("msgloadfailed"), e);
    }
}

// A negative upToId lists every message of the owner; otherwise only those up to and including
// that ID. The IDs are appended to `ids`.
bool LoadMessageIds(TDM& dm, MessageBox box, int ownerId, qint64 upToId, QList<qint64>* ids, QString* error)
{
    QMutexLocker locker(&dm.mutex);
    try {
        QString sql = QStringLiteral("select ID from %1 where OwnerID=%2")
                          .arg(db::sql::identifier(tablesOf(box).messages), db::sql::number(ownerId));
        if (upToId >= 0)
            sql += QStringLiteral(" and ID<=") + db::sql::number(upToId);
        db::ResultSet rs = dm.dmglobal.query(sql);
        while (rs.next())
            ids->append(rs.toInt64(0));
        return true;
    } catch (const std::exception& e) {
        return dbFail(error, QStringLiteral("LoadMessageIds"), QStringLiteral("msgloadfailed"), e);
    }
}

// coalesce makes an empty box give 0 rather than NULL, and the "0" default covers a missing
// result, so `id` is always a number.
bool NewestMessageId(TDM& dm, MessageBox box, int ownerId, qint64* id, QString* error)
{
    QMutexLocker locker(&dm.mutex);
    try {
        *id = dm.dmglobal
                  .scalar(QStringLiteral("select coalesce(max(ID),0) from %1 where OwnerID=%2")
                              .arg(db::sql::identifier(tablesOf(box).messages), db::sql::number(ownerId)),
                          QStringLiteral("0"))
                  .toLongLong();
        return true;
    } catch (const std::exception& e) {
        return dbFail(error, QStringLiteral("NewestMessageId"), QStringLiteral("msgloadfailed"), e);
    }
}

// Only the body query checks the owner. The update and the attachment query reuse the same ID
// after that check has passed.
bool ReadMessage(TDM& dm, MessageBox box, int ownerId, qint64 id, MessageContent* content, QString* error)
{
    const BoxTables t = tablesOf(box);
    QMutexLocker locker(&dm.mutex);
    try {
        db::Connection& c = dm.dmglobal;
        db::ResultSet body = c.query(QStringLiteral("select body from %1 where ID=%2 and OwnerID=%3")
                                         .arg(db::sql::identifier(t.messages), db::sql::number(id), db::sql::number(ownerId)));
        if (!body.next())
            return fail(error, QStringLiteral("ReadMessage"), text(QStringLiteral("msgnotfound")));
        content->body = body.text(0);
        // The "read=0" condition makes the update a no-op for a message that was already read. The
        // outbox has no flag, so it is skipped.
        if (box == MessageBox::Inbox)
            c.exec(QStringLiteral("update inbox set `read`=1 where ID=%1 and OwnerID=%2 and `read`=0")
                       .arg(db::sql::number(id), db::sql::number(ownerId)));
        // Ordering by AttID returns files in the order they were attached, because attachmentKey
        // puts the place first.
        db::ResultSet files = c.query(QStringLiteral("select AttID,FileName from %1 where ID=%2 order by AttID")
                                          .arg(db::sql::identifier(t.attachments), db::sql::number(id)));
        content->attachments.clear();
        while (files.next())
            content->attachments.append({files.text(0), files.text(1)});
        return true;
    } catch (const std::exception& e) {
        return dbFail(error, QStringLiteral("ReadMessage"), QStringLiteral("msgreadfailed"), e);
    }
}

// The IDs go in batches of kIdsPerStatement inside one transaction: 4500 IDs give batches of 2000,
// 2000 and 500, and the commit comes only after every batch has run.
bool DeleteMessages(TDM& dm, MessageBox box, int ownerId, const QList<qint64>& ids, QString* error)
{
    if (ids.isEmpty())
        return true;
    const BoxTables t = tablesOf(box);
    QMutexLocker locker(&dm.mutex);
    try {
        db::Connection& c = dm.dmglobal;
        db::Transaction transaction(c);
        for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
            // The attachments go first because their owner check needs a join to message rows that
            // still exist. Deleting the messages first would leave those files unreachable.
            const QString list = db::sql::list(ids.mid(from, kIdsPerStatement));
            // The files first, and only those of the owner's own messages.
            c.exec(QStringLiteral("delete a from %1 a join %2 m on m.ID=a.ID where m.OwnerID=%3 and m.ID in %4")
                       .arg(db::sql::identifier(t.attachments), db::sql::identifier(t.messages), db::sql::number(ownerId),
                            list));
            c.exec(QStringLiteral("delete from %1 where OwnerID=%2 and ID in %3")
                       .arg(db::sql::identifier(t.messages), db::sql::number(ownerId), list));
        }
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        return dbFail(error, QStringLiteral("DeleteMessages"), QStringLiteral("msgdeletefailed"), e);
    }
}

// Appends every operator in ID order without clearing `operators`.
bool LoadOperators(TDM& dm, QList<OperatorEntry>* operators, QString* error)
{
    QMutexLocker locker(&dm.mutex);
    try {
        db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select ID,UserName from `user` order by ID"));
        while (rs.next())
            operators->append({int(rs.toInt64(0)), rs.text(1)});
        return true;
    } catch (const std::exception& e) {
        return dbFail(error, QStringLiteral("LoadOperators"), QStringLiteral("msgloadfailed"), e);
    }
}

bool SendMessage(TDM& dm, const OutgoingMessage& message, SendOutcome* outcome, QString* error)
{
    const QString context = QStringLiteral("SendMessage");
    *outcome = SendOutcome{};
    if (message.title.trimmed().isEmpty())
        return fail(error, context, text(QStringLiteral("plsinputtitle")));
    // The receivers, each once; a broadcast leaves out the sender himself.
    QList<int> receivers;
    QSet<int> seen;
    for (int id : message.receivers) {
        // IDs of 0 or less and repeated IDs are dropped. Example: {5, 5, 0, 3} becomes {5, 3},
        // which a direct message then refuses because it needs exactly one receiver.
        if (id <= 0 || seen.contains(id) || (message.broadcast && id == message.senderId))
            continue;
        seen.insert(id);
        receivers.append(id);
    }
    if (!message.broadcast && receivers.size() != 1)
        return fail(error, context, text(QStringLiteral("plsinputreceiver")));
    if (!message.broadcast && receivers.isEmpty())
        return fail(error, context, text(QStringLiteral("msgnoreceivers")));

    // The files: missing ones are skipped, the others must be readable and within the limit the
    // server accepts, checked before anything is written.
    QList<LocalFile> files;
    // A file that has vanished is skipped and listed in skippedFiles instead of failing the send.
    // Its size is taken now, and that size is used both for the limit check and for streaming.
    for (const QString& path : message.files) {
        const QFileInfo info(path);
        if (!info.isFile()) {
            WriteLog(context + QStringLiteral(": attachment no longer there, skipped: ") + path);
            outcome->skippedFiles.append(path);
            continue;
        }
        files.append({info.absoluteFilePath(), info.fileName(), info.size()});
    }

    QMutexLocker locker(&dm.mutex);
    // The limit is queried only when there are files; a negative limit means no size check is
    // made.
    const qint64 limit = files.isEmpty() ? -1 : AttachmentSizeLimit(dm);
    // Example: 6,291,456 bytes against a limit of 5,242,880 reports "6.0" against "5.0" megabytes.
    // One file over the limit refuses the whole message before anything is written.
    for (const LocalFile& f : files)
        if (limit >= 0 && f.size > limit)
            return fail(error, context,
                        text(QStringLiteral("attachtoobig"),
                             {f.path, QString::number(double(f.size) / (1024 * 1024), 'f', 1),
                              QString::number(double(limit) / (1024 * 1024), 'f', 1)}));
    try {
        db::Connection& c = dm.dmglobal;
        const QString title = db::sql::text(c, message.title);
        const QString body = db::sql::text(c, message.body);
        const QString sender = db::sql::number(message.senderId);

        db::Transaction transaction(c);
        // Receivers as the operators are now, read in the transaction that delivers: a broadcast
        // goes to everybody there is (an operator deleted since the dialog opened is left out,
        // one added is reached); a named receiver deleted meanwhile is refused by number.
        if (message.broadcast) {
            receivers.clear();
            // The share-mode lock keeps the operator rows read here from changing until the
            // transaction ends.
            db::ResultSet rs = c.query(QStringLiteral("select ID from `user` where ID<>%1 order by ID lock in share mode").arg(sender));
            while (rs.next())
                receivers.append(int(rs.toInt64(0)));
            // Returning here skips the commit, so nothing of this message is written.
            if (receivers.isEmpty())
                return fail(error, context, text(QStringLiteral("msgnoreceivers")));
        } else if (c.scalar(QStringLiteral("select count(*) from `user` where ID=%1 lock in share mode").arg(db::sql::number(receivers.first())))
                   == QLatin1String("0")) {
            return fail(error, context, text(QStringLiteral("msgreceivergone"), {QString::number(receivers.first())}));
        }
        // Only the first receiver's files are sent from disk. Each later copy is an insert…select
        // on the server, looked up by the same file's place in firstKeys.
        QStringList firstKeys;  // the rows of the first receiver, which the others' copies read
        for (int r = 0; r < receivers.size(); ++r) {
            c.exec(QStringLiteral("insert into inbox (OwnerID,SenderID,title,`datetime`,`read`,body) values "
                                  "(%1,%2,%3,now(),0,%4)")
                       .arg(db::sql::number(receivers[r]), sender, title, body));
            // The new message ID is read right after its insert, so it belongs to that row and not
            // to an attachment.
            const qint64 id = qint64(c.lastInsertId());
            outcome->inboxIds.append(id);
            for (int i = 0; i < files.size(); ++i) {
                // Each receiver's copy of file i gets a fresh key with the same place i, so every
                // inbox lists the files in the same order.
                const QString key = attachmentKey(i);
                if (r == 0) {
                    QFile file(files[i].path);
                    // A file that cannot be opened now, although it existed a moment ago, ends the
                    // send; the commit is skipped.
                    if (!file.open(QIODevice::ReadOnly)) {
                        outcome->inboxIds.clear();  // rolled back with the transaction
                        return fail(error, context,
                                    text(QStringLiteral("attachreadfailed"), {files[i].path, file.errorString()}));
                    }
                    c.execWithBlob(QStringLiteral("insert into attachments_inbox (AttID,ID,FileName,FileBody) values "
                                                  "(%1,%2,%3,?)")
                                       .arg(db::sql::text(c, key), db::sql::number(id), db::sql::text(c, files[i].name)),
                                   file, files[i].size);
                    firstKeys.append(key);
                } else {
                    // The bytes are already on the server: copied there, not sent again.
                    c.exec(QStringLiteral("insert into attachments_inbox (AttID,ID,FileName,FileBody) select %1,%2,"
                                          "FileName,FileBody from attachments_inbox where AttID=%3")
                               .arg(db::sql::text(c, key), db::sql::number(id), db::sql::text(c, firstKeys[i])));
                }
            }
        }
        // A broadcast keeps no outbox copy. A direct message copies its files from the first, and
        // only, receiver's inbox rows, using new keys with the same places.
        if (!message.broadcast && message.keepCopy) {
            c.exec(QStringLiteral("insert into outbox (OwnerID,ReceiverID,title,`datetime`,body) values (%1,%2,%3,now(),%4)")
                       .arg(sender, db::sql::number(receivers.first()), title, body));
            outcome->outboxId = qint64(c.lastInsertId());
            for (int i = 0; i < firstKeys.size(); ++i)
                c.exec(QStringLiteral("insert into attachments_outbox (AttID,ID,FileName,FileBody) select %1,%2,"
                                      "FileName,FileBody from attachments_inbox where AttID=%3")
                           .arg(db::sql::text(c, attachmentKey(i)), db::sql::number(outcome->outboxId),
                                db::sql::text(c, firstKeys[i])));
        }
        transaction.commit();
        // Set only after the commit, so delivered stays 0 on every failure.
        outcome->delivered = int(receivers.size());
        return true;
    } catch (const std::exception& e) {
        // The IDs collected so far belong to rows that were not committed, so they are cleared
        // before the error is reported.
        outcome->inboxIds.clear();
        outcome->outboxId = 0;
        return dbFail(error, context, QStringLiteral("msgsendfailed"), e);
    }
}

bool SaveMessageAttachment(TDM& dm, MessageBox box, int ownerId, const QString& key, const QString& target,
                           QString* error)
{
    return writeAttachment(dm, box, ownerId, key, target, nullptr, error);
}

// The name is checked twice: once before anything is written, and again with the written file at
// hand. A file refused the second time is removed.
OpenCheck ExtractMessageAttachment(TDM& dm, MessageBox box, int ownerId, const QString& key, const QString& fileName,
                                   QString* path, QString* error)
{
    const QString folder = PrivateOpenFolder(error);
    if (folder.isEmpty())
        return OpenCheck::Failed;
    if (IsProgramFile(fileName)) {
        if (error)
            *error = text(QStringLiteral("attachprogramrefused"), {SafeAttachmentFileName(fileName)});
        return OpenCheck::RefusedProgram;
    }
    // The copy is named after the shown name, made safe: a stored "../x" stays in the folder. Each
    // file gets a folder of its own (named after its box and key), so two files of one name never
    // share a copy a viewer may still hold open.
    const QString own = (box == MessageBox::Inbox ? QStringLiteral("in-") : QStringLiteral("out-"))
                        + QString::fromLatin1(key.toUtf8().toHex());
    if (!QDir(folder).mkpath(own)) {
        WriteLog(QStringLiteral("Message file: cannot make %1 in %2").arg(own, folder));
        if (error)
            *error = text(QStringLiteral("attachwritefailed"), {QDir(folder).filePath(own), QString()});
        return OpenCheck::Failed;
    }
    // The file inside that folder carries the shown name made safe, so it opens under the name the
    // user sees.
    const QString target = QDir(QDir(folder).filePath(own)).filePath(SafeAttachmentFileName(fileName));
    if (!writeAttachment(dm, box, ownerId, key, target, nullptr, error))
        return OpenCheck::Failed;
    if (IsProgramFile(fileName, target)) {
        QFile::remove(target);
        if (error)
            *error = text(QStringLiteral("attachprogramrefused"), {SafeAttachmentFileName(fileName)});
        return OpenCheck::RefusedProgram;
    }
    *path = target;
    return OpenCheck::Ready;
}

// Runs on the connection it is given, without taking any data-module lock. Tables that are
// missing, or that already have AttID, are left as they are, so it can run again without changing
// anything.
bool EnsureMessageAttachmentKeys(db::Connection& connection, QString* error)
{
    try {
        for (const char* name : {"attachments_inbox", "attachments_outbox"}) {
            const QString table = QLatin1String(name);
            const QString where = QStringLiteral(" where TABLE_SCHEMA=database() and TABLE_NAME=") + db::sql::text(connection, table);
            if (connection.scalar(QStringLiteral("select count(*) from information_schema.TABLES") + where) == QLatin1String("0"))
                continue;  // no message tables at all: nothing to mend
            if (connection.scalar(QStringLiteral("select count(*) from information_schema.COLUMNS") + where
                                  + QStringLiteral(" and COLUMN_NAME='AttID'"))
                != QLatin1String("0"))
                continue;
            // The copying ALTER evaluates the default for every stored row: each file gets a key.
            const bool hasPrimary = connection.scalar(QStringLiteral("select count(*) from information_schema.TABLE_CONSTRAINTS") + where
                                                      + QStringLiteral(" and CONSTRAINT_TYPE='PRIMARY KEY'"))
                                    != QLatin1String("0");
            connection.exec(QStringLiteral("alter table %1 add column AttID char(36) not null default uuid() first, %2 (AttID)")
                                .arg(db::sql::identifier(table), hasPrimary ? QStringLiteral("add unique key uk_attid") : QStringLiteral("add primary key")));
            WriteLog(QStringLiteral("Message files of %1 got their own keys").arg(table));
        }
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("EnsureMessageAttachmentKeys ") + QString::number(e.code()) + QStringLiteral(": ") + e.message());
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}
