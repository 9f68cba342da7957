#pragma once
// The operators' inbox (table `inbox`): what the main window's message button counts.
#include <QtGlobal>

class QString;
class TDM;

// The unread messages of operator `ownerId`: true with *count (0 when there are none, and for a
// company database that has no inbox at all). False on a database error, with the reason in
// *error and the log: an error is never "no messages".
bool CountUnreadMessages(TDM& dm, int ownerId, qint64* count, QString* error = nullptr);
