#pragma once
// The operators' messages: each operator's inbox (what was sent to him) and outbox (the copies he
// kept of what he sent), with their attached files, in the tables inbox, outbox,
// attachments_inbox and attachments_outbox of the company database.
//
// Every operation works for one operator (`ownerId`) and touches only his own messages. Sending
// and deleting run in one transaction: every receiver gets the message with all its files, or
// nobody gets anything. Files travel as streamed binary parameters, never as statement text. A
// failure returns false with the text for the user (in his language) and a log line.
#include "attachments/attachment_store.h"
#include "core/data_module.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

enum class MessageBox { Inbox, Outbox };

// The list's sort keys: arrival (the message's key), the other operator (sender of the inbox,
// receiver of the outbox) as "id - name", the title and the time of sending.
enum class MessageSort { Arrival, Party, Title, Date };

// One row of a box as the list shows it.
struct MessageRow {
    qint64 id = 0;
    int partyId = 0;          // the sender (inbox) or the receiver (outbox)
    QString partyName;        // empty when that operator was deleted since
    QString title;
    // The time of sending as the server writes it ("yyyy-MM-dd HH:mm:ss"), which is also how the
    // list shows it: a box of thousands of rows is not parsed and formatted again row by row.
    QString sentText;
    QDateTime sent() const;
    bool read = true;         // outbox messages count as read
    bool hasAttachments = false;
};
// "3 - Wang" or, for an operator deleted since, "3".
QString PartyText(int partyId, const QString& partyName);

// A page of the box, sorted by `sort` (ties by arrival in the same direction). False after a
// database error.
bool LoadMessagePage(TDM& dm, MessageBox box, int ownerId, MessageSort sort, bool descending, qint64 offset,
                     int count, QList<MessageRow>* rows, QString* error);
// The keys of the box's messages up to `upToId` (-1: all of them). Select all takes those that
// had arrived when the list was read, not one that came since and was never shown.
bool LoadMessageIds(TDM& dm, MessageBox box, int ownerId, qint64 upToId, QList<qint64>* ids, QString* error);
// The key of the box's newest message (keys grow with arrival); 0 for an empty box.
bool NewestMessageId(TDM& dm, MessageBox box, int ownerId, qint64* id, QString* error);

struct MessageAttachment {
    QString key;       // the attachment row's own key
    QString fileName;  // as the sender's file was named
};
struct MessageContent {
    QString body;
    QList<MessageAttachment> attachments;
};
// Reads a message of the owner's box, marking an inbox message read. False when it is not his
// (any more: deleted at another workstation) or on a database error.
bool ReadMessage(TDM& dm, MessageBox box, int ownerId, qint64 id, MessageContent* content, QString* error);

// Deletes the owner's messages `ids` with their attachments, in one transaction.
bool DeleteMessages(TDM& dm, MessageBox box, int ownerId, const QList<qint64>& ids, QString* error);

struct OperatorEntry {
    int id = 0;
    QString name;
};
// The operators in the order of their keys (the receivers of the send dialog).
bool LoadOperators(TDM& dm, QList<OperatorEntry>* operators, QString* error);

struct OutgoingMessage {
    int senderId = 0;
    QList<int> receivers;    // operator keys; the sender himself is left out of a broadcast
    bool broadcast = false;  // to every operator: no copy is kept
    bool keepCopy = false;   // one receiver: a copy goes to the sender's outbox
    QString title;
    QString body;
    QStringList files;       // local paths; those that no longer exist are skipped
};
struct SendOutcome {
    int delivered = 0;          // inbox rows written
    QList<qint64> inboxIds;     // in receiver order
    qint64 outboxId = 0;        // the kept copy, 0 when none
    QStringList skippedFiles;   // paths that did not exist at sending time
};
// Checks (a title that is not blank, receivers that exist, files within the server's size limit)
// and then delivers everything in one transaction.
bool SendMessage(TDM& dm, const OutgoingMessage& message, SendOutcome* outcome, QString* error);

// A company database made by older programs keeps message files without a key of their own
// (only the message's ID and the name); the platform opens, saves and deletes files by that key.
// Adds it where it is missing (a fresh uuid for every stored file), once, at the start. False
// with the reason logged (the platform then fails on files with a message, nothing else).
bool EnsureMessageAttachmentKeys(db::Connection& connection, QString* error = nullptr);

// The attachment `key` of the owner's message written to `target` (replaced whole or not at all).
bool SaveMessageAttachment(TDM& dm, MessageBox box, int ownerId, const QString& key, const QString& target,
                           QString* error);
// The attachment copied for opening into the private folder under a safe name; programs and
// scripts are refused (OpenCheck::RefusedProgram).
OpenCheck ExtractMessageAttachment(TDM& dm, MessageBox box, int ownerId, const QString& key, const QString& fileName,
                                   QString* path, QString* error);
